/*
 * Puts up and takes down the overlays that go with a recording: the camera bubble, the drawing
 * layer with its popover, the mouse effects and the keystroke badges. Each setup builds its
 * window, reports the window's ID through addExceptedWindow and, for mouse and keys, starts a
 * service whose callbacks feed the window. The callbacks reach windows through weak pointers, so a
 * late event does nothing. Windows passed to show() put the recording controls back on top when
 * they appear. Each cleanup copes with having nothing to close, so teardown() may run at any time
 * and runs again from the destructor.
 */
#include "RecordingCoordinatorOverlays.h"

#include "Features/Recording/Camera/RecordingCameraDeviceProvider.h"
#include "Features/Recording/Components/RecordingToolbarWindow.h"
#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Features/Recording/Overlays/KeystrokeMonitorService.h"
#include "Features/Recording/Overlays/KeystrokeOverlayWindow.h"
#include "Features/Recording/Overlays/MouseClickHighlightService.h"
#include "Features/Recording/Overlays/MouseClickHighlightWindow.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Shared/Localization/Texts/Camera.h"

namespace {

constexpr auto overlaysLog = DiagnosticLogCategory::recording;

// Hides at once but leaves the deletion to the event loop, so a window can be closed from within
// one of its own handlers. Null is accepted, which lets the cleanups pass pointers whose window is
// already gone.
void closeWindow(QWidget* window) {
    if (!window)
        return;
    window->hide();
    window->deleteLater();
}

} // namespace

RecordingCoordinatorOverlays::RecordingCoordinatorOverlays(Dependencies deps) : m_deps(std::move(deps)) {}

RecordingCoordinatorOverlays::~RecordingCoordinatorOverlays() {
    teardown();
}

// Asked anew for each overlay rather than stored, so a window gets the values current at its
// setup; without a provider it gets the defaults.
RecordedOverlayWindow::Environment RecordingCoordinatorOverlays::environment() const {
    return m_deps.environment ? m_deps.environment() : RecordedOverlayWindow::Environment{};
}

// Connects before ordering the window front, so that its first appearance is covered too. The
// popover is raised after the other controls and so ends up above them; while the drawing layer
// itself is first shown there is no popover yet, hence the null check.
void RecordingCoordinatorOverlays::show(RecordedOverlayWindow* window) {
    // Each overlay maps itself whenever it starts drawing: our controls go back above it then.
    QObject::connect(window, &RecordedOverlayWindow::presented, window, [this] {
        if (m_deps.raiseControls)
            m_deps.raiseControls();
        if (m_annotationToolbar && m_annotationToolbar->isVisible())
            m_annotationToolbar->raise();
    });
    window->orderFrontRegardless();
}

// Returns an error only when a wanted camera can't be shown; switching the camera off counts as
// success. While a camera window is open, a further call keeps it and ignores rect and deviceID:
// to change either, clean up first.
std::expected<void, RecordingError>
RecordingCoordinatorOverlays::setupCameraOverlay(const QRectF& rect, bool enabled, const QString& deviceID) {
    if (!enabled) {
        cleanupCameraOverlay();
        return {};
    }
    CameraSystem& cameras = m_deps.cameras ? *m_deps.cameras : CameraSystem::shared();
    if (!RecordingCameraDeviceProvider::requestAccessIfNeeded(cameras))
        return std::unexpected(RecordingError{RecordingError::Kind::cameraPermissionDenied, {}});
    if (!m_cameraWindow) {
        const RecordedOverlayWindow::Environment env = environment();
        auto window =
            RecordingCameraOverlayWindow::create(cameras, rect, deviceID, {env.space, env.composited});
        if (!window) {
            // The error is a variant of two types. The logged code is the enum value of whichever
            // one it holds, so the same number can mean different things; the description beside
            // it tells them apart.
            const auto* camera = std::get_if<CameraError>(&window.error());
            DiagnosticLogger::shared().logError(
                overlaysLog,
                DiagnosticError(QStringLiteral("RecordingCameraOverlayError"),
                                camera ? qint64(camera->kind)
                                       : qint64(std::get<RecordingCameraOverlayError>(window.error())),
                                describe(window.error())),
                QStringLiteral("Camera overlay setup failed"));
            // A node that refuses this user is the missing permission, and gets its alert.
            if (camera && camera->kind == CameraError::Kind::accessDenied)
                return std::unexpected(RecordingError{RecordingError::Kind::cameraPermissionDenied, {}});
            // Every other failure, such as one from the overlay itself, becomes a general setup
            // error with the text that the camera is unavailable.
            return std::unexpected(
                RecordingError{RecordingError::Kind::setupFailed, L10n::Camera::unavailable()});
        }
        m_cameraWindow = std::move(*window);
        m_cameraWindow->startPreview();
        // The camera window doesn't go through show(), so the controls are raised by hand here.
        if (m_deps.raiseControls)
            m_deps.raiseControls();
    }
    // Outside the creation block on purpose: a call that finds the window already open reports its
    // ID again.
    if (m_deps.addExceptedWindow)
        m_deps.addExceptedWindow(m_cameraWindow->overlayWindowID());
    return {};
}

