/*
 * Takes a recording session from the chosen area to a running recorder. showToolbar opens the
 * region overlays and the panel, startRecording settles the directory and options, and the
 * runStart coroutine goes through countdown, preparation and start. Control returns to the event
 * loop while runStart waits, so the coordinator may be deleted or the start replaced meanwhile; a
 * guarded pointer and the number in m_startAttempt tell it whether to go on. Start failures meet
 * in handleStartFailure, which ends the attempt and either restores the panel or retries without
 * the microphone. Once recording runs, the overlays, the length limit and the interruption handler
 * are attached.
 */
#include "RecordingCoordinator.h"

#include "Features/Recording/Camera/RecordingCameraDeviceProvider.h"
#include "Features/Recording/Components/RecordingRegionOverlayWindow.h"
#include "Features/Recording/Components/RecordingScreens.h"
#include "Features/Recording/Components/RecordingToolbarWindow.h"
#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Features/Recording/Models/RecordingLimits.h"
#include "Features/Recording/Models/RecordingToolbarPreferences.h"
#include "Features/Recording/Models/RecordingToolbarState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/Keyboard/KeyEventMonitor.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Platform/Media/MediaProperties.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "RecordingLastArea.h"
#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/CaptureOverlayShortcut.h"
#include "Services/Capture/CaptureSettings.h"
#include "Services/Capture/Recording/RecordingInterruptions.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Shared/Localization/Texts/Camera.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/Microphone.h"
#include "Shared/Localization/Texts/PreferencesCapture.h"
#include "Shared/Localization/Texts/QuorRecord.h"
#include "Shared/Localization/Texts/Recording.h"
#include "Shared/Localization/Texts/RecordingToolbar.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace P = RecordingToolbarPreferences;

namespace {

constexpr auto category = DiagnosticLogCategory::recording;

// Opens, has a video track and a finite positive length.
QCoro::Task<bool> mediaIsPlayable(QUrl url) {
    const QString path = url.toLocalFile();
    // Reads the file on a worker thread so that the interface is not held up. The path is captured
    // by value, because the lambda runs apart from this frame.
    auto reading = QtConcurrent::run([path] { return MediaProperties::read(path); });
    const std::optional<MediaProperties> properties = co_await reading;
    co_return properties && properties->videoSize && properties->durationSeconds;
}

} // namespace

RecordingCoordinator::RecordingCoordinator(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {
    // A check supplied by the caller is kept; the default fills only an empty slot.
    if (!m_deps.isPlayableRecording)
        m_deps.isPlayableRecording = mediaIsPlayable;
    // From here on m_deps.defaults is not null, and the methods below dereference it without a
    // test.
    if (!m_deps.defaults)
        m_deps.defaults = &UserDefaults::standard();
    connect(m_deps.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == RecordingSettings::dimNonSelectedArea.name())
            dimPreferenceDidChange();
    });
    // These callbacks capture this without a guard, so the overlays object that holds them must
    // not be used beyond the coordinator's life. It is owned through m_recordedOverlays.
    RecordingCoordinatorOverlays::Dependencies overlays;
    overlays.input = m_deps.desktopInput;
    overlays.defaults = m_deps.defaults;
    overlays.isPasswordPromptFocused = m_deps.isPasswordPromptFocused;
    overlays.cameras = m_deps.cameraSystem;
    overlays.addExceptedWindow = [this](quint32 id) { m_deps.recorder->addExceptedWindow(id); };
    overlays.pointerLocation = [] { return RecordingScreens::space().fromRoot(QPointF(QCursor::pos())); };
    // A function and not a stored value, so the coordinate space and the compositing state are
    // read afresh at each call. Without a hasCompositingManager callback, compositing is assumed.
    overlays.environment = [this] {
        RecordedOverlayWindow::Environment env;
        env.space = RecordingScreens::space();
        env.composited = m_deps.hasCompositingManager ? m_deps.hasCompositingManager() : true;
        return env;
    };
    overlays.raiseControls = [this] {
        if (m_toolbar && m_toolbar->isVisible())
            m_toolbar->raise();
    };
    m_recordedOverlays = std::make_unique<RecordingCoordinatorOverlays>(std::move(overlays));
}

