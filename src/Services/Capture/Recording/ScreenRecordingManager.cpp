/*
 * Takes one recording at a time from a request to a movie file, through the states idle,
 * preparing, recording, paused and stopping. prepareRecording() picks the display, the file names,
 * the writer and the stream; startRecording() opens the session's gate and starts the producers;
 * stopRecording() finishes the movie on workers and stores its metadata. Sample threads meet this
 * class in m_session, and their callbacks are queued to the application's thread before they touch
 * the recorder. A timer updates the elapsed time and checks the recording's health. Stopping,
 * cancelling and a failed start all end in cleanup(), which brings the recorder back to idle.
 */
#include "ScreenRecordingManager.h"

#include "Platform/Audio/AudioCapture.h"
#include "Platform/Foundation/FileOperations.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/ScreenCapture/RecordingFrameStream.h"
#include "RecorderLog.h"
#include "RecordingInterruptions.h"
#include "RecordingMetadataStore.h"
#include "RecordingMicrophoneDevices.h"
#include "RecordingPreparation.h"
#include "RecordingStopPipeline.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/Recording.h"
#include "Shared/Localization/Texts/RecordingToolbar.h"

#include <QCoroFuture>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrentRun>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <unistd.h>

// The message is used for setup and write failures; the other kinds have fixed texts.
// alreadyActive leaves the switch and takes the text after it, so the function also returns
// something for a value outside the enumeration.
QString RecordingError::localizedDescription() const {
    switch (kind) {
    case Kind::setupFailed:
        return L10n::Recording::setupFailed(message);
    case Kind::writeFailed:
        return L10n::Recording::writeFailed(message);
    case Kind::permissionDenied:
        return L10n::Recording::screenPermissionDenied();
    case Kind::microphonePermissionDenied:
        return L10n::Recording::microphonePermissionDenied();
    case Kind::cameraPermissionDenied:
        return L10n::string(
            QStringLiteral("camera.recording-message"),
            QStringLiteral("Zelk Rovozizoro needs camera permission to add camera video to the "
                           "recording. Please grant access in System Settings."));
    case Kind::noDisplayFound:
        return L10n::Recording::noDisplayFound();
    case Kind::cancelled:
        return L10n::Recording::cancelled();
    case Kind::alreadyActive:
        break;
    }
    return L10n::RecordingToolbar::recordingInProgress();
}

// Fills in the clock and the writer factory where the caller gave none, which lets a caller
// replace both. The backend has no such default and must be set before prepareRecording(), which
// dereferences it; audio, defaults and tempCaptures are tested before use and may be null.
ScreenRecordingManager::ScreenRecordingManager(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {
    if (!m_deps.clock)
        m_deps.clock = [] { return RecordingFrameStream::nowMicros(); };
    if (!m_deps.makeWriter)
        m_deps.makeWriter =
            [](const MovieWriterSettings& s) -> std::expected<std::shared_ptr<MovieWriter>, MediaError> {
            auto writer = MovieWriter::create(s);
            if (!writer)
                return std::unexpected(writer.error());
            return std::shared_ptr<MovieWriter>(std::move(*writer));
        };
    // The tick only prompts an update. The elapsed time is computed from the clock, so late ticks
    // do not add up to an error.
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ScreenRecordingManager::updateElapsedTime);
}

// Destroying a recorder that is not idle discards the recording: cancelRecording() removes the
// output file and releases the capture objects.
ScreenRecordingManager::~ScreenRecordingManager() {
    if (m_state != RecordingState::idle)
        cancelRecording();
}

// Start, pause, resume and stop times come from here and are passed on to the session and the
// stream, which compare them with sample times. A clock supplied by the caller must therefore use
// the same time base as the samples, in microseconds.
int64_t ScreenRecordingManager::now() const {
    return m_deps.clock();
}

// The member is set before the signal, so a slot that asks for the state gets the new one. The
// signal also goes out when the state has not changed, and directly connected slots run before
// this returns, so callers should have their members in order first.
void ScreenRecordingManager::setState(RecordingState state) {
    m_state = state;
    Q_EMIT stateChanged(state);
}

// Emits without comparing; updateElapsedTime() does the comparison so that listeners are not told
// the same second twice.
void ScreenRecordingManager::setElapsedSeconds(int seconds) {
    m_elapsedSeconds = seconds;
    Q_EMIT elapsedSecondsChanged(seconds);
}

