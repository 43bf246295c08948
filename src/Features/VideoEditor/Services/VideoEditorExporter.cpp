/*
 * Turns an export job into settings for MovieExport, runs it and puts the finished movie in place.
 * Job::pipeline chooses between a plain export, one without sound and the zoom pipeline, where
 * configureZoomExport adds the compositor, the speed map and the track volumes.
 * exportSynchronously does the work in a fixed order: reserve a hidden partial file, write it,
 * check it, normalise its sound where that applies, and move it over the output. The two
 * coroutines run that same function on a worker thread and pass progress back to the main thread.
 */
#include "Features/VideoEditor/Services/VideoEditorExporter.h"

#include "Features/VideoEditor/Models/AudioTrackGains.h"
#include "Features/VideoEditor/Services/ZoomCompositor.h"
#include "Platform/Media/MovieAudioMix.h"
#include "Platform/Media/MovieExport.h"
#include "Services/AppIdentity/PermissionDenied.h"
#include "Services/Capture/Recording/RecordingAudioCompatibilityExporter.h"
#include "Services/Capture/Recording/RecordingMetadataStore.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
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
// A younger partial file may belong to an export that is still running, so removeStalePartials
// leaves it alone.
constexpr qint64 kStaleAfterSeconds = 3600;

QString lowerExtension(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).suffix().toLower();
}

// A time that has no value in seconds counts as 0. Rounding to the nearest microsecond keeps a
// product that falls just below a whole number from losing one.
int64_t micros(const MediaTime& time) {
    return int64_t(std::llround(time.seconds().value_or(0.0) * 1e6));
}

// ".<name>.<12 hex>.partial.<ext>", and the writer's own ".partial" beside it.
const QRegularExpression& partialPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\..+\.[0-9a-f]{12}\.partial\.[^.]+(\.partial)?$)"));
    return pattern;
}

// For "clip.mov" this gives ".clip.", twelve hex digits and ".partial.mov" in the same folder, so
// the final move stays within one folder. The mask keeps 48 random bits, and the padding keeps
// leading zeros; without it a short number would not match partialPattern and the file would never
// be cleared as stale.
QString partialPathBeside(const QString& destination, const QString& extension) {
    const QFileInfo info(destination);
    const QString random = QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 16)
                               .rightJustified(12, u'0');
    return info.absoluteDir().filePath(u'.' + info.completeBaseName() + u'.' + random +
                                       QStringLiteral(".partial.") + extension);
}

// Keeps the original error beside its message, because isPermissionDenied needs the error itself
// to decide.
Error fileError(const FileOperationError& error) {
    return Error{Kind::file, error.message, error};
}

// Sorts the engine's failures into the kinds a caller can act on. Cancellation is tested first, as
// its code is the engine's own and not a system error.
Error engineError(const MediaError& error) {
    if (error.code == MovieExport::cancelledCode)
        return Error{Kind::cancelled, error.message, std::nullopt};
    // The file system's answer (a full disk, a folder turned read-only) reaches the caller as it is.
    const int err = -error.code;
    // Media errors carry system errors negated, so a full disk arrives as -ENOSPC. Other codes
    // become a general export failure.
    if (err == ENOSPC || err == EACCES || err == EPERM || err == EROFS || err == EDQUOT)
        return fileError(FileOperations::errorFromErrno(err));
    return Error{Kind::exportFailed, error.message, std::nullopt};
}

// Removes the partial file (and the writer's own beside it) unless it was renamed into place.
struct PartialFile {
    // An empty path means there is nothing to delete. exportSynchronously empties it in two cases:
    // when the name could not be reserved and once the file has been moved.
    QString path;
    ~PartialFile() {
        if (path.isEmpty())
            return;
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".partial"));
    }
};

// A written movie counts only when the facts reader sees its picture.
bool isReadableMovie(const QString& path) {
    // Qt reports size 0 for a missing file too, so this catches both an absent and an empty movie
    // before it is parsed.
    if (QFileInfo(path).size() <= 0)
        return false;
    const auto tracks = MovieTrackList::read(path);
    return tracks && tracks->hasVideo;
}