RecordingCoordinator::~RecordingCoordinator() {
    removeEscapeMonitors();
    closePreRecordUI();
    // runStart keeps a plain pointer to this window, and after a wait it tests its guard on the
    // coordinator before using that pointer.
    if (m_countdown)
        delete m_countdown.data();
}

// The flag changes before the signal goes out, so a slot that asks sees the new value, and setting
// the same value again emits nothing.
void RecordingCoordinator::setActive(bool active) {
    if (m_isActive == active)
        return;
    m_isActive = active;
    Q_EMIT activeChanged(active);
}

// An empty text means that no shortcut can be named; the callers choose their message by it.
QString RecordingCoordinator::stopShortcutText() const {
    return m_deps.stopShortcutText ? m_deps.stopShortcutText() : QString();
}

void RecordingCoordinator::toast(const QString& message, AppToastStyle style, double seconds) {
    if (m_deps.showToast)
        m_deps.showToast(message, style, seconds);
}

void RecordingCoordinator::play(const QString& name) {
    if (m_deps.playSound)
        m_deps.playSound(name);
}

// The state is asked of the recorder each time and not copied here. The recorder is a required
// dependency: unlike the optional callbacks, it is dereferenced without a test.
RecordingState RecordingCoordinator::recorderState() const {
    return m_deps.recorder->state();
}

int RecordingCoordinator::elapsedSeconds() const {
    return m_deps.recorder->elapsedSeconds();
}

void RecordingCoordinator::togglePause() {
    m_deps.recorder->togglePause();
}

void RecordingCoordinator::addRuntimeExcludedWindow(quint32 windowID) {
    m_deps.recorder->addRuntimeExcludedWindow(windowID);
}

void RecordingCoordinator::removeRuntimeExcludedWindow(quint32 windowID) {
    m_deps.recorder->removeRuntimeExcludedWindow(windowID);
}

// ---- Session entry ----

void RecordingCoordinator::showToolbar(QRectF rect, RecordingCaptureMode captureMode,
                                       std::optional<WindowCaptureTarget> windowTarget,
                                       std::function<void()> onSessionEnded) {
    // A refused request gets its own end callback at once, so its caller is not left waiting. The
    // running session's callback is untouched.
    if (m_isActive) {
        logDebug(category, QStringLiteral("Recording toolbar request ignored: coordinator active"));
        if (onSessionEnded)
            onSessionEnded();
        return;
    }
    // Set before anything is shown, so a second request arriving while the panel is being built is
    // refused.
    setActive(true);
    ++m_sessionCounter;
    closeResult();
    m_onSessionEnded = std::move(onSessionEnded);
    presentToolbar(rect, captureMode, std::move(windowTarget));
}

