/*
 * Exports a trimmed video by writing it to a hidden partial file beside the destination, reading
 * that file back, and only then putting it in the destination's place. The two coroutines copy the
 * editor state into a Job, hand it to a pool thread and await the outcome; exportSynchronously
 * does the work there. The Job picks the pipeline, which decides whether sound is kept and whether
 * the plain export can serve at all. Errors from the engine and the file system are folded into
 * one ExportError.
 */
#include "Features/VideoEditor/VideoEditorExporter.h"

#include "Features/VideoEditor/VideoEditorState.h"
#include "Platform/Media/MovieAudioMix.h"
#include "Platform/Media/MovieExport.h"
#include "Services/AppIdentity/PermissionDenied.h"
#include "Services/Capture/Recording/RecordingAudioCompatibilityExporter.h"
#include "Services/Capture/Recording/RecordingMetadataStore.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Shared/Localization/Texts/VideoExport.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtConcurrentRun>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>

namespace {

using Error = VideoEditorExporter::ExportError;
using Kind = Error::Kind;

constexpr auto category = DiagnosticLogCategory::export_;
// Counted from a partial's last modification. A younger one may belong to an export still running
// in the same folder, so it is left alone.
constexpr qint64 kStaleAfterSeconds = 3600;

// "Clip.MOV" gives "mov". The result is empty for a name without a suffix; the export then names
// its partial ".mp4" and outputContainer picks MP4.
QString lowerExtension(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).suffix().toLower();
}

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Rounds instead of cutting off, so 1.2345678 s becomes 1234568. A time without a value counts as
// 0.
int64_t micros(const MediaTime& time) {
    return int64_t(std::llround(time.seconds().value_or(0.0) * 1e6));
}

// ".<name>.<12 hex>.partial.<ext>", and the writer's own ".partial" beside it.
const QRegularExpression& partialPattern() {
    // Has to stay in step with partialPathBeside, or leftovers are no longer found, or a user's
    // own hidden files match. ".clip.00ab12cd34ef.partial.mp4" matches; eleven digits or
    // upper-case ones do not.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\..+\.[0-9a-f]{12}\.partial\.[^.]+(\.partial)?$)"));
    return pattern;
}

// The partial sits in the destination's own folder, so putting it in place stays within one file
// system. The leading dot hides it, and the random part keeps two exports to the same destination
// apart.
QString partialPathBeside(const QString& destination, const QString& extension) {
    const QFileInfo info(destination);
    // The mask keeps 48 bits, which are at most 12 hex digits, and the padding restores leading
    // zeros: 0xab becomes "0000000000ab". Without it partialPattern would miss such a name.
    const QString random = QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 16)
                               .rightJustified(12, u'0');
    return info.absoluteDir().filePath(u'.' + info.completeBaseName() + u'.' + random +
                                       QStringLiteral(".partial.") + extension);
}

// Keeps the file operation's own error next to the message, because isPermissionDenied looks at
// that error and not at the text.
Error fileError(const FileOperationError& error) {
    return Error{Kind::file, error.message, error};
}

Error engineError(const MediaError& error) {
    // Tested before the errno comparison, so a cancelled run is reported as cancelled whatever
    // number its code has.
    if (error.code == MovieExport::cancelledCode)
        return Error{Kind::cancelled, error.message, std::nullopt};
    // The file system's answer (a full disk, a folder turned read-only) reaches the caller as it is.
    const int err = -error.code;
    // System failures arrive as negated errno values: a code of -28 turns into 28, which is ENOSPC
    // on Linux.
    if (err == ENOSPC || err == EACCES || err == EPERM || err == EROFS || err == EDQUOT)
        return fileError(FileOperations::errorFromErrno(err));
    // Anything else carries no file error, so it can never be taken for a denied permission.
    return Error{Kind::exportFailed, error.message, std::nullopt};
}