// Has the sound of the written file normalised where needed, and logs the outcome. A failure here
// is logged and goes no further: the caller gets no result, and the export continues with the
// file.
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
    // With no callback the result is an empty function, so nothing is posted to the main thread.
    if (!progress)
        return {};
    // Shared, because the returned function may be copied and its copies must keep one common
    // rhythm.
    auto timer = std::make_shared<QElapsedTimer>();
    return [progress = std::move(progress), timer](double fraction) {
        // The first value passes because the timer has not started yet. A value that comes under
        // 100 ms after the last one handed on is dropped, not kept for later, so completion must
        // be read from the task's result and not from progress.
        if (timer->isValid() && timer->elapsed() < 100)
            return;
        timer->start();
        // Queued on the application object, so the callback runs in the main thread's event loop
        // and the worker does not wait for it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [progress, fraction] { progress(float(fraction)); },
            Qt::QueuedConnection);
    };
}

// Takes its arguments by value, since a coroutine can outlive the caller's variables across a
// suspension.
QCoro::Task<std::expected<void, Error>> runOffMainThread(VideoEditorExporter::Job job, QString output,
                                                         VideoEditorExporter::ProgressCallback progress,
                                                         std::stop_token stop) {
    auto onWorker = throttled(std::move(progress));
    // The worker's function owns the job and the path. The stop token is a copy that shares its
    // state with the caller's source, so a later stop request still reaches the export.
    auto work = QtConcurrent::run([job = std::move(job), output = std::move(output), onWorker, stop] {
        return VideoEditorExporter::exportSynchronously(job, output, onWorker, stop);
    });
    co_return co_await work;
}

} // namespace

// A file error shows the system's own text when there is one, because the user can act on it. The
// engine's detail is not shown: those failures, and a cancellation, get the general text.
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

// Errors made by fileError carry the file operation's error; the others built here leave it empty
// and answer false.
bool VideoEditorExporter::ExportError::isPermissionDenied() const {
    return fileError && ::isPermissionDenied(*fileError);
}

// Moves the zooms and their camera paths from source time to output time, and drops the zooms that
// do not touch the output. Each zoom is a copy, so the caller's list stays as it was.
VideoEditorExporter::OutputZooms VideoEditorExporter::outputZooms(
    std::span<const ZoomSegment> zooms, const VideoEditorAutoFocusEngine::CameraPaths& paths,
    double trimStart, double trimEnd, const std::optional<SpeedTimeMap>& speedMap, double outputDuration) {
    OutputZooms result;
    for (ZoomSegment zoom : zooms) {
        const double start = zoom.startTime - trimStart;
        if (speedMap) {
            const double limit = speedMap->originalDuration();
            // Both ends are mapped, because a zoom may cross spans of different rates. With 0–4 at
            // rate 2 and then rate 1, a zoom from 3 to 5 becomes 1.5 to 3, so it lasts 1.5 s.
            const double s = std::max(0.0, std::min(start, limit));
            const double e = std::max(0.0, std::min(start + zoom.duration, limit));
            zoom.startTime = speedMap->toScaled(s);
            zoom.duration = std::max(0.0, speedMap->toScaled(e) - zoom.startTime);
        } else {
            // Without a speed map the start may stay negative. With a trim at 2, a zoom from 1 to
            // 5 starts at -1 and still lasts 4 s, so it is already under way when the output
            // begins.
            zoom.startTime = start;
        }
        // A zoom that ends at or before 0, or starts at or after the output's end, would never be
        // seen.
        if (zoom.startTime + zoom.duration <= 0 || zoom.startTime >= outputDuration)
            continue;
        if (zoom.isAutoMode()) {
            // An id without a stored path gives an empty one, which stays empty through the
            // trimming and is still entered under that id.
            const auto stored = paths.value(zoom.id);
            // Trimming comes first, because the speed map counts its times from the trim start.
            auto path = VideoEditorAutoFocusEngine::trimmedPath(stored, trimStart, trimEnd);
            if (speedMap && !path.empty())
                path = VideoEditorAutoFocusEngine::scaledPath(path, *speedMap);
            // QHash::insert takes a const reference: emplace is the one that moves.
            result.cameraPaths.emplace(zoom.id, std::move(path));
        }
        result.zooms.append(zoom);
    }
    return result;
}