void RecordingCoordinator::presentToolbar(const QRectF& rect, RecordingCaptureMode mode,
                                          std::optional<WindowCaptureTarget> target) {
    logInfo(category, QStringLiteral("Recording panel shown"),
            LogContext{{QStringLiteral("mode"), modeText(mode)},
                       {QStringLiteral("rect"), LogText::size(rect)},
                       {QStringLiteral("origin"),
                        QStringLiteral("%1,%2").arg(qint64(rect.x())).arg(qint64(rect.y()))},
                       {QStringLiteral("windowTarget"), LogText::flag(target.has_value())}});
    // startRecording refuses to run without this rectangle, and runStart later looks at
    // m_windowTarget to choose between window and area.
    m_selectedRect = rect;
    m_windowTarget = std::move(target);
    saveLastAreaRect(rect);
    // The overlays first: without a compositing manager they take a still of the monitor, which
    // must not hold the panel.
    showRegionOverlay(rect, mode != RecordingCaptureMode::application);

    RecordingToolbarWindow::Environment env;
    env.defaults = m_deps.defaults;
    env.scheme = m_deps.colorScheme ? m_deps.colorScheme() : ColorScheme::light;
    env.composited = m_deps.hasCompositingManager ? m_deps.hasCompositingManager() : true;
    env.microphones = m_deps.microphones;
    env.cameras = m_deps.cameras;
    // Captures only the camera system's pointer, not the coordinator; null falls back to the
    // shared system.
    env.cameraAccessGranted = [cameras = m_deps.cameraSystem] {
        return RecordingCameraDeviceProvider::requestAccessIfNeeded(cameras ? *cameras
                                                                            : CameraSystem::shared());
    };
    // Nothing here opens the system's settings: the alert only says what is missing.
    env.showCameraAccessAlert = [this] {
        if (m_deps.showAlert)
            m_deps.showAlert({L10n::Camera::accessRequiredTitle(),
                              L10n::Camera::preferencesMessage(),
                              {L10n::Common::cancel()}},
                             [](int) {});
    };
    auto* toolbar = new RecordingToolbarWindow(rect, std::move(env));
    toolbar->state().setCaptureMode(mode);
    // The toolbar's callbacks go through this guard, so one that arrives after the coordinator is
    // gone does nothing.
    QPointer<RecordingCoordinator> self(this);
    toolbar->onRecord = [self] {
        if (self)
            self->startRecording(QStringLiteral("panel"));
    };
    toolbar->onStop = [self] {
        if (self)
            self->stopRecording();
    };
    // With the bar hidden, the status item takes over as the stop control each time this runs,
    // while the message is shown only once.
    toolbar->onBarHiddenForLackOfRoom = [self] {
        if (!self)
            return;
        if (self->m_deps.setStatusItemIsStopControl)
            self->m_deps.setStatusItemIsStopControl(true);
        // The flag is shared with onBarKeptWithoutRoom, so whichever of the two comes first uses
        // up the single message.
        if (!self->m_didToastHiddenBar) {
            self->m_didToastHiddenBar = true;
            const QString keys = self->stopShortcutText();
            self->toast(keys.isEmpty() ? L10n::PreferencesCapture::hoverBarVisibleDescription()
                                       : L10n::RecordingToolbar::stopWithTrayOrShortcut(keys),
                        AppToastStyle::info, 4.0);
        }
    };
    // Without a hasTrayIcon callback this answers false, as if a tray were there, and the bar may
    // be hidden.
    toolbar->keepsBarWithoutRoom = [self] {
        return self && self->m_deps.hasTrayIcon && !self->m_deps.hasTrayIcon();
    };
    // The plain toolbar pointer is held by the toolbar's own callback, so it is called only while
    // the toolbar exists.
    toolbar->onBarKeptWithoutRoom = [self, toolbar] {
        if (!self)
            return;
        // It is in the picture anyway: recorded as it shows, not composed out of every frame.
        if (self->m_deps.recorder)
            self->m_deps.recorder->addExceptedWindow(quint32(toolbar->winId()));
        if (std::exchange(self->m_didToastHiddenBar, true))
            return;
        if (const QString keys = self->stopShortcutText(); !keys.isEmpty())
            self->toast(L10n::RecordingToolbar::stopWithBarOrShortcut(keys), AppToastStyle::info, 4.0);
    };
    m_toolbar = toolbar;
    setupEscapeMonitors();
}

void RecordingCoordinator::showRegionOverlay(const QRectF& rect, bool interactionEnabled) {
    const auto screens = RecordingScreens::current();
    if (screens.empty())
        return;
    const bool composited = m_deps.hasCompositingManager ? m_deps.hasCompositingManager() : true;
    const ScreenSpace space = RecordingScreens::space();
    // Each screen gets an overlay of its own, and all receive the same full rectangle, so a
    // selection across displays is known to each. The desktop frame is passed as a function so
    // that it follows a change of screens.
    for (const RecordingScreen& s : screens) {
        auto* overlay = new RecordingRegionOverlayWindow(
            {s.rootGeometry, s.frame, s.rootPixels}, rect, space,
            [] { return RecordingScreens::desktopFrame(RecordingScreens::current()); }, composited);
        overlay->setAccentColor(QuorScreenshotTheme::recordAccentNS);
        overlay->interactionDelegate = this;
        overlay->setInteractionEnabled(interactionEnabled);
        overlay->orderFrontRegardless();
        m_overlays.push_back(overlay);
    }
}

