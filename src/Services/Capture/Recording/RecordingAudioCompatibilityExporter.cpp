/*
 * Mixes a movie's audio tracks into one and puts the result in the original's place. The pass
 * reads the track list, returns early if there is nothing to mix, writes the mix to a hidden file
 * beside the input, copies the original aside if asked, and replaces the input last. A failure
 * before that last step therefore leaves the input as it was. The coroutine runs the same blocking
 * pass on a worker thread.
 */
#include "RecordingAudioCompatibilityExporter.h"

#include "Platform/Foundation/FileOperations.h"
#include "Platform/Media/MovieAudioMix.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrentRun>

namespace RecordingAudioCompatibilityExporter {

namespace {

constexpr int kMixedAudioBitrate = 192000;

// Each call draws a new UUID, so callers must keep the result instead of asking again. Only the
// last dot splits off the extension: clip.one.mp4 keeps clip.one as its stem.
QUrl hiddenSibling(const QUrl& input, const QString& infix) {
    const QFileInfo info(input.toLocalFile());
    const QString name = QLatin1Char('.') + info.completeBaseName() + infix +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') +
                         info.suffix();
    return QUrl::fromLocalFile(QDir(info.path()).filePath(name));
}

ExportError fromMixError(const MovieAudioMixError& e) {
    using S = MovieAudioMixError::Stage;
    using K = ExportError::Kind;
    // Keeps the texts of localizedDescription() from ending at the colon when the mixer gives no
    // message.
    const QString message = e.message.isEmpty() ? QStringLiteral("unknown") : e.message;
    switch (e.stage) {
    case S::readerStart:
        return {K::readerStartFailed, message};
    case S::writerStart:
        return {K::writerStartFailed, message};
    case S::reader:
        return {K::readerFailed, message};
    case S::writer:
        return {K::writerFailed, message};
    case S::missingVideo:
        break;
    }
    return {K::missingVideoTrack, {}};
}

} // namespace

QString ExportError::localizedDescription() const {
    switch (kind) {
    case Kind::cannotAddReaderOutput:
        return QStringLiteral("Cannot add ") + detail + QStringLiteral(" reader output.");
    case Kind::cannotAddWriterInput:
        return QStringLiteral("Cannot add ") + detail + QStringLiteral(" writer input.");
    case Kind::readerStartFailed:
        return QStringLiteral("Audio normalization reader failed to start: ") + detail;
    case Kind::writerStartFailed:
        return QStringLiteral("Audio normalization writer failed to start: ") + detail;
    case Kind::appendFailed:
        return QStringLiteral("Audio normalization failed while appending ") + detail +
               QStringLiteral(" samples.");
    case Kind::readerFailed:
        return QStringLiteral("Audio normalization reader failed: ") + detail;
    case Kind::writerFailed:
        return QStringLiteral("Audio normalization writer failed: ") + detail;
    case Kind::missingVideoTrack:
        break;
    }
    return QStringLiteral("Recording audio normalization requires a video track.");
}

bool requiresMixDown(int audioTrackCount) {
    return audioTrackCount > 1;
}

float mixdownInputVolume(int audioTrackCount) {
    return audioTrackCount < 2 ? 1.0f : 1.0f / float(audioTrackCount);
}

QUrl normalizedTemporaryURL(const QUrl& input) {
    return hiddenSibling(input, QStringLiteral("-audio-compatible-"));
}

QUrl preservedAudioSourceTemporaryURL(const QUrl& input) {
    return hiddenSibling(input, QStringLiteral("-audio-sources-"));
}

std::expected<Result, ExportError> normalizeIfNeededSynchronously(const QUrl& input, FileType fileType,
                                                                  bool preservesAudioSource,
                                                                  bool appliesMixdownHeadroom) {
    const QString path = input.toLocalFile();
    const auto tracks = MovieTrackList::read(path);
    if (!tracks)
        return std::unexpected(ExportError{ExportError::Kind::readerStartFailed, tracks.error().message});
    const int count = int(tracks->audioTrackIDs.size());
    // Comes before the video test, so an audio-only file with a single track succeeds unchanged
    // and does not fail with missingVideoTrack.
    if (!requiresMixDown(count))
        return Result{input, count, false, std::nullopt};
    if (!tracks->hasVideo)
        return std::unexpected(ExportError{ExportError::Kind::missingVideoTrack, {}});

    const QString temporary = normalizedTemporaryURL(input).toLocalFile();
    // An empty path means no copy was asked for; the later steps test for that.
    const QString preserved =
        preservesAudioSource ? preservedAudioSourceTemporaryURL(input).toLocalFile() : QString();
    // Used by the failure paths below. Either file may not exist yet, in which case
    // QFile::remove() just returns false.
    auto removeTemporaries = [&] {
        QFile::remove(temporary);
        if (!preserved.isEmpty())
            QFile::remove(preserved);
    };
    MovieAudioMixSettings settings;
    settings.input = path;
    settings.output = temporary;
    settings.container = fileType == FileType::mpeg4 ? MovieAudioMixSettings::Container::mp4
                                                     : MovieAudioMixSettings::Container::mov;
    // Without headroom each track is mixed at full volume, so loud passages that coincide can add
    // up to more than full scale.
    settings.inputVolume = appliesMixdownHeadroom ? mixdownInputVolume(count) : 1.0f;
    settings.bitrate = kMixedAudioBitrate;
    QFile::remove(temporary);
    if (auto written = MovieAudioMix::write(settings); !written) {
        removeTemporaries();
        return std::unexpected(fromMixError(written.error()));
    }
    // The copy has to be taken before the replacement: afterwards `path` holds the mixed movie and
    // the separate tracks are gone from it.
    if (!preserved.isEmpty()) {
        QFile::remove(preserved);
        if (auto copied = FileOperations::copyWithoutReplacing(path, preserved); !copied) {
            removeTemporaries();
            return std::unexpected(ExportError{ExportError::Kind::writerFailed, copied.error().message});
        }
    }
    if (auto replaced = FileOperations::replaceWith(temporary, path); !replaced) {
        removeTemporaries();
        return std::unexpected(ExportError{ExportError::Kind::writerFailed, replaced.error().message});
    }
    return Result{input, count, true,
                  preserved.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(preserved))};
}

QCoro::Task<std::expected<Result, ExportError>>
normalizeIfNeeded(QUrl input, FileType fileType, bool preservesAudioSource, bool appliesMixdownHeadroom) {
    // The arguments are captured by value, so the worker has its own copies while the coroutine is
    // suspended. QtConcurrent runs the pass in its thread pool, which keeps the caller's thread
    // free.
    auto pass = QtConcurrent::run([input, fileType, preservesAudioSource, appliesMixdownHeadroom] {
        return normalizeIfNeededSynchronously(input, fileType, preservesAudioSource, appliesMixdownHeadroom);
    });
    co_return co_await pass;
}

} // namespace RecordingAudioCompatibilityExporter