// Removes the partial file (and the writer's own beside it) unless it was renamed into place.
struct PartialFile {
    // Empty means there is nothing to remove. The export clears it once the file is in place, and
    // also when the name could not be reserved.
    QString path;
    ~PartialFile() {
        if (path.isEmpty())
            return;
        // Removing a path that does not exist merely returns false, so either file may be absent.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".partial"));
    }
};

// A written movie counts only when the facts reader sees its picture.
bool isReadableMovie(const QString& path) {
    // QFileInfo reports size 0 for a missing file, so this covers both a missing and an empty one.
    if (QFileInfo(path).size() <= 0)
        return false;
    // A file that parses but holds sound alone is refused as well.
    const auto tracks = MovieTrackList::read(path);
    return tracks && tracks->hasVideo;
}

// Does more than log: the normalizer may rewrite the file at `path`. Nothing is returned, so a
// failed normalization is recorded but does not fail the export.
void logCompatibility(const QString& path, const MovieWriterSettings::Container container) {
    using Compat = RecordingAudioCompatibilityExporter::FileType;
    const auto type =
        container == MovieWriterSettings::Container::mov ? Compat::quickTimeMovie : Compat::mpeg4;
    const auto result = RecordingAudioCompatibilityExporter::normalizeIfNeededSynchronously(
        QUrl::fromLocalFile(path), type, false, false);
    const QString output = QFileInfo(path).fileName();
    if (!result)
        return logErrorMessage(category, QStringLiteral("Video export audio normalization failed"),
                               LogContext{{QStringLiteral("output"), output},
                                          {QStringLiteral("error"), result.error().localizedDescription()}});
    if (result->didNormalize)
        logInfo(category, QStringLiteral("Video export audio normalized for compatibility"),
                LogContext{{QStringLiteral("output"), output},
                           {QStringLiteral("sourceAudioTracks"), QString::number(result->audioTrackCount)},
                           {QStringLiteral("outputAudioTracks"), QStringLiteral("1")}});
    else
        logDebug(category, QStringLiteral("Video export audio normalization skipped"),
                 LogContext{{QStringLiteral("output"), output},
                            {QStringLiteral("audioTracks"), QString::number(result->audioTrackCount)}});
}

// Hands progress to the main thread, at most ten times a second.
std::function<void(double)> throttled(VideoEditorExporter::ProgressCallback progress) {
    // Wrapping an empty callback would throw std::bad_function_call on the main thread once the
    // queued call ran.
    if (!progress)
        return {};
    // std::function may be copied, and each copy has to count from the same last report, hence one
    // shared timer.
    auto timer = std::make_shared<QElapsedTimer>();
    return [progress = std::move(progress), timer](double fraction) {
        // The timer is invalid until its first start, so the first report passes at once. Later
        // ones inside the 100 ms are dropped, not postponed: of reports at 0, 60 and 120 ms the
        // first and third arrive. The final fraction may be among the dropped, so completion is
        // told by the task's result and not by progress.
        if (timer->isValid() && timer->elapsed() < 100)
            return;
        timer->start();
        // The callback and the fraction are captured by value because the queued call runs after
        // this function has returned.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [progress, fraction] { progress(float(fraction)); },
            Qt::QueuedConnection);
    };
}

// Takes its arguments by value and moves them into the worker's lambda, so neither the coroutine
// nor the pool thread refers to anything of the caller's.
QCoro::Task<std::expected<void, Error>> runOffMainThread(VideoEditorExporter::Job job, QString output,
                                                         VideoEditorExporter::ProgressCallback progress,
                                                         std::stop_token stop) {
    auto onWorker = throttled(std::move(progress));
    auto work = QtConcurrent::run([job = std::move(job), output = std::move(output), onWorker, stop] {
        return VideoEditorExporter::exportSynchronously(job, output, onWorker, stop);
    });
    // Awaiting the future suspends the coroutine instead of blocking the thread that called it.
    co_return co_await work;
}

} // namespace