void ScreenRecordingManager::setError(std::optional<RecordingError> error) {
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

// Minutes do not roll over into hours: 3725 seconds give "62:05".
QString ScreenRecordingManager::formattedDuration(int seconds) {
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

QString ScreenRecordingManager::formattedDuration() const {
    return formattedDuration(m_elapsedSeconds);
}

// On success the state stays at preparing, with the writer and stream set up but no capture
// running, until startRecording() or cancelRecording() is called. Early failures go through
// failIdle, as little has been built by then; failures of the geometry, the writer or the stream
// go through cleanup(), which also releases what was half set up.
std::expected<void, RecordingError>
ScreenRecordingManager::prepareRecording(const RecordingPrepareRequest& r) {
    // A recorder that is still stopping is refused too, because the stop goes on reading the
    // members that are overwritten below.
    if (m_state != RecordingState::idle) {
        logDebug(kRecorderLog, QStringLiteral("prepareRecording blocked: recorder busy"),
                 LogContext{{QStringLiteral("state"), recordingStateName(m_state)}});
        return std::unexpected(RecordingError{RecordingError::Kind::alreadyActive, {}});
    }
    setState(RecordingState::preparing);
    setError(std::nullopt);
    m_session.setSessionStarted(false);
    logInfo(kRecorderLog, QStringLiteral("Recording prepare started"),
            LogContext{{QStringLiteral("rect"),
                        QStringLiteral("%1x%2").arg(qint64(r.rect.width())).arg(qint64(r.rect.height()))},
                       {QStringLiteral("origin"),
                        QStringLiteral("%1,%2").arg(qint64(r.rect.x())).arg(qint64(r.rect.y()))},
                       {QStringLiteral("windowTarget"),
                        r.windowTarget ? QString::number(r.windowTarget->windowID) : QStringLiteral("none")},
                       {QStringLiteral("format"), VideoFormats::rawValue(r.format)},
                       {QStringLiteral("quality"), VideoQualities::rawValue(r.quality)},
                       {QStringLiteral("fps"), QString::number(r.fps)},
                       {QStringLiteral("systemAudio"), LogText::flag(r.captureSystemAudio)},
                       {QStringLiteral("microphone"), LogText::flag(r.captureMicrophone)},
                       {QStringLiteral("microphoneDevice"),
                        r.microphoneDeviceID.value_or(QStringLiteral("system-default"))},
                       {QStringLiteral("showCursor"), LogText::flag(r.showCursor)},
                       {QStringLiteral("excludeOwnApp"), LogText::flag(r.excludeOwnApplication)},
                       {QStringLiteral("excludeDesktopIcons"), LogText::flag(r.excludeDesktopIcons)},
                       {QStringLiteral("excludeDesktopWidgets"), LogText::flag(r.excludeDesktopWidgets)},
                       {QStringLiteral("excludedWindows"), QString::number(r.excludedWindowIDs.size())},
                       {QStringLiteral("saveDirectory"), QFileInfo(r.saveDirectory.toLocalFile()).fileName()},
                       {QStringLiteral("processingDirectory"),
                        r.processingDirectory ? QFileInfo(r.processingDirectory->toLocalFile()).fileName()
                                              : QStringLiteral("same-as-final")}});
    m_videoFormat = r.format;
    m_videoQuality = r.quality;
    m_fps = r.fps;
    // Without an audio backend both flags turn false, so the movie is recorded silently instead of
    // the preparation failing. stopRecording() later derives the roles of the sound tracks from
    // these flags, not from the request.
    m_captureSystemAudio = r.captureSystemAudio && m_deps.audio;
    m_captureMicrophone = r.captureMicrophone && m_deps.audio;
    m_microphoneDeviceID = r.microphoneDeviceID;
    m_showCursorInRecording = r.showCursor;
    m_excludeOwnApplicationFromCapture = r.excludeOwnApplication;
    m_excludeDesktopIconsFromCapture = r.excludeDesktopIcons;
    m_excludeDesktopWidgetsFromCapture = r.excludeDesktopWidgets;
    m_captureWindowTarget = r.windowTarget;
    m_excludedWindowIDs = QSet<quint32>(r.excludedWindowIDs.begin(), r.excludedWindowIDs.end());
    m_exceptedWindowIDs.clear();

    // Goes back to idle first and then publishes the error, so a listener that reacts to the error
    // finds a recorder that accepts a new request.
    auto failIdle = [this](RecordingError error) {
        setState(RecordingState::idle);
        setError(error);
        return std::unexpected(error);
    };
    ScreenCaptureBackend& backend = *m_deps.backend;
    // Screen recording is granted whenever the display can be read.
    if (!backend.canReadDisplay()) {
        logWarning(kRecorderLog, QStringLiteral("Recording permission denied"));
        return failIdle({RecordingError::Kind::permissionDenied, {}});
    }
    auto content =
        backend.shareableContent(m_excludeDesktopIconsFromCapture || m_excludeDesktopWidgetsFromCapture);
    if (!content) {
        DiagnosticLogger::shared().logError(
            kRecorderLog, DiagnosticError(QStringLiteral("ScreenCapture"), 0, content.error().description),
            QStringLiteral("Failed to load shareable content for recording"));
        return failIdle({RecordingError::Kind::setupFailed,
                         L10n::Recording::shareableContentLoadFailed(content.error().description)});
    }

    // The screens in the recorder's global points (bottom-left origin at the primary monitor).
    const std::vector<CaptureDisplay> screens = backend.displays();
    // A window target takes precedence over the requested rectangle; its frame is used to choose
    // the display as well as for the geometry.
    const QRectF target = r.windowTarget ? r.windowTarget->frame : r.rect;
    const RecordingPreparation::DisplayChoice choice = RecordingPreparation::chooseDisplay(screens, target);
    const ScreenSpace& space = choice.space;
    auto globalFrame = [&](const CaptureDisplay& d) { return space.fromRoot(QRectF(d.frame)); };
    const std::optional<CaptureDisplay>& best = choice.best;
    const double bestOverlap = choice.bestOverlap;
    const quint32 targetDisplayID = choice.targetDisplayID;
    logDebug(kRecorderLog, QStringLiteral("Recording display resolved"),
             LogContext{{QStringLiteral("targetDisplayID"), QString::number(targetDisplayID)},
                        {QStringLiteral("bestOverlap"), QString::asprintf("%.0f", bestOverlap)},
                        {QStringLiteral("screenCount"), QString::number(screens.size())},
                        {QStringLiteral("requestedRect"), QStringLiteral("%1,%2 %3x%4")
                                                              .arg(qint64(target.x()))
                                                              .arg(qint64(target.y()))
                                                              .arg(qint64(target.width()))
                                                              .arg(qint64(target.height()))},
                        {QStringLiteral("usedFallback"), LogText::flag(!best)}});
    // This check must stay ahead of the display lookup, whose fallback calls front() on the same
    // list.
    if (content->displays.empty()) {
        logErrorMessage(kRecorderLog, QStringLiteral("Recording display resolution failed"),
                        LogContext{{QStringLiteral("targetDisplayID"), QString::number(targetDisplayID)},
                                   {QStringLiteral("availableDisplays"), QStringLiteral("0")},
                                   {QStringLiteral("screens"), QString::number(screens.size())}});
        return failIdle({RecordingError::Kind::noDisplayFound, {}});
    }
    auto displayIt = std::find_if(content->displays.begin(), content->displays.end(),
                                  [&](const CaptureDisplay& d) { return d.displayID == targetDisplayID; });
    // If the chosen display is not among the shareable ones, the first shareable display is
    // recorded instead. From here on `display` counts, not targetDisplayID.
    const CaptureDisplay display =
        displayIt != content->displays.end() ? *displayIt : content->displays.front();
    const auto screenOfDisplay = std::find_if(screens.begin(), screens.end(), [&](const CaptureDisplay& d) {
        return d.displayID == display.displayID;
    });
    // Prefers the scale of the display that overlaps the target, then that of the screen being
    // recorded. The 2.0 is reached when neither exists, and in that case the next check returns
    // before the value is used.
    const double scaleFactor =
        best ? best->scaleFactor : (screenOfDisplay != screens.end() ? screenOfDisplay->scaleFactor : 2.0);
    // Has to come before the geometry is resolved, because that step dereferences screenOfDisplay.
    if (screenOfDisplay == screens.end()) {
        logErrorMessage(kRecorderLog, QStringLiteral("Recording geometry failed: no matching NSScreen"),
                        LogContext{{QStringLiteral("displayID"), QString::number(display.displayID)},
                                   {QStringLiteral("screens"), QString::number(screens.size())}});
        cleanup();
        return std::unexpected(RecordingError{RecordingError::Kind::noDisplayFound, {}});
    }
    auto geometry = RecordingPreparation::resolveCaptureGeometry(display, globalFrame(*screenOfDisplay),
                                                                 target, scaleFactor);
    if (!geometry) {
        DiagnosticLogger::shared().logError(
            kRecorderLog,
            DiagnosticError(QStringLiteral("RecordingError"), 0, geometry.error().localizedDescription()),
            QStringLiteral("Recording geometry resolution failed"),
            LogContext{{QStringLiteral("displayID"), QString::number(display.displayID)},
                       {QStringLiteral("scaleFactor"), QString::asprintf("%.2f", scaleFactor)},
                       {QStringLiteral("requestedRect"),
                        QStringLiteral("%1x%2").arg(qint64(target.width())).arg(qint64(target.height()))}});
        cleanup();
        return std::unexpected(geometry.error());
    }
    // Keeps the resolved rectangle rather than the requested one. The mouse tracker is given the
    // same rectangle and the metadata stores its size, so pointer positions and capture size refer
    // to one area.
    m_recordingRect = geometry->screenRect;
    m_display = display;
    logDebug(kRecorderLog, QStringLiteral("Recording geometry resolved"),
             LogContext{{QStringLiteral("displayID"), QString::number(display.displayID)},
                        {QStringLiteral("sourceRect"), rectText(geometry->sourceRect)},
                        {QStringLiteral("outputSize"),
                         QStringLiteral("%1x%2").arg(geometry->outputWidth).arg(geometry->outputHeight)}});

    // The naming rules need the settings store. Without one, the requested file name is taken as
    // it is, or "Recording" if there is none.
    const QString baseName =
        m_deps.defaults
            ? CaptureOutputNaming::resolveBaseName(r.fileName, CaptureOutputKind::recording,
                                                   QDateTime::currentDateTime(), r.context, *m_deps.defaults)
            : r.fileName.value_or(QStringLiteral("Recording"));
    // Set before any folder is created, so that failWrite can already have the processing
    // directory removed.
    m_recordingProcessingDirectory = r.processingDirectory;
    const QUrl writerFolder = r.processingDirectory.value_or(r.saveDirectory);
    // Ends a failed folder creation: logs it, gives up the processing directory and returns to
    // idle with a writeFailed error. No writer or stream exists yet, so the full cleanup() is not
    // needed.
    auto failWrite = [&](const QString& message, const QString& description) {
        DiagnosticLogger::shared().logError(
            kRecorderLog, DiagnosticError(QStringLiteral("NSCocoaErrorDomain"), 0, description), message);
        cleanupRecordingProcessingDirectoryIfNeeded();
        return failIdle({RecordingError::Kind::writeFailed, description});
    };
    // Without a processing directory both entries are the same folder; mkpath() succeeds on a
    // folder that exists, so the second pass does no harm.
    for (const QUrl& folder : {r.saveDirectory, writerFolder})
        if (!QDir().mkpath(folder.toLocalFile()))
            return failWrite(QStringLiteral("Failed to create recording save directory"),
                             QStringLiteral("Cannot create %1").arg(folder.toLocalFile()));
    m_finalOutputURL = CaptureOutputNaming::makeUniqueFileURL(r.saveDirectory, baseName,
                                                              VideoFormats::fileExtension(m_videoFormat));
    // The naming already strips "/.." from token values; the movie must stay under the save folder.
    if (!isURLInside(*m_finalOutputURL, r.saveDirectory))
        m_finalOutputURL = CaptureOutputNaming::makeUniqueFileURL(
            r.saveDirectory, QFileInfo(m_finalOutputURL->toLocalFile()).completeBaseName(),
            VideoFormats::fileExtension(m_videoFormat));
    // The base name may contain a subfolder, so the parent of the final file can lie below the
    // save directory and has to be created separately.
    if (!QDir().mkpath(QFileInfo(m_finalOutputURL->toLocalFile()).path()))
        return failWrite(
            QStringLiteral("Failed to create recording output subdirectory"),
            QStringLiteral("Cannot create %1").arg(QFileInfo(m_finalOutputURL->toLocalFile()).path()));
    // The writer's file takes the last part of the final name. With no processing directory and no
    // subfolder both URLs can be the same, since neither file exists yet; finalizeOutput() then
    // finds nothing to move. Otherwise the movie is moved to the final URL at the stop.
    m_outputURL = CaptureOutputNaming::makeUniqueFileURL(
        writerFolder, QFileInfo(m_finalOutputURL->toLocalFile()).completeBaseName(),
        VideoFormats::fileExtension(m_videoFormat));
    logDebug(kRecorderLog, QStringLiteral("Recording output file prepared"),
             LogContext{
                 {QStringLiteral("file"), fileNameOf(m_finalOutputURL)},
                 {QStringLiteral("writerFile"), fileNameOf(m_outputURL)},
                 {QStringLiteral("processingDirectory"), QFileInfo(writerFolder.toLocalFile()).fileName()}});

    // The stream is set up only after the writer, and not at all if the writer failed. Either
    // error ends up in setUp and is handled in the one block below.
    auto setUp = setupAssetWriter(geometry->outputWidth, geometry->outputHeight);
    if (setUp)
        setUp = setupStream(display, *geometry, *content);
    if (!setUp) {
        DiagnosticLogger::shared().logError(
            kRecorderLog,
            DiagnosticError(QStringLiteral("RecordingError"), 0, setUp.error().localizedDescription()),
            QStringLiteral("Recording preparation failed"),
            LogContext{{QStringLiteral("stage"), QStringLiteral("writer-or-stream")}});
        // The writer is cancelled while the session still holds it; cleanup() resets the session
        // afterwards.
        m_session.cancelWriting();
        cleanup();
        return setUp;
    }
    // The tracker keeps these functions after this method has returned, so they capture copies of
    // the space, the position source and the clock, not references to locals. The clock is turned
    // into seconds for the tracker: 2500000 µs become 2.5.
    const ScreenSpace pointerSpace = space;
    auto position = m_deps.pointerPosition ? m_deps.pointerPosition : [] { return QCursor::pos(); };
    auto clock = m_deps.clock;
    m_mouseTracker = std::make_unique<RecordingMouseTracker>(
        geometry->screenRect, m_fps, [clock] { return double(clock()) / 1e6; },
        [pointerSpace, position] { return pointerSpace.fromRoot(QPointF(position())); },
        m_deps.installPointerMonitor, m_deps.removePointerMonitor);
    logInfo(kRecorderLog, QStringLiteral("Recording prepare completed"),
            LogContext{{QStringLiteral("file"), fileNameOf(m_outputURL)},
                       {QStringLiteral("outputSize"),
                        QStringLiteral("%1x%2").arg(geometry->outputWidth).arg(geometry->outputHeight)}});
    return {};
}

// Must follow a successful prepareRecording(). In other states, idle included, it returns
// alreadyActive and changes nothing. If the writer is not ready, the whole preparation is undone
// and the recorder is idle again, so a retry has to prepare anew.
std::expected<void, RecordingError> ScreenRecordingManager::startRecording() {
    if (m_state != RecordingState::preparing) {
        logDebug(kRecorderLog, QStringLiteral("startRecording blocked: recorder not prepared"),
                 LogContext{{QStringLiteral("state"), recordingStateName(m_state)}});
        return std::unexpected(RecordingError{RecordingError::Kind::alreadyActive, {}});
    }
    logDebug(kRecorderLog, QStringLiteral("Recording writer start requested"));
    // The error is published before cleanup() announces idle, so a listener to the state change
    // can already read it. The stream and the sound are stopped before the writer is cancelled, so
    // that nothing is feeding it any more.
    auto undo = [this](const QString& message) {
        const RecordingError error{RecordingError::Kind::setupFailed, message};
        setError(error);
        teardownStream();
        stopAudio();
        m_session.cancelWriting();
        cleanup();
        return std::unexpected(error);
    };
    // The writer is not started here: it must already be writing after the preparation. A missing
    // writer counts as a failure and is logged with the status -1.
    const auto writer = m_session.assetWriter();
    if (!writer || writer->status() != MovieWriter::Status::writing) {
        const auto writerError = writer ? writer->error() : std::nullopt;
        if (writerError)
            DiagnosticLogger::shared().logError(kRecorderLog, diagnosticOf(*writerError),
                                                QStringLiteral("Recording writer failed to start"));
        else
            logErrorMessage(kRecorderLog, QStringLiteral("Recording writer failed to start"),
                            LogContext{{QStringLiteral("writerStatus"),
                                        QString::number(writer ? int(writer->status()) : -1)}});
        return undo(writerError ? writerError->message : L10n::Recording::failedToStartWriting());
    }
    // The gate opens before the producers start; in the other order the first samples could be
    // turned away and the movie would begin late.
    m_session.setIsCapturing(true);
    // The cursor timeline begins with the movie's first frame.
    QPointer<ScreenRecordingManager> self(this);
    // The session may call this from a capture thread, so the work is queued to the application's
    // thread. The recorder may be gone, stopped or cancelled by the time it runs, which is why the
    // pointer, the tracker and the state are tested inside the queued call and not before it.
    m_session.setOnFirstVideoFrame([self] {
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (self && self->m_mouseTracker &&
                    (self->m_state == RecordingState::recording || self->m_state == RecordingState::paused))
                    self->m_mouseTracker->start();
            },
            Qt::QueuedConnection);
    });
    if (m_stream)
        m_stream->start();
    if (m_microphoneCapturer)
        m_microphoneCapturer->start();
    setState(RecordingState::recording);
    logInfo(kRecorderLog, QStringLiteral("Recording started"),
            LogContext{{QStringLiteral("rect"), QStringLiteral("%1x%2")
                                                    .arg(qint64(m_recordingRect.width()))
                                                    .arg(qint64(m_recordingRect.height()))},
                       {QStringLiteral("fps"), QString::number(m_fps)},
                       {QStringLiteral("format"), VideoFormats::rawValue(m_videoFormat)},
                       {QStringLiteral("systemAudio"), LogText::flag(m_captureSystemAudio)},
                       {QStringLiteral("microphone"), LogText::flag(m_captureMicrophone)},
                       {QStringLiteral("microphoneDevice"),
                        m_microphoneDeviceID.value_or(QStringLiteral("system-default"))}});
    // The start time and the pause total are set before the timer starts, as updateElapsedTime()
    // computes with both. The start time is taken after the producers were started, so it serves
    // the display of the elapsed time and not the timing of samples.
    m_startTime = now();
    setElapsedSeconds(0);
    m_pausedDuration = 0;
    m_timer.start();
    armInterruptionMonitoring();
    return {};
}