// The first value says whether the whole application is left out of the picture. If it is, no
// window list is needed. If own windows are to be recorded, only the overlays and the toolbar are
// listed: two overlays and a toolbar give false and three ids.
std::pair<bool, std::vector<quint32>> RecordingCoordinator::recordingCaptureExclusionConfiguration() const {
    if (!RecordingSettings::includeOwnApp.read(*m_deps.defaults))
        return {true, {}};
    std::vector<quint32> ids;
    for (const auto& overlay : m_overlays)
        if (overlay)
            ids.push_back(overlay->windowNumber());
    if (m_toolbar)
        ids.push_back(quint32(m_toolbar->winId()));
    return {false, ids};
}

// Takes a snapshot for one start, so later changes in the panel do not alter a start under way.
// Format, quality and frame rate come from the preferences, the rest from the panel's state.
RecordingCoordinator::StartOptions RecordingCoordinator::startOptions(const RecordingToolbarState& state,
                                                                      const UserDefaults& defaults) {
    StartOptions o;
    o.outputMode = state.outputMode();
    o.videoFormat = P::selectedFormat(defaults);
    o.quality = P::selectedQuality(defaults);
    o.fps = P::fps(defaults);
    o.captureSystemAudio = state.recordsSystemAudio();
    o.captureMicrophone = state.recordsMicrophone();
    o.microphoneDeviceID = state.microphoneDeviceID();
    o.captureCamera = state.captureCamera();
    o.cameraDeviceID = state.cameraDeviceID();
    o.showCursor = state.showCursor();
    o.highlightClicks = state.highlightClicks();
    o.highlightCursor = state.highlightCursor();
    o.showKeystrokes = state.showKeystrokes();
    return o;
}

bool RecordingCoordinator::beginRecordingStartAttempt(const QString& source) {
    // Both tests are needed: the recorder can still be idle while the countdown runs, and only the
    // flag shows that a start is already under way.
    if (!m_isStartingRecording && m_deps.recorder->state() == RecordingState::idle) {
        m_isStartingRecording = true;
        // A new number makes any older runStart that is still waiting give up when it resumes.
        // Each successful begin must be matched by finishRecordingStartAttempt, or later starts
        // stay blocked.
        ++m_startAttempt;
        if (m_toolbar)
            m_toolbar->state().setPreparingToRecord(true);
        return true;
    }
    logDebug(category, QStringLiteral("Recording start blocked: recorder busy"),
             LogContext{{QStringLiteral("source"), source},
                        {QStringLiteral("state"), recordingStateName(recorderState())}});
    return false;
}

void RecordingCoordinator::finishRecordingStartAttempt() {
    m_isStartingRecording = false;
    if (m_toolbar)
        m_toolbar->state().setPreparingToRecord(false);
}