// The detail is shown for file errors alone. For a failed export it is a technical note such as
// "no readable movie", so the general text is used instead.
QString VideoEditorExporter::ExportError::localizedDescription() const {
    switch (kind) {
    case Kind::sessionCreationFailed:
        return L10n::VideoExport::sessionCreationFailed();
    case Kind::file:
        return detail.isEmpty() ? L10n::VideoExport::exportFailed() : detail;
    case Kind::exportFailed:
    case Kind::cancelled:
        break;
    }
    return L10n::VideoExport::exportFailed();
}

bool VideoEditorExporter::ExportError::isPermissionDenied() const {
    // The leading :: is needed: inside this member the plain name would find the member itself and
    // hide the free function.
    return fileError && ::isPermissionDenied(*fileError);
}

// Copies what the export needs, so the worker thread never reads the live state and edits made
// during the export have no effect on it.
VideoEditorExporter::Job VideoEditorExporter::Job::snapshot(const VideoEditorState& state) {
    Job job;
    job.sourceURL = state.sourceURL();
    job.originalURL = state.originalURL();
    // Without an asset of its own the source file is the input.
    job.assetURL = state.assetURL().isEmpty() ? state.sourceURL() : state.assetURL();
    job.trimStart = state.trimStart();
    job.trimEnd = state.trimEnd();
    job.naturalSize = state.naturalSize();
    job.exportSettings = state.exportSettings();
    job.hasZooms =
        std::ranges::any_of(state.zoomSegments(), [](const ZoomSegment& z) { return z.isEnabled; });
    // A style without padding, or padding without a style, does not count as a background and
    // leaves the plain export possible.
    job.hasBackground = !state.backgroundStyle().isNone() && state.backgroundPadding() > 0;
    // An enabled segment at rate 1.0 changes no timing, so it does not force the zoom pipeline.
    job.hasSpeed = std::ranges::any_of(state.speedSegments(),
                                       [](const SpeedSegment& s) { return s.isEnabled && s.rate != 1.0; });
    return job;
}

bool VideoEditorExporter::Job::hasCustomAudio() const {
    return exportSettings.audioMode == AudioExportMode::custom;
}

// Effects are checked before the audio mode: a muted video with one enabled zoom gives zoom, and
// the same video without it gives videoOnly.
VideoEditorExporter::Pipeline VideoEditorExporter::Job::pipeline() const {
    if (hasZooms || hasBackground || hasCustomAudio() || hasSpeed)
        return Pipeline::zoom;
    return exportSettings.audioMode == AudioExportMode::mute ? Pipeline::videoOnly : Pipeline::standard;
}

// A URL that is not a local file falls back to its path. Only the last suffix is split off:
// "trip.v2.mp4" becomes "trip.v2_trimmed.mp4".
QString VideoEditorExporter::generateCopyFilename(const QUrl& url) {
    const QFileInfo info(url.toLocalFile().isEmpty() ? url.path() : url.toLocalFile());
    return info.completeBaseName() + QStringLiteral("_trimmed.") + info.suffix();
}

// "MOV" and "mov" give a QuickTime file; every other extension, the empty one included, gives MP4.
MovieWriterSettings::Container VideoEditorExporter::outputContainer(const QString& extension) {
    return extension.compare(QStringLiteral("mov"), Qt::CaseInsensitive) == 0
               ? MovieWriterSettings::Container::mov
               : MovieWriterSettings::Container::mp4;
}

void VideoEditorExporter::removeStalePartials(const QString& folder) {
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-kStaleAfterSeconds);
    const QDir dir(folder);
    // The Hidden filter is required, since partial names begin with a dot and would not be listed
    // otherwise. Name and age must both fit before a file is removed.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (partialPattern().match(entry.fileName()).hasMatch() && entry.lastModified().toUTC() < cutoff)
            QFile::remove(entry.absoluteFilePath());
}

