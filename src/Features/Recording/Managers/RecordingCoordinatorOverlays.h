#pragma once

#include "Features/Recording/Camera/RecordingCameraOverlayWindow.h"
#include "Features/Recording/Components/RecordingAnnotationToolbarWindow.h"
#include "Features/Recording/Overlays/KeystrokeOverlayWindow.h"
#include "Features/Recording/Overlays/MouseClickHighlightWindow.h"
#include "Features/Recording/Overlays/RecordingAnnotationOverlayWindow.h"
#include "Services/Capture/Recording/ScreenRecordingManager.h"

#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>

class DesktopInputObserver;
class KeystrokeMonitorService;
class MouseClickHighlightService;
class RecordingAnnotationState;
class RecordingToolbarWindow;
class UserDefaults;

// The windows of a recording that belong in the movie: the webcam bubble, set up before the
// recorder starts, and, once it runs, the drawing surface, click and cursor highlights and
// keystroke badges; all torn down with the session. Each window is excepted from the recorder's
// removal of our own windows right after it is made. The drawing tools' popover comes with the
// surface; it is one of our controls and stays out of the movie. Main thread.
class RecordingCoordinatorOverlays {
public:
    struct Dependencies {
        DesktopInputObserver* input = nullptr;
        UserDefaults* defaults = nullptr;
        std::function<void(quint32 windowID)> addExceptedWindow;
        std::function<bool()> isPasswordPromptFocused;
        // The pointer now, global y-up; the halo starts there.
        std::function<QPointF()> pointerLocation;
        std::function<RecordedOverlayWindow::Environment()> environment;
        // Keeps our controls above the overlays once they are shown.
        std::function<void()> raiseControls;
        CameraSystem* cameras = nullptr; // absent: the system's
    };
    explicit RecordingCoordinatorOverlays(Dependencies deps);
    ~RecordingCoordinatorOverlays();

    // Not enabled: closes a bubble left over. Denied access is `cameraPermissionDenied`; a bubble
    // that cannot be made is logged and `setupFailed` with "Unavailable". A bubble that exists
    // is only registered again.
    std::expected<void, RecordingError> setupCameraOverlay(const QRectF& rect, bool enabled,
                                                           const QString& deviceID);
    // Stops the camera and closes the bubble.
    void cleanupCameraOverlay();
    // The surface draws into the bar's annotation state and the popover follows the bar; without a
    // bar both are skipped.
    void setupAnnotationOverlay(const QRectF& rect, RecordingToolbarWindow* toolbar);
    void setupMouseEffects(const QRectF& rect, bool highlightClicks, bool highlightCursor);
    void setupKeystrokeOverlay(const QRectF& rect);
    void cleanupClickHighlightOverlay();
    void cleanupKeystrokeOverlay();
    // Switches drawing off, so that the next session starts with the pen off.
    void cleanupAnnotationOverlay();
    // Click highlights, keystrokes, the drawing surface, then the webcam bubble.
    void teardown();

    MouseClickHighlightWindow* clickHighlightWindow() const { return m_clickWindow.data(); }
    MouseClickHighlightService* clickHighlightService() const { return m_clickService.get(); }
    KeystrokeOverlayWindow* keystrokeOverlayWindow() const { return m_keyWindow.data(); }
    KeystrokeMonitorService* keystrokeMonitorService() const { return m_keyService.get(); }
    RecordingAnnotationOverlayWindow* annotationOverlayWindow() const { return m_annotationWindow.data(); }
    RecordingAnnotationToolbarWindow* annotationToolbarWindow() const { return m_annotationToolbar.data(); }
    RecordingCameraOverlayWindow* cameraOverlayWindow() const { return m_cameraWindow.get(); }

private:
    RecordedOverlayWindow::Environment environment() const;
    void show(RecordedOverlayWindow* window);

    Dependencies m_deps;
    QPointer<MouseClickHighlightWindow> m_clickWindow;
    std::unique_ptr<MouseClickHighlightService> m_clickService;
    QPointer<KeystrokeOverlayWindow> m_keyWindow;
    std::unique_ptr<KeystrokeMonitorService> m_keyService;
    QPointer<RecordingAnnotationOverlayWindow> m_annotationWindow;
    QPointer<RecordingAnnotationToolbarWindow> m_annotationToolbar;
    QPointer<RecordingToolbarWindow> m_toolbar;
    QPointer<RecordingAnnotationState> m_annotationState;
    std::unique_ptr<RecordingCameraOverlayWindow> m_cameraWindow;
};
