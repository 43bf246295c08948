#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <expected>
#include <optional>

// Rewrites a movie with several audio tracks so that every player hears all of them: the video is
// copied untouched and the audio tracks are mixed into one stereo AAC track, in place. Stateless;
// any thread may call it.
namespace RecordingAudioCompatibilityExporter {

enum class FileType { quickTimeMovie, mpeg4 };

struct Result {
    QUrl outputURL; // always the input; after a rewrite it holds the rewritten movie
    int audioTrackCount = 0;
    bool didNormalize = false;
    std::optional<QUrl> audioSourceURL; // the multi-track copy, when asked for and rewritten
};

struct ExportError {
    enum class Kind {
        cannotAddReaderOutput,
        cannotAddWriterInput,
        readerStartFailed,
        writerStartFailed,
        appendFailed,
        readerFailed,
        writerFailed,
        missingVideoTrack,
    };
    Kind kind = Kind::readerFailed;
    QString detail; // the stream name or the reader's or writer's own message

    QString localizedDescription() const;
};

QCoro::Task<std::expected<Result, ExportError>>
normalizeIfNeeded(QUrl input, FileType fileType, bool preservesAudioSource, bool appliesMixdownHeadroom);
// The same pass, blocking the calling thread.
std::expected<Result, ExportError> normalizeIfNeededSynchronously(const QUrl& input, FileType fileType,
                                                                  bool preservesAudioSource,
                                                                  bool appliesMixdownHeadroom);

bool requiresMixDown(int audioTrackCount);
float mixdownInputVolume(int audioTrackCount);
// Hidden names beside the input: ".<stem>-audio-compatible-<UUID>.<ext>",
// ".<stem>-audio-sources-<UUID>.<ext>".
QUrl normalizedTemporaryURL(const QUrl& input);
QUrl preservedAudioSourceTemporaryURL(const QUrl& input);

} // namespace RecordingAudioCompatibilityExporter