// Blocks until the movie is done, so it belongs on a worker thread. Up to the final replacement
// the destination is left alone, which means that a failure or a cancellation before that step
// keeps an existing file there intact.
std::expected<void, VideoEditorExporter::ExportError>
VideoEditorExporter::exportSynchronously(const Job& job, const QString& outputPath,
                                         const std::function<void(double)>& progress, std::stop_token stop) {
    // Taken from the source and not from outputPath; both the partial's name and the container
    // follow it.
    const QString extension = lowerExtension(job.sourceURL);
    logInfo(category, QStringLiteral("Video export started"),
            LogContext{{QStringLiteral("file"), QFileInfo(job.sourceURL.toLocalFile()).fileName()},
                       {QStringLiteral("hasZooms"), flag(job.hasZooms)},
                       {QStringLiteral("hasBackground"), flag(job.hasBackground)},
                       {QStringLiteral("hasCustomAudio"), flag(job.hasCustomAudio())},
                       {QStringLiteral("hasSpeed"), flag(job.hasSpeed)},
                       {QStringLiteral("quality"), toRaw(job.exportSettings.quality)}});
    const Pipeline pipeline = job.pipeline();
    if (pipeline == Pipeline::zoom) {
        // Zooms, backgrounds, custom volumes and speed changes need the compositing export; a
        // plain export would drop them silently.
        logErrorMessage(category,
                        QStringLiteral("Video export needs the zoom pipeline, which is not available"));
        return std::unexpected(
            Error{Kind::exportFailed, QStringLiteral("zoom pipeline unavailable"), std::nullopt});
    }

    const QFileInfo destination(outputPath);
    const QString folder = destination.absolutePath();
    // Access is asked for the folder and not just the file, because the partial is created, and
    // stale ones removed, beside the destination.
    return SandboxFileAccessManager::shared().withScopedAccess(
        QUrl::fromLocalFile(folder), [&]() -> std::expected<void, Error> {
            removeStalePartials(folder);
            // The guard exists before the file does, so each return below cleans up without
            // further code.
            PartialFile partial{
                partialPathBeside(outputPath, extension.isEmpty() ? QStringLiteral("mp4") : extension)};
            if (auto reserved = FileOperations::reserveNewFile(partial.path); !reserved) {
                // The reservation failed, so whatever has that name is not ours; without this the
                // guard would delete it.
                partial.path.clear();
                return std::unexpected(fileError(reserved.error()));
            }

            MovieExportSettings settings;
            // Reads the asset, which may differ from the source that gave the extension.
            settings.input = job.assetURL.toLocalFile();
            settings.output = partial.path;
            settings.container = outputContainer(extension);
            settings.startMicros = micros(job.trimStart);
            settings.endMicros = micros(job.trimEnd);
            // Sound is left out for the video-only pipeline, the one a muted export without
            // effects gets.
            settings.includeAudio = pipeline == Pipeline::standard;
            const ExportEncoderPreset preset = exportPreset(job.exportSettings.quality);
            settings.x264Preset = QString::fromLatin1(preset.encoderPreset);
            settings.constantRateFactor = preset.constantRateFactor;
            settings.audioBitrate = preset.audioBitRate;
            // With the original preset the output size and content rectangle keep their defaults.
            if (job.exportSettings.dimensionPreset != ExportDimensionPreset::original) {
                const QSizeF size = job.exportSettings.exportSize(job.naturalSize);
                const QRectF content = job.exportSettings.videoContentRect(job.naturalSize);
                // The size drops its fraction (853.9 becomes 853), while toRect rounds the content
                // rectangle.
                settings.outputSize = QSize(int(size.width()), int(size.height()));
                settings.contentRect = content.toRect();
                logDebug(
                    category, QStringLiteral("Applied custom dimensions"),
                    LogContext{{QStringLiteral("size"),
                                QStringLiteral("%1x%2").arg(int(size.width())).arg(int(size.height()))}});
            }
            logInfo(
                category,
                pipeline == Pipeline::standard ? QStringLiteral("Standard export")
                                               : QStringLiteral("Video-only export started"),
                LogContext{{QStringLiteral("trim"), QStringLiteral("%1s-%2s")
                                                        .arg(job.trimStart.seconds().value_or(0), 0, 'f', 2)
                                                        .arg(job.trimEnd.seconds().value_or(0), 0, 'f', 2)},
                           {QStringLiteral("output"), destination.fileName()}});

            const auto written = MovieExport::run(settings, progress, stop);
            if (!written) {
                const Error error = engineError(written.error());
                logErrorMessage(category, QStringLiteral("Video export failed"),
                                LogContext{{QStringLiteral("error"), written.error().message}});
                return std::unexpected(error);
            }
            // Skipped frames are worth a warning but do not turn the export into a failure.
            if (written->framesUndecodable > 0)
                logWarning(
                    category, QStringLiteral("Video export skipped undecodable frames"),
                    LogContext{{QStringLiteral("frames"), QString::number(written->framesUndecodable)}});
            // A finished export without a readable file is a failure, never a success.
            if (!isReadableMovie(partial.path)) {
                logErrorMessage(category, QStringLiteral("Exported file missing or unreadable"),
                                LogContext{{QStringLiteral("output"), destination.fileName()}});
                return std::unexpected(
                    Error{Kind::exportFailed, QStringLiteral("no readable movie"), std::nullopt});
            }
            // Done on the partial, so the destination only ever receives the finished file. A
            // video-only export has no sound to normalize.
            if (pipeline == Pipeline::standard)
                logCompatibility(partial.path, settings.container);
            // Catches a request that came after the engine had finished, for instance during
            // normalization. This is the last point where cancelling leaves the destination as it
            // was.
            if (stop.stop_requested())
                return std::unexpected(Error{Kind::cancelled, {}, std::nullopt});
            if (auto placed = FileOperations::replaceWith(partial.path, destination.absoluteFilePath());
                !placed) {
                logErrorMessage(category, QStringLiteral("File replacement failed"),
                                LogContext{{QStringLiteral("error"), placed.error().message}});
                return std::unexpected(fileError(placed.error()));
            }
            // Disarms the guard now that the file has moved to its final name.
            partial.path.clear();
            logInfo(category,
                    pipeline == Pipeline::standard ? QStringLiteral("Standard video export completed")
                                                   : QStringLiteral("Video-only export completed"),
                    LogContext{
                        {QStringLiteral("output"), destination.fileName()},
                        {QStringLiteral("size"),
                         QStringLiteral("%1 bytes").arg(QFileInfo(destination.absoluteFilePath()).size())}});
            return {};
        });
}