void RecordingCoordinatorOverlays::cleanupCameraOverlay() {
    if (!m_cameraWindow)
        return;
    m_cameraWindow->closeOverlay();
    m_cameraWindow.reset();
}

// Ties three things together: the toolbar's annotation state, the window that draws it and the
// popover that edits it. Needs a toolbar, since the state and the popover's anchor both come from
// it.
void RecordingCoordinatorOverlays::setupAnnotationOverlay(const QRectF& rect,
                                                          RecordingToolbarWindow* toolbar) {
    if (!toolbar) {
        logWarning(overlaysLog, QStringLiteral("Annotation overlay setup skipped: toolbar missing"));
        return;
    }
    RecordingAnnotationState* state = &toolbar->annotationState();
    auto* window = new RecordingAnnotationOverlayWindow(rect, *state, environment(), m_deps.input);
    show(window);
    m_annotationWindow = window;
    m_annotationState = state;
    // The logged size drops fractions: a rect of 1280.5 by 720.9 reads 1280x720.
    logInfo(overlaysLog, QStringLiteral("Annotation overlay created"),
            LogContext{{QStringLiteral("windowID"), QString::number(window->overlayWindowID())},
                       {QStringLiteral("rect"),
                        QStringLiteral("%1x%2").arg(qint64(rect.width())).arg(qint64(rect.height()))}});

    // The popover shows itself with the drawing switch and follows the bar's pen button.
    auto* popover =
        new RecordingAnnotationToolbarWindow(*state, {toolbar->colorScheme(), toolbar->isComposited()});
    popover->anchorWindow = toolbar;
    popover->anchorButtonCenterXOffset = toolbar->annotateButtonCenterXOffset();
    popover->recordedRect = rect;
    m_annotationToolbar = popover;
    m_toolbar = toolbar;
    QPointer<RecordingAnnotationToolbarWindow> weak(popover);
    // Both callbacks live in the toolbar and hold the state by bare address, so
    // cleanupAnnotationOverlay() has to clear them. The offset is stored even while drawing is
    // off, so the popover has the right anchor when it next opens; it is repositioned only while
    // drawing is on.
    toolbar->onAnnotateButtonOffsetChanged = [weak, state](double x) {
        if (!weak)
            return;
        weak->anchorButtonCenterXOffset = x;
        if (state->isAnnotationEnabled())
            weak->positionRelativeToAnchor();
    };
    toolbar->onBarMoved = [weak, state] {
        if (weak && state->isAnnotationEnabled())
            weak->positionRelativeToAnchor();
    };
    state->startCleanupTimer();
    if (m_deps.addExceptedWindow)
        m_deps.addExceptedWindow(window->overlayWindowID());
}

void RecordingCoordinatorOverlays::cleanupAnnotationOverlay() {
    if (m_annotationWindow || m_annotationToolbar)
        logDebug(overlaysLog, QStringLiteral("Annotation overlay cleanup"));
    // Drawing is switched off while the popover and the window still exist, since the popover
    // follows that switch. The timer stopped here is the one the setup started.
    if (m_annotationState) {
        m_annotationState->stopCleanupTimer();
        m_annotationState->setAnnotationEnabled(false);
    }
    if (m_toolbar) {
        m_toolbar->onAnnotateButtonOffsetChanged = nullptr;
        m_toolbar->onBarMoved = nullptr;
    }
    m_toolbar = nullptr;
    if (m_annotationToolbar)
        m_annotationToolbar->closePopover();
    closeWindow(m_annotationToolbar);
    m_annotationToolbar = nullptr;
    if (m_annotationWindow)
        m_annotationWindow->closeOverlay();
    closeWindow(m_annotationWindow);
    m_annotationWindow = nullptr;
    m_annotationState = nullptr;
}