// Clock time since the start less the finished pauses, cut to whole seconds: a start at 10000000,
// a reading of 75400000 and 5000000 of pauses leave 60400000 µs, shown as 60. The timer keeps
// running during a pause, but this returns early then, so the health checks rest as well.
void ScreenRecordingManager::updateElapsedTime() {
    if (!m_startTime || m_state != RecordingState::recording)
        return;
    const int seconds = int((now() - *m_startTime - m_pausedDuration) / 1'000'000);
    if (seconds != m_elapsedSeconds)
        setElapsedSeconds(seconds);
    checkRecordingHealth();
}

// Closes the session's gate first, so no new samples are let in while the rest is being paused.
// The writer stays open, and the length of the pause is not known until resumeRecording() adds it
// to m_pausedDuration.
void ScreenRecordingManager::pauseRecording() {
    if (m_state != RecordingState::recording) {
        logDebug(kRecorderLog, QStringLiteral("pauseRecording ignored"),
                 LogContext{{QStringLiteral("state"), recordingStateName(m_state)}});
        return;
    }
    m_session.setIsCapturing(false);
    if (m_mouseTracker)
        m_mouseTracker->pause();
    m_audioLevelMeter.freeze();
    // One reading serves as the start of the pause here and in the stream. stopRecording() also
    // uses it as the end of the movie if the recording is stopped while paused.
    m_pauseStartTime = now();
    if (m_stream)
        m_stream->pause(*m_pauseStartTime); // the paused deadlines are none of the movie's
    setState(RecordingState::paused);
    logInfo(kRecorderLog, QStringLiteral("Recording paused"));
}