bool VideoEditorExporter::Job::hasCustomAudio() const {
    return exportSettings.audioMode == AudioExportMode::custom;
}

// The order of the tests matters: one feature that needs the compositor, the speed map or custom
// volumes outweighs muting. A muted job with zooms therefore takes the zoom pipeline, where
// configureZoomExport leaves the sound out.
VideoEditorExporter::Pipeline VideoEditorExporter::Job::pipeline() const {
    if (hasZooms || hasBackground || hasCustomAudio() || hasSpeed)
        return Pipeline::zoom;
    return exportSettings.audioMode == AudioExportMode::mute ? Pipeline::videoOnly : Pipeline::standard;
}

// Zooms and speed changes create motion of their own, so they ask for at least 30 frames a second:
// a 24 fps capture gives 30, a 60 fps capture stays at 60. A job with neither, even one with a
// background, gives 0.
double VideoEditorExporter::motionFrameRate(const Job& job) {
    if (!job.hasZooms && !job.hasSpeed)
        return 0;
    return std::max(30, job.captureFramesPerSecond);
}

// Works out the size of the exported picture without running an export. It has to follow the sizes
// set by movieSettings and configureZoomExport, so a change in one belongs in the others.
QSize VideoEditorExporter::Job::pictureSize() const {
    const bool original = exportSettings.dimensionPreset == ExportDimensionPreset::original;
    const QSizeF chosen = original ? naturalSize : exportSettings.exportSize(naturalSize);
    QSize size;
    if (pipeline() == Pipeline::zoom) {
        // The padding lies on both sides of each axis: 1920 × 1080 with a padding of 40 becomes
        // 2000 × 1160.
        const double grow = hasBackground ? 2 * backgroundPadding : 0;
        size = QSize(int(std::lround(chosen.width() + grow)), int(std::lround(chosen.height() + grow)));
    } else {
        // Cuts fractions off where the zoom pipeline rounds, matching how movieSettings sets the
        // size for the other pipelines: 853.5 becomes 853 here and 854 there.
        size = QSize(int(chosen.width()), int(chosen.height()));
    }
    // The lowest bit is 1 for an odd side, so 853 grows to 854 while 854 stays.
    return QSize(size.width() + (size.width() & 1), size.height() + (size.height() & 1));
}

// The last dot separates the extension, so "clip.final.mov" gives "clip.final_trimmed.mov". A URL
// that is not a local file falls back to its path.
QString VideoEditorExporter::generateCopyFilename(const QUrl& url, bool trimmed) {
    const QFileInfo info(url.toLocalFile().isEmpty() ? url.path() : url.toLocalFile());
    return info.completeBaseName() + (trimmed ? QStringLiteral("_trimmed.") : QStringLiteral("_edited.")) +
           info.suffix();
}

// Any extension other than "mov", in either case, gets the mp4 container. That includes an empty
// one, in line with the "mp4" that exportSynchronously then gives the partial file.
MovieWriterSettings::Container VideoEditorExporter::outputContainer(const QString& extension) {
    return extension.compare(QStringLiteral("mov"), Qt::CaseInsensitive) == 0
               ? MovieWriterSettings::Container::mov
               : MovieWriterSettings::Container::mp4;
}

void VideoEditorExporter::removeStalePartials(const QString& folder) {
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-kStaleAfterSeconds);
    const QDir dir(folder);
    // The hidden flag is needed because partial names begin with a dot. A file must both match the
    // pattern and be older than the cutoff, so the user's other files in the folder are left
    // alone.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (partialPattern().match(entry.fileName()).hasMatch() && entry.lastModified().toUTC() < cutoff)
            QFile::remove(entry.absoluteFilePath());
}