// The two effects share one window and one service but are wired separately. With highlightClicks
// false and highlightCursor true, only onMouseMoved is set, and presses, releases and drags go
// unanswered.
void RecordingCoordinatorOverlays::setupMouseEffects(const QRectF& rect, bool highlightClicks,
                                                     bool highlightCursor) {
    if (!highlightClicks && !highlightCursor) {
        logDebug(overlaysLog, QStringLiteral("Mouse effects disabled"));
        return;
    }
    const MouseHighlightConfiguration config =
        m_deps.defaults ? MouseHighlightConfiguration(*m_deps.defaults) : MouseHighlightConfiguration();
    // Read once and used for both window and service, so that the two work in the same coordinate
    // space.
    const RecordedOverlayWindow::Environment env = environment();
    auto* window = new MouseClickHighlightWindow(rect, config, env);
    show(window);
    m_clickWindow = window;

    // The service takes its time from the window's clock, and gets 0.0 once the window is gone.
    auto service = std::make_unique<MouseClickHighlightService>(
        m_deps.input, env.space, [window = QPointer(window)] { return window ? window->now() : 0.0; });
    // Late events after the tear-down find no window.
    QPointer<MouseClickHighlightWindow> weak(window);
    if (highlightClicks) {
        service->onMouseDown = [weak](QPointF p) {
            if (weak)
                weak->showClickEffect(p);
        };
        service->onMouseUp = [weak] {
            if (weak)
                weak->dismissClickEffect();
        };
        service->onMouseDragged = [weak](QPointF p) {
            if (weak)
                weak->moveClickEffect(p);
        };
    }
    if (highlightCursor) {
        // Passes the pointer's present position, if it can be had, because onMouseMoved brings one
        // only after the next movement.
        window->setCursorHighlightEnabled(
            true, m_deps.pointerLocation ? std::optional(m_deps.pointerLocation()) : std::nullopt);
        service->onMouseMoved = [weak](QPointF p) {
            if (weak)
                weak->moveCursorHighlight(p);
        };
    }
    // Started last, when the callbacks are in place, so no early event is lost.
    service->start(rect);
    m_clickService = std::move(service);
    logInfo(overlaysLog, QStringLiteral("Mouse effects overlay started"),
            LogContext{{QStringLiteral("windowID"), QString::number(window->overlayWindowID())},
                       {QStringLiteral("clickEffect"), LogText::flag(highlightClicks)},
                       {QStringLiteral("highlightEffect"), LogText::flag(highlightCursor)}});
    if (m_deps.addExceptedWindow)
        m_deps.addExceptedWindow(window->overlayWindowID());
}

// Has no switch of its own: calling it means the badges are wanted. As with the mouse effects, the
// service starts only after its callback is set.
void RecordingCoordinatorOverlays::setupKeystrokeOverlay(const QRectF& rect) {
    const KeystrokeOverlayConfiguration config =
        m_deps.defaults ? KeystrokeOverlayConfiguration(*m_deps.defaults) : KeystrokeOverlayConfiguration();
    auto* window = new KeystrokeOverlayWindow(rect, config, environment());
    show(window);
    m_keyWindow = window;
    auto service = std::make_unique<KeystrokeMonitorService>(m_deps.input, m_deps.isPasswordPromptFocused);
    QPointer<KeystrokeOverlayWindow> weak(window);
    service->onKeystroke = [weak](const QString& text) {
        // What was typed stays out of the log.
        logDebug(overlaysLog, QStringLiteral("Keystroke badge shown"));
        if (weak)
            weak->showKeystroke(text);
    };
    service->start();
    m_keyService = std::move(service);
    logInfo(overlaysLog, QStringLiteral("Keystroke overlay started"),
            LogContext{{QStringLiteral("windowID"), QString::number(window->overlayWindowID())}});
    if (m_deps.addExceptedWindow)
        m_deps.addExceptedWindow(window->overlayWindowID());
}

// The service is stopped and dropped before its window closes, so the source of events ends first.
// The early return needs both to be absent: if the window has gone by itself, the service is still
// stopped.
void RecordingCoordinatorOverlays::cleanupClickHighlightOverlay() {
    if (!m_clickWindow && !m_clickService)
        return;
    logDebug(overlaysLog, QStringLiteral("Mouse effects overlay cleanup"));
    if (m_clickService)
        m_clickService->stop();
    m_clickService.reset();
    closeWindow(m_clickWindow);
    m_clickWindow = nullptr;
}

void RecordingCoordinatorOverlays::cleanupKeystrokeOverlay() {
    if (!m_keyWindow && !m_keyService)
        return;
    logDebug(overlaysLog, QStringLiteral("Keystroke overlay cleanup"));
    if (m_keyService)
        m_keyService->stop();
    m_keyService.reset();
    closeWindow(m_keyWindow);
    m_keyWindow = nullptr;
}

// The parts don't depend on each other, and those never set up are passed over. After a session
// with keystroke badges alone, only cleanupKeystrokeOverlay() finds something to close.
void RecordingCoordinatorOverlays::teardown() {
    cleanupClickHighlightOverlay();
    cleanupKeystrokeOverlay();
    cleanupAnnotationOverlay();
    cleanupCameraOverlay();
}