// Adds the pause just ended to the total and hands the total, not the single pause, to the
// session: after pauses of 2 and 3 seconds the offset is 5000000, and a sample taken at 20 s
// belongs at 15 s.
void ScreenRecordingManager::resumeRecording() {
    if (m_state != RecordingState::paused || !m_pauseStartTime) {
        logDebug(kRecorderLog, QStringLiteral("resumeRecording ignored"),
                 LogContext{{QStringLiteral("state"), recordingStateName(m_state)}});
        return;
    }
    const int64_t resumedAt = now();
    m_pausedDuration += resumedAt - *m_pauseStartTime;
    m_pauseStartTime.reset();
    // The new offset must be in place before the gate opens. Otherwise the first samples after the
    // pause would be timed with the old offset, and the pause would show up as a gap in the movie.
    m_session.setAccumulatedPauseOffset(m_pausedDuration);
    m_session.setIsCapturing(true);
    if (m_stream) {
        // Uses the same reading as the offset, so the stream and the session agree on when the
        // pause ended.
        m_stream->resume(resumedAt);
        m_stream->forceNextFrame(); // what changed during the pause is not in the movie yet
    }
    if (m_mouseTracker)
        m_mouseTracker->resume();
    m_audioLevelMeter.unfreeze();
    setState(RecordingState::recording);
    logInfo(kRecorderLog, QStringLiteral("Recording resumed"),
            LogContext{{QStringLiteral("pauseOffsetSeconds"),
                        QString::asprintf("%.3f", double(m_pausedDuration) / 1e6)}});
}