namespace {

// The trace of the steps, to the diagnostic log at debug level.
void trace(const QString& line) {
    logDebug(category, QStringLiteral("🔍 [ZoomExport] ") + line);
}

QString seconds(double value, int decimals = 2) {
    return QString::number(value, 'f', decimals);
}

// The output's length as the platform's range scaling rounds it, to 1/600 s per span.
double compositionDuration(const SpeedTimeMap& map) {
    // A span of 1.001 s is 600.6 units, rounds to 601 and counts as about 1.0017 s.
    const auto at600 = [](double value) { return std::round(value * 600) / 600; };
    double total = 0;
    for (const SpeedTimeMap::Span& span : map.spans())
        total += span.rate == 1 ? at600(span.origDuration) : at600(span.origDuration / span.rate);
    return total;
}

// The zoom pipeline: every frame through the compositor, re-timed through the speed map at the
// source's frame rate, the sound at the roles' volumes and stretched span by span.
std::expected<void, Error> configureZoomExport(const VideoEditorExporter::Job& job,
                                               MovieExportSettings& settings) {
    const double trimStart = job.trimStart.seconds().value_or(0), trimEnd = job.trimEnd.seconds().value_or(0);
    trace(QStringLiteral("Starting export with zooms"));
    trace(QStringLiteral("Trim START: %1s, END: %2s, trimmed duration: %3s")
              .arg(seconds(trimStart), seconds(trimEnd), seconds(trimEnd - trimStart)));
    // Read once for two uses: to refuse a file without a picture, and further down to count the
    // sound tracks for the volumes.
    const auto tracks = MovieTrackList::read(settings.input);
    if (!tracks || !tracks->hasVideo) {
        trace(QStringLiteral("ERROR: No video track found in source asset"));
        logErrorMessage(category, QStringLiteral("No video track in source asset"));
        return std::unexpected(Error{Kind::exportFailed, QStringLiteral("no video track"), std::nullopt});
    }

    MovieExportSettings::Retiming retiming;
    if (job.speedMap) {
        // A copy, which the function below captures by value: the settings may be used after this
        // function has returned and must not refer to its locals.
        const SpeedTimeMap map = *job.speedMap;
        trace(QStringLiteral("Speed scaling active — original %1s → scaled %2s, spans: %3")
                  .arg(seconds(map.originalDuration()), seconds(map.scaledDuration()))
                  .arg(map.spans().size()));
        // The engine works from output time and asks which source moment belongs there, hence the
        // inverse map. The answer counts from the trim start.
        retiming.sourceSeconds = [map](double output) { return map.toOriginal(output); };
        retiming.outputSeconds = map.scaledDuration();
        for (const SpeedTimeMap::Span& span : map.spans())
            retiming.spans.push_back({span.origStart, span.origDuration, span.rate});
        // A difference is logged and changes nothing in the export. Rounding moves a span by at
        // most 1/1200 s, so it takes more than 120 spans to pass 0.1 s by rounding alone.
        if (const double actual = compositionDuration(map); std::abs(actual - map.scaledDuration()) > 0.1) {
            logWarning(category, QStringLiteral("Speed-scaled composition duration mismatch"),
                       LogContext{{QStringLiteral("actual"), seconds(actual, 3)},
                                  {QStringLiteral("expected"), seconds(map.scaledDuration(), 3)}});
            logDebug(category,
                     QStringLiteral("⚠️ [ZoomExport] Scaled duration mismatch: actual=%1s expected=%2s")
                         .arg(seconds(actual, 3), seconds(map.scaledDuration(), 3)));
        }
    } else {
        // Without a speed map, output time equals the time since the trim start, and no spans are
        // listed.
        retiming.sourceSeconds = [](double output) { return output; };
        retiming.outputSeconds = trimEnd - trimStart;
    }
    settings.retiming = std::move(retiming);
    settings.motionFrameRate = VideoEditorExporter::motionFrameRate(job);

    trace(QStringLiteral("Adjusted zooms count: %1").arg(job.zooms.size()));
    for (qsizetype i = 0; i < job.zooms.size(); ++i) {
        const ZoomSegment& z = job.zooms[i];
        trace(QStringLiteral("Zoom[%1]: start=%2s, duration=%3s, level=%4x, enabled=%5")
                  .arg(i)
                  .arg(z.startTime)
                  .arg(z.duration)
                  .arg(z.zoomLevel)
                  .arg(LogText::flag(z.isEnabled)));
    }
    const bool original = job.exportSettings.dimensionPreset == ExportDimensionPreset::original;
    // The size of the picture alone; the compositor adds the background's padding, and its padded
    // size becomes the output size below.
    const QSizeF renderSize = original ? job.naturalSize : job.exportSettings.exportSize(job.naturalSize);
    trace((original ? QStringLiteral("Using original dimensions: ")
                    : QStringLiteral("Using custom dimensions: ")) +
          LogText::size(renderSize));
    // Shared, because the compose function stored in the settings goes on using it after this
    // function has returned.
    auto compositor = std::make_shared<ZoomCompositor>(job.zooms, job.cameraPaths, renderSize, 1.0 / 30,
                                                       job.zoomTransitionDuration, job.backgroundStyle,
                                                       job.backgroundPadding, job.backgroundCornerRadius);
    const QSize source(int(std::lround(job.naturalSize.width())), int(std::lround(job.naturalSize.height())));
    // Prepared here, before the engine starts, so a compositor that cannot be set up ends the
    // export before a frame is written.
    if (auto prepared = compositor->prepare(source); !prepared) {
        logErrorMessage(category, QStringLiteral("Failed to create video composition"),
                        LogContext{{QStringLiteral("error"), localizedDescription(prepared.error())}});
        return std::unexpected(
            Error{Kind::exportFailed, localizedDescription(prepared.error()), std::nullopt});
    }
    const QSizeF padded = compositor->paddedRenderSize();
    settings.outputSize = QSize(int(std::lround(padded.width())), int(std::lround(padded.height())));
    trace(QStringLiteral("Video composition render size: ") + LogText::size(padded));
    // Holds its own share of the compositor. A frame that could not be composed is passed on as no
    // value.
    settings.compose = [compositor](const MoviePlanarFrame& frame,
                                    double time) -> std::optional<MovieComposedFrame> {
        auto composed = compositor->compose(frame, time);
        if (!composed)
            return std::nullopt;
        // The view travels together with the object it was taken from, so that object is not
        // dropped while the frame is still in use.
        return MovieComposedFrame{composed->view(), composed};
    };
    // Without a background the compositor adds only black: the frames keep the movie's own matrix.
    settings.composesInBt709 = compositor->hasBackground();

    // Sound: none when muted; at custom volumes per role, the roles of the file's own track count
    // when the stored ones do not match it.
    settings.includeAudio = job.exportSettings.shouldIncludeAudio();
    if (!settings.includeAudio)
        trace(QStringLiteral("Audio muted, skipping audio tracks"));
    const int audioTracks = int(tracks->audioTrackIDs.size());
    // A mismatch is worth a warning at custom volumes with sound present, but it does not stop the
    // export.
    if (settings.includeAudio && job.hasCustomAudio() && audioTracks > 0 &&
        job.audioTrackRoles.size() != size_t(audioTracks))
        logWarning(category,
                   QStringLiteral("Audio roles do not match the audio tracks; assuming the default roles"),
                   LogContext{{QStringLiteral("roles"), QString::number(job.audioTrackRoles.size())},
                              {QStringLiteral("tracks"), QString::number(audioTracks)}});
    // The gains are added in the order of the tracks. When none are made, the list of track gains
    // stays empty.
    if (const auto gains = AudioTrackGains::make(audioTracks, job.exportSettings, job.audioTrackRoles))
        for (const AudioTrackGain& gain : gains->gains)
            settings.trackGains.push_back(gain.gain);
    return {};
}

} // namespace