void RecordingCoordinator::startRecording(const QString& source) {
    if (!m_selectedRect || !m_toolbar) {
        logWarning(category, QStringLiteral("Start recording ignored: missing selection or toolbar"));
        return;
    }
    if (!beginRecordingStartAttempt(source))
        return;
    // Without a callback there is no directory, which is handled as a refusal.
    const std::optional<QUrl> saveDirectory =
        m_deps.ensureExportDirectory
            ? m_deps.ensureExportDirectory(L10n::Recording::chooseSaveLocationMessage())
            : std::nullopt;
    if (!saveDirectory) {
        logWarning(category, QStringLiteral("Recording start blocked: no save directory access"));
        // Ends the attempt before the alert, so the user can press record again from the panel,
        // which is still shown.
        finishRecordingStartAttempt();
        if (m_deps.showAlert)
            m_deps.showAlert({L10n::Recording::saveLocationAccessRequiredTitle(),
                              L10n::Recording::saveLocationAccessRequiredMessage(),
                              {L10n::Common::ok()}},
                             [](int) {});
        return;
    }
    const StartOptions options = startOptions(m_toolbar->state(), *m_deps.defaults);
    m_outputMode = options.outputMode;
    // Clears a cancel left from an earlier attempt; runStart reads this flag at several points.
    m_isStartCancelled = false;
    logInfo(category, QStringLiteral("Start recording"),
            LogContext{{QStringLiteral("source"), source},
                       {QStringLiteral("outputMode"), RecordingOutputModes::rawValue(options.outputMode)},
                       {QStringLiteral("format"), VideoFormats::rawValue(options.videoFormat)},
                       {QStringLiteral("quality"), VideoQualities::rawValue(options.quality)},
                       {QStringLiteral("fps"), QString::number(options.fps)},
                       {QStringLiteral("systemAudio"), LogText::flag(options.captureSystemAudio)},
                       {QStringLiteral("microphone"), LogText::flag(options.captureMicrophone)},
                       {QStringLiteral("microphoneDevice"), options.microphoneDeviceID},
                       {QStringLiteral("camera"), LogText::flag(options.captureCamera)},
                       {QStringLiteral("showCursor"), LogText::flag(options.showCursor)},
                       {QStringLiteral("rect"), LogText::size(*m_selectedRect)}});
    // Only hidden, not destroyed: the same window comes back with the recording bar, and its state
    // is needed for a retry.
    m_toolbar->orderOut();
    // The rectangle is passed on as a copy below, so the frame on screen must no longer be changed
    // by the user.
    for (const auto& overlay : m_overlays)
        if (overlay)
            overlay->setInteractionEnabled(false);
    setupEscapeMonitors();
    // The task starts running at once and goes on after this handle is dropped; nothing here waits
    // for its result.
    [[maybe_unused]] auto task = runStart(*m_selectedRect, options, *saveDirectory);
}

std::expected<void, RecordingError> RecordingCoordinator::prepareRecorder(const QRectF& rect,
                                                                          const StartOptions& options,
                                                                          const QUrl& saveDirectory,
                                                                          const CaptureContext& context) {
    // The window ids are collected now, so the overlays and the toolbar must already exist at this
    // point.
    const auto [excludeOwnApplication, excludedWindowIDs] = recordingCaptureExclusionConfiguration();
    RecordingPrepareRequest r;
    // With a temp capture manager the recording is processed in one directory and meant for
    // another, and a plan that cannot be made becomes a setupFailed error. Without one, only the
    // save directory is set.
    if (m_deps.tempCaptures) {
        const auto plan = m_deps.tempCaptures->makeRecordingSavePlan(saveDirectory);
        if (!plan)
            return std::unexpected(RecordingError{RecordingError::Kind::setupFailed, plan.error()});
        r.saveDirectory = plan->finalDirectory;
        r.processingDirectory = plan->processingDirectory;
    } else {
        r.saveDirectory = saveDirectory;
    }
    r.rect = rect;
    // For a window recording the target's id and frame go along with the rectangle; otherwise the
    // field stays empty.
    if (m_windowTarget)
        r.windowTarget = RecordingWindowTarget{m_windowTarget->windowID, m_windowTarget->frame};
    r.format = options.videoFormat;
    r.quality = options.quality;
    r.fps = options.fps;
    r.captureSystemAudio = options.captureSystemAudio;
    r.captureMicrophone = options.captureMicrophone;
    r.microphoneDeviceID = options.microphoneDeviceID;
    r.showCursor = options.showCursor;
    r.excludeDesktopIcons = CaptureSettings::hideDesktopIcons.read(*m_deps.defaults);
    r.excludeDesktopWidgets = CaptureSettings::hideDesktopWidgets.read(*m_deps.defaults);
    r.excludeOwnApplication = excludeOwnApplication;
    r.excludedWindowIDs = excludedWindowIDs;
    r.context = context;
    return m_deps.recorder->prepareRecording(r);
}