// In the states other than recording and paused the call has no effect.
void ScreenRecordingManager::togglePause() {
    if (m_state == RecordingState::recording)
        pauseRecording();
    else if (m_state == RecordingState::paused)
        resumeRecording();
}

// Discards the recording and its file. It also works on a recording that was prepared but not
// started, and is how the destructor gives up an unfinished one.
void ScreenRecordingManager::cancelRecording() {
    if (m_state == RecordingState::idle) {
        logDebug(kRecorderLog, QStringLiteral("cancelRecording ignored: recorder idle"));
        return;
    }
    logInfo(kRecorderLog, QStringLiteral("Recording cancel requested"),
            LogContext{{QStringLiteral("state"), recordingStateName(m_state)},
                       {QStringLiteral("outputFile"), fileNameOf(m_outputURL)}});
    m_timer.stop();
    // The producers stop before the writer is cancelled, and the first-frame callback is taken
    // away so that it cannot start the mouse tracker any more.
    teardownStream();
    stopAudio();
    m_session.setOnFirstVideoFrame(nullptr);
    m_session.cancelWriting();
    if (m_mouseTracker)
        m_mouseTracker->reset();
    logInfo(kRecorderLog, QStringLiteral("Recording cancelled"));
    // The file is removed after the writer has been cancelled, not while it may still be writing.
    // A missing file is no error, since a recording can be cancelled before anything is written; a
    // file that cannot be removed is logged and the cancel goes on.
    if (m_outputURL) {
        const QString path = m_outputURL->toLocalFile();
        const LogContext file{{QStringLiteral("file"), QFileInfo(path).fileName()}};
        if (QFileInfo::exists(path)) {
            if (QFile::remove(path))
                logDebug(kRecorderLog, QStringLiteral("Cancelled recording output removed"), file);
            else
                DiagnosticLogger::shared().logError(
                    kRecorderLog,
                    DiagnosticError(QStringLiteral("NSCocoaErrorDomain"), 0,
                                    QStringLiteral("Cannot remove %1").arg(path)),
                    QStringLiteral("Failed to remove cancelled recording output"), file);
        } else {
            logDebug(kRecorderLog, QStringLiteral("Cancelled recording output was not created"), file);
        }
    }
    // Comes last because it clears m_outputURL, which the removal above needs.
    cleanup();
}

// The common end of a stop, a cancel, a failed start and the later preparation failures. Some
// callers have already torn down the stream and stopped the sound, so teardownStream() and
// stopAudio() must bear being called twice. The stored error is left alone, so it can still be
// read once the recorder is idle.
void ScreenRecordingManager::cleanup() {
    m_timer.stop();
    m_startTime.reset();
    m_pauseStartTime.reset();
    m_pausedDuration = 0;
    m_excludedWindowIDs.clear();
    m_exceptedWindowIDs.clear();
    m_captureWindowTarget.reset();
    m_session.setOnFirstVideoFrame(nullptr);
    m_microphoneDeviceID.reset();
    m_showCursorInRecording = true;
    m_excludeOwnApplicationFromCapture = true;
    m_excludeDesktopIconsFromCapture = false;
    m_excludeDesktopWidgetsFromCapture = false;
    // The producers are stopped before the sound objects are destroyed and before the session they
    // feed is reset.
    teardownStream();
    stopAudio();
    m_systemAudio.reset();
    m_microphoneCapturer.reset(); // waits for its session to stop and its queued buffers to go
    m_mouseTracker.reset();
    disarmInterruptionMonitoring();
    m_audioLevelMeter.setMonitoring(false);
    m_audioLevelMeter.reset();
    m_session.reset();
    // Must run while m_outputURL is still set: it looks there to decide whether the processing
    // directory still holds the movie.
    cleanupRecordingProcessingDirectoryIfNeeded();
    m_finalOutputURL.reset();
    m_outputURL.reset();
    // Idle is announced after the members above are cleared, so a listener that prepares the next
    // recording at once does not meet leftovers of this one.
    setState(RecordingState::idle);
    setElapsedSeconds(0);
}