std::expected<void, VideoEditorExporter::ExportError>
VideoEditorExporter::exportSynchronously(const Job& job, const QString& outputPath,
                                         const std::function<void(double)>& progress, std::stop_token stop) {
    // The container and the partial file's extension follow the source's name, not the output's.
    const QString extension = lowerExtension(job.sourceURL);
    logInfo(category, QStringLiteral("Video export started"),
            LogContext{{QStringLiteral("file"), QFileInfo(job.sourceURL.toLocalFile()).fileName()},
                       {QStringLiteral("hasZooms"), LogText::flag(job.hasZooms)},
                       {QStringLiteral("hasBackground"), LogText::flag(job.hasBackground)},
                       {QStringLiteral("hasCustomAudio"), LogText::flag(job.hasCustomAudio())},
                       {QStringLiteral("hasSpeed"), LogText::flag(job.hasSpeed)},
                       {QStringLiteral("quality"), toRaw(job.exportSettings.quality)}});
    const Pipeline pipeline = job.pipeline();

    const QFileInfo destination(outputPath);
    const QString folder = destination.absolutePath();
    // Everything that touches the folder, from clearing old partial files to the final move,
    // happens inside this one scope of access.
    return SandboxFileAccessManager::shared().withScopedAccess(
        QUrl::fromLocalFile(folder), [&]() -> std::expected<void, Error> {
            removeStalePartials(folder);
            // Created before the name is reserved, so that whichever way the function leaves from
            // here on, the destructor clears up.
            PartialFile partial{
                partialPathBeside(outputPath, extension.isEmpty() ? QStringLiteral("mp4") : extension)};
            if (auto reserved = FileOperations::reserveNewFile(partial.path); !reserved) {
                // The reservation failed, so a file at that path is not this export's; emptying
                // the path keeps the destructor from deleting it.
                partial.path.clear();
                return std::unexpected(fileError(reserved.error()));
            }

            if (pipeline == Pipeline::zoom)
                logInfo(
                    category, QStringLiteral("Zoom export started"),
                    LogContext{{QStringLiteral("zoomSegments"), QString::number(job.zooms.size())},
                               {QStringLiteral("trim"),
                                QStringLiteral("%1s-%2s").arg(seconds(job.trimStart.seconds().value_or(0), 1),
                                                              seconds(job.trimEnd.seconds().value_or(0), 1))},
                               {QStringLiteral("size"), LogText::size(job.naturalSize)}});
            // Must follow the reservation, since the settings carry the partial path as the
            // output. A failure here returns through the destructor, which removes the reserved
            // file.
            auto configured = movieSettings(job, partial.path);
            if (!configured)
                return std::unexpected(configured.error());
            const MovieExportSettings& settings = *configured;
            if (pipeline != Pipeline::zoom)
                logInfo(category,
                        pipeline == Pipeline::standard ? QStringLiteral("Standard export")
                                                       : QStringLiteral("Video-only export started"),
                        LogContext{
                            {QStringLiteral("trim"), QStringLiteral("%1s-%2s")
                                                         .arg(job.trimStart.seconds().value_or(0), 0, 'f', 2)
                                                         .arg(job.trimEnd.seconds().value_or(0), 0, 'f', 2)},
                            {QStringLiteral("output"), destination.fileName()}});

            // Blocks until the movie is written, fails or is stopped, which is why the coroutines
            // call this function from a worker thread.
            const auto written = MovieExport::run(settings, progress, stop);
            if (written && pipeline == Pipeline::zoom)
                logDebug(category, QStringLiteral("🔍 [ZoomExport] Export finished"),
                         LogContext{{QStringLiteral("frames"), QString::number(written->framesWritten)},
                                    {QStringLiteral("audioSamples"),
                                     QString::number(written->audioSamplesWritten)}});
            if (!written) {
                const Error error = engineError(written.error());
                // A stop the user asked for is theirs to log, once; it is no failure.
                if (error.kind != Kind::cancelled)
                    logErrorMessage(category, QStringLiteral("Video export failed"),
                                    LogContext{{QStringLiteral("error"), written.error().message}});
                return std::unexpected(error);
            }
            // Undecodable frames cost a warning, not the export: the rest of the movie is kept.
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
            // Done on the partial file before the move, so the output's place never holds a movie
            // whose sound is still being changed. The zoom pipeline does not come through here,
            // and the video-only one has no sound.
            if (pipeline == Pipeline::standard)
                logCompatibility(partial.path, settings.container);
            // The last moment a stop counts. It catches a request that came in after the engine
            // had finished, while the output is still as it was.
            if (stop.stop_requested())
                return std::unexpected(Error{Kind::cancelled, {}, std::nullopt});
            // The first step that changes the output; every earlier return leaves the file there
            // as it was.
            if (auto placed = FileOperations::replaceWith(partial.path, destination.absoluteFilePath());
                !placed) {
                logErrorMessage(category, QStringLiteral("File replacement failed"),
                                LogContext{{QStringLiteral("error"), placed.error().message}});
                return std::unexpected(fileError(placed.error()));
            }
            // The partial file has become the output, so the destructor has nothing left to
            // remove.
            partial.path.clear();
            if (pipeline == Pipeline::zoom) {
                logDebug(category, QStringLiteral("✅ [ZoomExport] Export completed successfully!"));
                logInfo(category, QStringLiteral("Zoom export completed"),
                        LogContext{{QStringLiteral("output"), destination.fileName()}});
                return {};
            }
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

// Translates a job into the engine's settings. The picture and sound are read from assetURL while
// the container follows sourceURL, as the two may differ.
std::expected<MovieExportSettings, VideoEditorExporter::ExportError>
VideoEditorExporter::movieSettings(const Job& job, const QString& output) {
    const QString extension = lowerExtension(job.sourceURL);
    const Pipeline pipeline = job.pipeline();
    MovieExportSettings settings;
    settings.input = job.assetURL.toLocalFile();
    settings.output = output;
    settings.container = outputContainer(extension);
    settings.startMicros = micros(job.trimStart);
    settings.endMicros = micros(job.trimEnd);
    // Settled here for the standard and video-only pipelines; for the zoom pipeline this is a
    // placeholder that configureZoomExport overwrites.
    settings.includeAudio = pipeline == Pipeline::standard;
    const ExportEncoderPreset preset = exportPreset(job.exportSettings.quality);
    settings.x264Preset = QString::fromLatin1(preset.encoderPreset);
    settings.constantRateFactor = preset.constantRateFactor;
    settings.audioBitrate = preset.audioBitRate;
    settings.recordedFrameRate = job.captureFramesPerSecond;
    if (pipeline == Pipeline::zoom) {
        // Runs after the common settings because it reads the input path from them and overwrites
        // some of them.
        if (auto composed = configureZoomExport(job, settings); !composed)
            return std::unexpected(composed.error());
    } else if (job.exportSettings.dimensionPreset != ExportDimensionPreset::original) {
        // At the original dimensions neither size nor content rectangle is set, so both keep their
        // defaults. Otherwise the rectangle says where in the new size the source picture goes.
        const QSizeF size = job.exportSettings.exportSize(job.naturalSize);
        const QRectF content = job.exportSettings.videoContentRect(job.naturalSize);
        settings.outputSize = QSize(int(size.width()), int(size.height()));
        settings.contentRect = content.toRect();
        logDebug(category, QStringLiteral("Applied custom dimensions"),
                 LogContext{{QStringLiteral("size"),
                             QStringLiteral("%1x%2").arg(int(size.width())).arg(int(size.height()))}});
    }
    return settings;
}

// Writes to a place the caller chose and leaves the recording's metadata alone, unlike
// replaceOriginal.
QCoro::Task<std::expected<void, VideoEditorExporter::ExportError>>
VideoEditorExporter::exportTrimmed(Job job, QUrl outputURL, ProgressCallback progress, std::stop_token stop) {
    auto exporting = runOffMainThread(std::move(job), outputURL.toLocalFile(), std::move(progress), stop);
    co_return co_await exporting;
}

// Exports over the original file. The asset being read may be that same file, because the new
// movie is written beside it and takes its place only once it is finished.
QCoro::Task<std::expected<void, VideoEditorExporter::ExportError>>
VideoEditorExporter::replaceOriginal(Job job, ProgressCallback progress, std::stop_token stop) {
    // Taken before the job is moved into the worker; afterwards its URLs can no longer be relied
    // on.
    const QString target = job.originalURL.toLocalFile();
    logInfo(category, QStringLiteral("Replace original started"),
            LogContext{{QStringLiteral("file"), QFileInfo(target).fileName()}});
    auto exporting = runOffMainThread(std::move(job), target, std::move(progress), stop);
    auto replaced = co_await exporting;
    // After a failure or a stop the original is still in place, so its metadata still describes it
    // and must stay.
    if (!replaced)
        co_return replaced;
    // The old file's recording metadata described the old timeline.
    (void)RecordingMetadataStore::deleteMetadata(QUrl::fromLocalFile(target));
    logInfo(category, QStringLiteral("Replace original completed"),
            LogContext{{QStringLiteral("size"), QStringLiteral("%1 bytes").arg(QFileInfo(target).size())}});
    co_return replaced;
}