// The arguments are taken by value because the coroutine goes on after startRecording has
// returned, when references to its locals would dangle.
QCoro::Task<void> RecordingCoordinator::runStart(QRectF rect, StartOptions options, QUrl saveDirectory) {
    QPointer<RecordingCoordinator> self(this);
    // This start's own number, compared with the member after each wait that the coroutine
    // continues from.
    const quint64 attempt = m_startAttempt;
    const bool composited = m_deps.hasCompositingManager ? m_deps.hasCompositingManager() : true;
    const QPointF center = RecordingScreens::space().toRoot(rect.center());
    auto* countdown = new RecordingCountdownWindow(center, composited, m_deps.countdownSleep);
    // The member can be cleared or replaced elsewhere; the local pointer lets the code below tell
    // whether the shown countdown is still this start's.
    m_countdown = countdown;
    // The count runs while the recorder prepares: it is on screen before the preparation starts.
    auto counting = countdown->run(3);

    CaptureContext context;
    if (m_windowTarget) {
        context = CaptureContext::fromPID(nullptr, m_windowTarget->ownerPID, m_windowTarget->title);
    } else if (m_deps.backend) {
        // Copied to a local so that the worker thread does not reach into the coordinator, which
        // may be deleted meanwhile.
        ScreenCaptureBackend* backend = m_deps.backend;
        auto reading = QtConcurrent::run([backend] { return CaptureContext::fromFrontmostApp(*backend); });
        context = co_await reading;
    }
    // The session may have ended (deleted, cleaned up) while the context was read.
    if (!self || m_startAttempt != attempt)
        co_return;
    // Begins as cancelled, so a preparation that is skipped below counts as not prepared.
    std::expected<void, RecordingError> prepared =
        std::unexpected(RecordingError{RecordingError::Kind::cancelled, {}});
    // A cancel can be recorded in the flag or in the countdown window, and either one skips the
    // preparation.
    if (!m_isStartCancelled && !countdown->isCancelled())
        prepared = prepareRecorder(rect, options, saveDirectory, context);

    // The count is awaited even if the preparation failed, so its error is shown only once the
    // countdown has ended.
    const bool ranOut = co_await counting;
    if (!self)
        co_return;
    // This start has been replaced. The recorder is released only if this coroutine prepared it,
    // since otherwise it may be in use by another start.
    if (m_startAttempt != attempt) {
        if (prepared)
            m_deps.recorder->cancelRecording();
        co_return;
    }
    if (m_countdown == countdown) {
        // Gone from the screen before the first frame is taken.
        countdown->hide();
        // hide() alone is a request to the window system; waiting here keeps the countdown out of
        // the first frames.
        WindowSystem::waitUntilUnmapped({countdown});
        m_countdown = nullptr;
        countdown->deleteLater();
    }
    // Tested before the preparation's result: a skipped preparation holds a cancelled error, which
    // would otherwise reach the user as an alert.
    if (!ranOut || m_isStartCancelled) {
        logInfo(category, QStringLiteral("Recording start cancelled during countdown"));
        m_deps.recorder->cancelRecording();
        finishRecordingStartAttempt();
        cleanup();
        co_return;
    }
    if (!prepared) {
        auto failing = handleStartFailure(prepared.error());
        co_await failing;
        co_return;
    }
    // The recorder takes one display's part of an area across displays: the frame marks that.
    if (const QRectF recorded = m_deps.recorder->recordingRect();
        !m_windowTarget && !recorded.isEmpty() && recorded != rect) {
        rect = recorded;
        updateOverlayHighlightsOnly(recorded);
    }
    // The bubble is registered before the recorder starts, so its first frame shows it.
    if (auto camera =
            m_recordedOverlays->setupCameraOverlay(rect, options.captureCamera, options.cameraDeviceID);
        !camera) {
        auto failing = handleStartFailure(camera.error());
        co_await failing;
        co_return;
    }
    // A cancel that arrives after the count is still a cancel.
    const auto abandonIfCancelled = [this] {
        if (!m_isStartCancelled)
            return false;
        logInfo(category, QStringLiteral("Recording start cancelled during countdown"));
        m_deps.recorder->cancelRecording();
        finishRecordingStartAttempt();
        cleanup();
        return true;
    };
    // Checked on both sides of startRecording, so a cancel noted during the camera setup or during
    // the start itself still ends the session before the bar is shown.
    if (abandonIfCancelled())
        co_return;
    const auto started = m_deps.recorder->startRecording();
    if (!started) {
        auto failing = handleStartFailure(started.error());
        co_await failing;
        co_return;
    }
    if (abandonIfCancelled())
        co_return;
    didStartRecording(rect, options);
}

