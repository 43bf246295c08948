#pragma once

#include "Platform/Geometry/ScreenSpace.h"
#include "RecordingCameraCaptureSession.h"

#include <QRectF>
#include <QWidget>
#include <expected>
#include <memory>

class RecordingCameraPreviewView;

// The webcam bubble: a borderless window in the bottom-right corner of the recorded rectangle
// that shows the camera and lets every click through. Registered with the recorder, it is
// recorded with the screen. With a compositing manager its corners are translucent; without one
// the window is shaped to its rounded rectangle, following one that starts or stops. It never
// takes the focus. Main thread.
class RecordingCameraOverlayWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr double maximumWidth = 280;
    static constexpr double minimumWidth = 120;
    static constexpr double edgeInset = 24;

    struct Environment {
        ScreenSpace space;
        bool composited = true;
    };

    // `recordingRect` in global y-up points; an absent or "system-default" id is the default camera.
    // Builds the session and the window; shows and starts nothing.
    static std::expected<std::unique_ptr<RecordingCameraOverlayWindow>, RecordingCameraFailure>
    create(CameraSystem& cameras, const QRectF& recordingRect, const std::optional<QString>& deviceID,
           Environment environment);
    ~RecordingCameraOverlayWindow() override;

    // The bubble's frame for a recording rectangle, in the same (y-up) space.
    static QRectF overlayFrame(const QRectF& recordingRect);

    // Shows the window without taking the focus, then starts the camera.
    void startPreview();
    quint32 overlayWindowID() const;
    // Stops the camera (the device is free when this returns), then hides the window.
    void closeOverlay();

    RecordingCameraPreviewView* previewView() const { return m_preview; }
    RecordingCameraCaptureSession* cameraSession() const { return m_session.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RecordingCameraOverlayWindow(const QRectF& recordingRect, Environment environment);
    void applyShape();

    Environment m_environment;
    RecordingCameraPreviewView* m_preview = nullptr;
    std::unique_ptr<RecordingCameraCaptureSession> m_session;
};