// The state is read only by the snapshot, before the first suspension; afterwards it may change
// without affecting the running export.
QCoro::Task<std::expected<void, VideoEditorExporter::ExportError>>
VideoEditorExporter::exportTrimmed(const VideoEditorState& state, QUrl outputURL, ProgressCallback progress,
                                   std::stop_token stop) {
    Job job = Job::snapshot(state);
    auto exporting = runOffMainThread(std::move(job), outputURL.toLocalFile(), std::move(progress), stop);
    co_return co_await exporting;
}

// The original may be the very file being read: it is replaced only after the new movie has been
// completely written and checked.
QCoro::Task<std::expected<void, VideoEditorExporter::ExportError>>
VideoEditorExporter::replaceOriginal(const VideoEditorState& state, ProgressCallback progress,
                                     std::stop_token stop) {
    Job job = Job::snapshot(state);
    const QString target = job.originalURL.toLocalFile();
    logInfo(category, QStringLiteral("Replace original started"),
            LogContext{{QStringLiteral("file"), QFileInfo(target).fileName()}});
    auto exporting = runOffMainThread(std::move(job), target, std::move(progress), stop);
    auto replaced = co_await exporting;
    // After a failure the recording metadata has to stay, since it still belongs to the old file.
    if (!replaced)
        co_return replaced;
    // The old file's recording metadata described the old timeline.
    (void)RecordingMetadataStore::deleteMetadata(QUrl::fromLocalFile(target));
    logInfo(category, QStringLiteral("Replace original completed"),
            LogContext{{QStringLiteral("size"), QStringLiteral("%1 bytes").arg(QFileInfo(target).size())}});
    co_return replaced;
}