// Deletes the processing directory unless three things hold: the stop asked to keep it, the output
// lies inside it, and the file exists. Without a temp capture manager the folder stays on disk. In
// each case the directory and the flag are forgotten, so a second call for the same recording
// returns at the top.
void ScreenRecordingManager::cleanupRecordingProcessingDirectoryIfNeeded() {
    if (!m_recordingProcessingDirectory)
        return;
    if (m_shouldPreserveProcessingOutputOnCleanup && m_outputURL &&
        isURLInside(*m_outputURL, *m_recordingProcessingDirectory) &&
        QFileInfo::exists(m_outputURL->toLocalFile())) {
        logWarning(
            kRecorderLog,
            QStringLiteral("Recording processing directory preserved because final output still lives there"),
            LogContext{{QStringLiteral("file"), fileNameOf(m_outputURL)}});
    } else if (m_deps.tempCaptures) {
        m_deps.tempCaptures->deleteRecordingProcessingDirectory(*m_recordingProcessingDirectory);
    }
    m_recordingProcessingDirectory.reset();
    m_shouldPreserveProcessingOutputOnCleanup = false;
}

// Ends the movie in steps that each need the one before: finish the writer, log the frames,
// normalise the sound, store the audio source, move the file, save the metadata. The slow steps
// run on workers and are awaited; since the recorder can be destroyed meanwhile, `self` is tested
// after each wait before a member is read. The state remains stopping throughout, which turns away
// a second stop or a new preparation. The result is empty when nothing was recorded or no file
// came out.
QCoro::Task<std::optional<QUrl>> ScreenRecordingManager::stopRecording() {
    if (m_state != RecordingState::recording && m_state != RecordingState::paused) {
        logDebug(kRecorderLog, QStringLiteral("stopRecording ignored"),
                 LogContext{{QStringLiteral("state"), recordingStateName(m_state)}});
        co_return std::nullopt;
    }
    logInfo(kRecorderLog, QStringLiteral("Recording stop requested"),
            LogContext{{QStringLiteral("state"), recordingStateName(m_state)},
                       {QStringLiteral("elapsedSeconds"), QString::number(m_elapsedSeconds)},
                       {QStringLiteral("outputFile"), fileNameOf(m_outputURL)}});
    // The movie lasts until now (less the pauses), even when the screen stood still at the end.
    const int64_t stopTime = m_pauseStartTime ? *m_pauseStartTime : now();
    // The end in the movie's own time, with the finished pauses taken off. A recording paused at
    // 30 s and stopped at 45 s ends at 30 s; with an earlier pause of 5 s that becomes 25 s. A
    // pause still open needs no offset, because the stop time is already its start.
    const int64_t endTime = m_session.adjustedTime(stopTime);
    // Samples timed after the stop are dropped; the frames and sound before it that are still on
    // their way are written, and the stream handles its deadlines up to the stop: the movie ends
    // where it was stopped, and the frame diagnostics account for its end as for its middle.
    m_session.closeAt(stopTime);
    m_session.setOnFirstVideoFrame(nullptr);
    setState(RecordingState::stopping);
    m_timer.stop();
    teardownStream(stopTime);
    stopAudio();
    // The gate closes after the producers have been torn down. Closed earlier, it would turn away
    // the samples from before the stop that were still on their way. Closing the inputs then comes
    // after the last of them.
    m_session.setIsCapturing(false);
    m_session.finishInputs();
    QPointer<ScreenRecordingManager> self(this);
    RecordingSession* session = &m_session;
    // Without a complete frame the writer's session never began, so there is no last frame to hold
    // and finishWriting() gets no end time.
    const bool started = m_session.sessionStarted();
    auto finishing = QtConcurrent::run([session, endTime, started] {
        session->finishWriting(started ? std::optional(endTime) : std::nullopt);
    });
    co_await finishing;
    if (!self)
        co_return std::nullopt;
    // Read after the writer has finished, so that late frames are counted, and before cleanup()
    // resets the session.
    const RecordingSession::VideoWriteStats stats = m_session.videoWriteStats();
    const std::vector<RecordedMouseSample> samples =
        m_mouseTracker ? m_mouseTracker->stop() : std::vector<RecordedMouseSample>{};
    const std::optional<QUrl> writerURL = m_outputURL;
    // The movie's facts are read from its container on a worker: the panel is not held up by them.
    if (const auto writer = m_session.assetWriter()) {
        // The writer keeps its own times for conversion and encoding. They are copied here because
        // the diagnostics run on a worker that gets a copy of the stage times and not the writer.
        const MovieWriter::Counters counters = writer->counters();
        m_stageTimes.conversion = counters.conversion;
        m_stageTimes.encoding = counters.encoding;
        m_stageTimes.repeatedFrames = counters.videoFramesRepeated;
    }
    // Everything the worker needs is captured by value, so it does not touch the recorder. The log
    // describes the file as the writer left it, before the sound is normalised and the file is
    // moved.
    auto diagnosing =
        QtConcurrent::run([writerURL, stats, fps = m_fps, missed = m_missedFrames, times = m_stageTimes] {
            RecordingStopPipeline::logFrameDiagnostics(writerURL, stats, fps, missed, times);
        });
    co_await diagnosing;
    if (!self)
        co_return std::nullopt;
    // Gives the movie to go on with, which need not be writerURL, and possibly a second file that
    // serves as the editor's audio source.
    auto normalizing = normalizeRecordingAudioForCompatibilityIfNeeded(writerURL);
    const RecordingAudioNormalizationResult normalized = co_await normalizing;
    if (!self)
        co_return std::nullopt;
    // The stored copy is a whole movie: copied on a worker, so the panel is not held up behind it.
    auto storing = QtConcurrent::run(
        [copy = normalized.audioSourceURL] { return storeRecordingAudioSourceIfNeeded(copy); });
    const std::optional<QUrl> audioSource = co_await storing;
    if (!self)
        co_return std::nullopt;
    // A move to another file system copies the whole movie: on a worker, while the recorder is
    // stopping and nothing else touches it.
    auto finalizing = QtConcurrent::run([this, output = normalized.outputURL]() -> std::optional<QUrl> {
        if (!output)
            return std::nullopt;
        const auto finished =
            RecordingStopPipeline::finalizeOutput(*output, m_finalOutputURL, m_deps.tempCaptures);
        // A movie that could not be moved still lies in the writer's folder, so the flag holds
        // back the deletion that cleanup() would bring. In the other case the folder is given up
        // now, and the call in cleanup() finds nothing left to do.
        if (finished.preserveWriterOutput)
            m_shouldPreserveProcessingOutputOnCleanup = true;
        else
            cleanupRecordingProcessingDirectoryIfNeeded();
        return finished.url;
    });
    const std::optional<QUrl> finalURL = co_await finalizing;
    if (!self)
        co_return std::nullopt;
    // Has to be set before cleanup(): if the movie stayed in the processing directory, this is the
    // path by which the cleanup recognises it and keeps the folder.
    m_outputURL = finalURL;
    // With no movie to belong to, the stored audio copy is offered for deletion, so it does not
    // stay behind.
    if (!finalURL) {
        deleteStoredRecordingAudioSourceIfUnused(audioSource);
        logErrorMessage(kRecorderLog, QStringLiteral("Recording stopped without output URL"));
        cleanup();
        co_return std::nullopt;
    }
    const std::vector<RecordingAudioSourceTrackRole> roles =
        audioSource ? RecordingAudioSourceTrackRoles::roles(m_captureSystemAudio, m_captureMicrophone)
                    : std::vector<RecordingAudioSourceTrackRole>{};
    const std::vector<RecordingAudioSourceTrack> tracks = recordingAudioSourceTracks(audioSource, roles);
    // A single mouse position describes no movement, so fewer than two samples are not worth a
    // record on their own. An audio source is: one sample with an audio source is still saved.
    if (samples.size() < 2 && !audioSource) {
        logDebug(kRecorderLog, QStringLiteral("Recording metadata skipped"),
                 LogContext{{QStringLiteral("samples"), QString::number(samples.size())}});
    } else if (m_deps.storesMetadata) {
        RecordingMetadata record;
        record.captureSize = m_recordingRect.size();
        // The tracker's own rate is stored because it can differ from the frame rate; the frame
        // rate stands in if there is no tracker.
        record.samplesPerSecond = m_mouseTracker ? m_mouseTracker->samplesPerSecond() : m_fps;
        record.mouseSamples = samples;
        record.audioSourceURL = audioSource;
        record.audioSourceTrackRoles = roles;
        record.audioSourceTracks = tracks;
        record.framesPerSecond = m_fps;
        // A failed save does not fail the recording: the movie is still returned. The audio copy
        // is offered for deletion, because no record was saved that points to it.
        if (auto saved = RecordingMetadataStore::save(record, *finalURL); !saved) {
            DiagnosticLogger::shared().logError(
                kRecorderLog, DiagnosticError(QStringLiteral("NSCocoaErrorDomain"), 0, saved.error()),
                QStringLiteral("Failed to save recording metadata"));
            deleteStoredRecordingAudioSourceIfUnused(audioSource);
        } else {
            QStringList roleNames, trackIDs;
            for (RecordingAudioSourceTrackRole role : roles)
                roleNames << RecordingAudioSourceTrackRoles::rawValue(role);
            // The log pairs each track with its role as the ID, a colon and the role's raw value,
            // so a wrong match can be seen without opening the file.
            for (const RecordingAudioSourceTrack& track : tracks)
                trackIDs << QString::number(track.trackID) + QLatin1Char(':') +
                                RecordingAudioSourceTrackRoles::rawValue(track.role);
            logInfo(
                kRecorderLog, QStringLiteral("Recording metadata saved"),
                LogContext{{QStringLiteral("file"), fileNameOf(finalURL)},
                           {QStringLiteral("samples"), QString::number(samples.size())},
                           {QStringLiteral("hasEditorAudioSource"), LogText::flag(audioSource.has_value())},
                           {QStringLiteral("editorAudioSourceRoles"), roleNames.join(QLatin1Char(','))},
                           {QStringLiteral("editorAudioSourceTrackIDs"), trackIDs.join(QLatin1Char(','))}});
        }
    } else {
        // Metadata is switched off, so nothing will refer to the audio copy.
        deleteStoredRecordingAudioSourceIfUnused(audioSource);
    }
    // Read before cleanup(), which destroys the tracker.
    if (m_mouseTracker && m_mouseTracker->diagnostics()) {
        const auto& d = *m_mouseTracker->diagnostics();
        logInfo(
            kRecorderLog, QStringLiteral("Mouse tracking diagnostics"),
            LogContext{{QStringLiteral("samples"), QString::number(d.sampleCount)},
                       {QStringLiteral("durationSeconds"), QString::asprintf("%.3f", d.duration)},
                       {QStringLiteral("effectiveSamplesPerSecond"),
                        QString::asprintf("%.2f", d.effectiveSamplesPerSecond)},
                       {QStringLiteral("averageIntervalMs"), QString::asprintf("%.2f", d.averageIntervalMs)},
                       {QStringLiteral("p95IntervalMs"), QString::asprintf("%.2f", d.p95IntervalMs)}});
    }
    logInfo(kRecorderLog,
            QStringLiteral("Recording stopped: %1 (%2s)").arg(fileNameOf(finalURL)).arg(m_elapsedSeconds));
    // Clears m_outputURL, so the result comes from the local copy. The change to idle is signalled
    // in here, before the awaiting caller receives the URL.
    cleanup();
    co_return finalURL;
}