void RecordingCoordinator::didStartRecording(const QRectF& rect, const StartOptions& options) {
    // The start is complete, so the attempt ends here, and from now on the recorder's own state
    // blocks another start.
    finishRecordingStartAttempt();
    removeEscapeMonitors();
    const bool dim = P::dimNonSelectedArea(*m_deps.defaults);
    // The overlays stay up to mark the recorded area, but no longer take input, and dim the rest
    // only if the preference says so.
    for (const auto& overlay : m_overlays) {
        if (!overlay)
            continue;
        overlay->setInteractionEnabled(false);
        overlay->setDimEnabled(dim);
    }
    if (m_toolbar) {
        // Reuses the panel's window for the bar. It can stay hidden afterwards, by preference or
        // for lack of room, so the log entry below depends on isVisible().
        m_toolbar->showRecordingBar(m_deps.recorder, P::hoverBarVisible(*m_deps.defaults));
        // Where the bar went, its shadow margin included: what the window system is asked to show.
        if (m_toolbar->isVisible()) {
            const QRect frame = m_toolbar->geometry();
            logInfo(category, QStringLiteral("Recording bar shown"),
                    LogContext{{QStringLiteral("frame"), QStringLiteral("%1,%2,%3x%4")
                                                             .arg(frame.x())
                                                             .arg(frame.y())
                                                             .arg(frame.width())
                                                             .arg(frame.height())}});
        }
    }
    // After the recorder started; none of them can fail the recording.
    m_recordedOverlays->setupAnnotationOverlay(rect, m_toolbar);
    m_recordedOverlays->setupMouseEffects(rect, options.highlightClicks, options.highlightCursor);
    if (options.showKeystrokes)
        m_recordedOverlays->setupKeystrokeOverlay(rect);
    // The limit depends on the output mode and is fixed for this recording.
    const int limit = RecordingLimits::maxSeconds(options.outputMode);
    QPointer<RecordingCoordinator> self(this);
    // With a limit of 60, the value 59 is ignored and 60 stops the recording; 61 would find the
    // connection already gone. The connection is kept in a member so that the handler can cut it
    // before stopping.
    m_limitConnection = connect(
        m_deps.recorder, &ScreenRecordingManager::elapsedSecondsChanged, this, [self, limit](int seconds) {
            if (!self || seconds < limit)
                return;
            // Only the first value at the limit counts.
            QObject::disconnect(self->m_limitConnection);
            logInfo(category, QStringLiteral("Recording reached its length limit"),
                    LogContext{{QStringLiteral("limitSeconds"), QString::number(limit)}});
            self->stopRecording();
        });
    // There is one handler slot on the recorder and each start assigns it anew. The guard covers a
    // recorder that outlives the coordinator.
    m_deps.recorder->onInterruption = [self](RecordingInterruption interruption) {
        if (self)
            self->handleInterruption(interruption);
    };
}

