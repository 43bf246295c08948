#pragma once

#include "Platform/Camera/CameraSystem.h"
#include "Platform/Foundation/SerialQueue.h"
#include "RecordingCameraOverlayError.h"

#include <expected>
#include <functional>
#include <memory>

// The capture behind the bubble: one camera, started and stopped on a queue of its own, that
// follows the camera being unplugged (the picture is unavailable) and plugged in again (it comes
// back). After `stop()` reconnects and restarts do nothing. Destroying it closes the device.
class RecordingCameraCaptureSession {
public:
    // Told on the main thread whether a live picture is available.
    using AvailabilityHandler = std::function<void(bool)>;

    // Opens the camera; one that another program holds is `cannotAddInput`, other failures of the
    // camera system come back unchanged.
    static std::expected<std::unique_ptr<RecordingCameraCaptureSession>, RecordingCameraFailure>
    create(CameraSystem& cameras, const CameraDevice& device, AvailabilityHandler availabilityHandler);
    ~RecordingCameraCaptureSession();

    void start();
    void stop();
    void reconnect(const CameraDevice& device);
    void restartIfNeeded();
    // From any thread; the handler runs on the main thread, and not once the session is gone.
    void publishAvailability(bool available);

    // Where the pictures arrive, on the main thread.
    CameraFrameSink& frames() { return *m_sink; }
    const QString& deviceID() const { return m_deviceID; }
    // Waits until the queue has run what was submitted (tests, and a close that must free the device).
    void waitUntilIdle() { m_queue.waitUntilIdle(); }

private:
    RecordingCameraCaptureSession(CameraSystem& cameras, QString deviceID,
                                  std::unique_ptr<CameraStream> stream, AvailabilityHandler handler);
    void observeCameraState();
    void restartIfNeededOnSessionQueue();
    bool startStreamOnSessionQueue();
    void streamFailed(const CameraError& error);

    CameraSystem& m_cameras;
    QString m_deviceID;
    AvailabilityHandler m_availabilityHandler;
    std::unique_ptr<CameraFrameSink> m_sink; // also the context of main-thread callbacks
    // Touched only on the queue after construction.
    std::unique_ptr<CameraStream> m_stream;
    bool m_isStopped = true;
    // Last, so that it runs what is queued while everything above still exists.
    SerialQueue m_queue{"com.zelk.screenshot.camera.session"};
};