// Starts a recording's health bookkeeping from zero and sets up two watches: one on the writer,
// one on the microphone in use. Both can report from other threads, so they queue their report to
// the application's thread and test there that the recorder still exists.
void ScreenRecordingManager::armInterruptionMonitoring() {
    m_health.arm();
    m_missedFrames = 0;
    m_stageTimes = {};
    QPointer<ScreenRecordingManager> self(this);
    // The error is reduced to an interruption before it is queued, so the queued call carries a
    // small value. A failure without an error is passed on as such, and forWriterError() has to
    // choose an interruption for it.
    m_session.setOnWriterFailure([self](std::optional<MediaError> error) {
        const RecordingInterruption interruption =
            RecordingInterruptions::forWriterError(error ? std::optional(causeOf(*error)) : std::nullopt);
        QMetaObject::invokeMethod(
            qApp,
            [self, interruption] {
                if (self)
                    self->reportInterruption(interruption, QStringLiteral("writer failure"));
            },
            Qt::QueuedConnection);
    });
    // Without a recorded microphone the removal of an input does not matter to the movie. The
    // writer watch above stays armed.
    if (!m_captureMicrophone || !m_deps.audio)
        return;
    // The device the capturer records from: a removal of another one is not ours. Without any
    // input, every removal counts.
    const auto device = RecordingMicrophoneDeviceProvider::captureDevice(*m_deps.audio, m_microphoneDeviceID);
    const std::optional<QString> watched = device ? std::optional(device->id) : std::nullopt;
    // The token is kept in m_deviceObservers, where disarmInterruptionMonitoring() drops it; an
    // empty token is not stored. The watched ID is captured by value, because the callback
    // outlives this function.
    if (auto token = m_deps.audio->watchInputRemovals([self, watched](const QString& removed) {
            if (watched && removed != *watched)
                return;
            QMetaObject::invokeMethod(
                qApp,
                [self] {
                    if (self)
                        self->reportInterruption(RecordingInterruption::deviceFailure,
                                                 QStringLiteral("microphone disconnected"));
                },
                Qt::QueuedConnection);
        }))
        m_deviceObservers.push_back(std::move(token));
}