// The error is taken by value, as a coroutine must not depend on the caller's copy.
QCoro::Task<void> RecordingCoordinator::handleStartFailure(RecordingError error) {
    DiagnosticLogger::shared().logError(
        category,
        DiagnosticError(QStringLiteral("RecordingError"), qint64(error.kind), error.localizedDescription()),
        QStringLiteral("Recording setup failed"));
    // Done before any alert: a retry from the answer goes through beginRecordingStartAttempt,
    // which refuses while the flag is set.
    finishRecordingStartAttempt();
    // This start's bubble goes in every case, and the camera with it.
    m_recordedOverlays->cleanupCameraOverlay();
    // cancelRecording is left out on this path, because it would act on the recording that already
    // holds the recorder.
    if (error.kind == RecordingError::Kind::alreadyActive) {
        // The recorder belongs to another recording; the panel comes back so the session can end.
        restorePreRecordUI();
        co_return;
    }
    // Releases what the failed start had prepared, so the recorder can be idle again when a retry
    // asks for it.
    m_deps.recorder->cancelRecording();
    // True comes only from the microphone alert's first button; every other answer restores the
    // panel. The alert may be answered long after this coroutine ends, hence the guarded pointer.
    showErrorAlert(error, [self = QPointer<RecordingCoordinator>(this)](bool retry) {
        if (!self)
            return;
        if (retry)
            self->startRecordingWithoutMicrophone();
        else
            self->restorePreRecordUI();
    });
}

// Each path hands over an answer: false at once if no alert can be shown, otherwise when the alert
// is answered. The callback is copied into the alert's handler, since the reference may be gone by
// then.
void RecordingCoordinator::showErrorAlert(const RecordingError& error,
                                          const std::function<void(bool)>& answered) {
    logErrorMessage(category, QStringLiteral("Error alert shown"),
                    LogContext{{QStringLiteral("error"), error.localizedDescription()}});
    if (!m_deps.showAlert) {
        answered(false);
        return;
    }
    // The answer is the button's index: 0 continues without the microphone, and anything else
    // counts as a cancel.
    if (error.kind == RecordingError::Kind::microphonePermissionDenied) {
        m_deps.showAlert({L10n::Microphone::accessRequiredTitle(),
                          L10n::Microphone::recordingMessage(),
                          {L10n::Microphone::continueWithoutMic(), L10n::Common::cancel()}},
                         [answered](int answer) { answered(answer == 0); });
        return;
    }
    if (error.kind == RecordingError::Kind::cameraPermissionDenied) {
        m_deps.showAlert(
            {L10n::Camera::accessRequiredTitle(), L10n::Camera::recordingMessage(), {L10n::Common::cancel()}},
            [answered](int) { answered(false); });
        return;
    }
    m_deps.showAlert({L10n::QuorRecord::unableToRecord(), error.localizedDescription(), {L10n::Common::ok()}},
                     [answered](int) { answered(false); });
}

// Runs the whole start again, including the directory check and a new countdown. The panel's state
// has to change first, because startRecording takes its options from there.
void RecordingCoordinator::startRecordingWithoutMicrophone() {
    if (!m_toolbar)
        return;
    logInfo(category, QStringLiteral("Retrying recording without microphone"));
    m_toolbar->state().setCaptureMicrophone(false);
    startRecording(QStringLiteral("microphone-retry"));
}

// Used for the log; every mode other than application is written as area.
QString RecordingCoordinator::modeText(RecordingCaptureMode mode) {
    return mode == RecordingCaptureMode::application ? QStringLiteral("application") : QStringLiteral("area");
}

// ---- Remembered area ----

void RecordingCoordinator::saveLastAreaRect(const QRectF& rect) {
    RecordingLastArea::save(*m_deps.defaults, rect);
}

// The screens are read at each call, so the remembered area is loaded against the displays present
// now. Callers must allow for an empty result.
std::optional<QRectF> RecordingCoordinator::loadLastAreaRect() const {
    return RecordingLastArea::load(*m_deps.defaults, RecordingScreens::current());
}