// A report queued before this call can still arrive later. It then meets the state check in
// reportInterruption(), which drops it once the recording has ended.
void ScreenRecordingManager::disarmInterruptionMonitoring() {
    m_session.setOnWriterFailure(nullptr);
    m_deviceObservers.clear();
}

// Called on timer ticks while recording; m_health decides on which of them the checks really run.
// A failed writer is looked for first and ends the check, since lost frames and disk space no
// longer matter then.
void ScreenRecordingManager::checkRecordingHealth() {
    if (!m_health.isCheckDue())
        return;
    // Finds a failure by asking the writer, in addition to the callback from the session. Both
    // ways lead to reportInterruption(), which sorts out the double report.
    if (const auto writer = m_session.assetWriter();
        writer && writer->status() == MovieWriter::Status::failed) {
        const auto error = writer->error();
        reportInterruption(
            RecordingInterruptions::forWriterError(error ? std::optional(causeOf(*error)) : std::nullopt),
            QStringLiteral("writer failed"));
        return;
    }
    checkLostFrames();
    if (!m_outputURL)
        return;
    // Measures the volume the writer is filling, which need not be the one the movie is moved to
    // later. If the free space cannot be determined, it is not taken as low and the recording goes
    // on.
    const auto available =
        RecordingInterruptions::availableBytes(QFileInfo(m_outputURL->toLocalFile()).path());
    if (available && RecordingInterruptions::isLowOnSpace(*available))
        reportInterruption(RecordingInterruption::insufficientStorage, QStringLiteral("low disk space"));
}

// Adds up the losses so far from both sides: 4 deadlines skipped by the stream, 3 frames refused
// by the writer and 1 failed append make 8. m_health gets this running total with the frame rate
// and returns a number when a warning is due. The warning is only logged; the recording is not
// interrupted.
void ScreenRecordingManager::checkLostFrames() {
    if (!m_stream)
        return;
    const RecordingSession::VideoWriteStats stats = m_session.videoWriteStats();
    const int64_t lost =
        m_stream->skippedDeadlines() + stats.videoFramesDroppedBackpressure + stats.videoFramesFailedAppend;
    const std::optional<int64_t> recent = m_health.lostFramesWarning(lost, m_fps);
    if (!recent)
        return;
    logWarning(kRecorderLog, QStringLiteral("Recording is losing frames"),
               LogContext{{QStringLiteral("lostFrames"), QString::number(*recent)},
                          {QStringLiteral("missedFrames"), QString::number(m_stream->skippedDeadlines())},
                          {QStringLiteral("droppedBackpressure"),
                           QString::number(stats.videoFramesDroppedBackpressure)},
                          {QStringLiteral("configuredFPS"), QString::number(m_fps)},
                          {QStringLiteral("elapsedSeconds"), QString::number(m_elapsedSeconds)}});
}

// The single way by which a problem reaches the owner. The state is tested before the claim, so a
// late report that arrives after the stop does not use the claim up. The claim in turn keeps the
// writer's callback and the timer's check from both reporting one failure.
void ScreenRecordingManager::reportInterruption(RecordingInterruption interruption, const QString& reason) {
    if (m_state != RecordingState::recording && m_state != RecordingState::paused)
        return;
    if (!m_health.claimInterruption())
        return;
    logWarning(kRecorderLog, QStringLiteral("Recording interrupted"),
               LogContext{{QStringLiteral("reason"), reason},
                          {QStringLiteral("interruption"), RecordingInterruptions::name(interruption)},
                          {QStringLiteral("elapsedSeconds"), QString::number(m_elapsedSeconds)}});
    // The recorder does not stop itself here: what follows is up to the owner's callback. It is
    // called last, so the callback may stop or cancel the recording without disturbing any work
    // left in this method.
    if (onInterruption)
        onInterruption(interruption);
}
