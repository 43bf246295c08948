/*
 * Runs one camera's stream for a recording and reports whether the camera is available. create()
 * opens the device, start() begins delivery into the sink, and stop() closes the stream. After
 * construction the stream and the stopped flag are touched only in work handed to m_queue. Signals
 * from the CameraSystem and stream errors feed the same path: publishAvailability() posts each
 * result to the sink's thread, where the handler runs.
 */
#include "RecordingCameraCaptureSession.h"

#include <QMetaObject>

std::expected<std::unique_ptr<RecordingCameraCaptureSession>, RecordingCameraFailure>
RecordingCameraCaptureSession::create(CameraSystem& cameras, const CameraDevice& device,
                                      AvailabilityHandler availabilityHandler) {
    auto stream = cameras.open(device);
    if (!stream) {
        // A busy device is reported as an overlay error; other errors pass through unchanged.
        if (stream.error().kind == CameraError::Kind::busy)
            return std::unexpected(RecordingCameraOverlayError::cannotAddInput);
        return std::unexpected(stream.error());
    }
    return std::unique_ptr<RecordingCameraCaptureSession>(new RecordingCameraCaptureSession(
        cameras, device.uniqueID, std::move(*stream), std::move(availabilityHandler)));
}

RecordingCameraCaptureSession::RecordingCameraCaptureSession(CameraSystem& cameras, QString deviceID,
                                                             std::unique_ptr<CameraStream> stream,
                                                             AvailabilityHandler handler)
    : m_cameras(cameras), m_deviceID(std::move(deviceID)), m_availabilityHandler(std::move(handler)),
      m_sink(std::make_unique<CameraFrameSink>()), m_stream(std::move(stream)) {
    observeCameraState();
}

RecordingCameraCaptureSession::~RecordingCameraCaptureSession() {
    // The device is closed before this returns, so another program (or the next session) can open it.
    m_queue.sync([this] {
        m_isStopped = true;
        m_stream.reset();
    });
    m_sink->disconnect();
    // The lambdas connected in observeCameraState() capture this, so they are cut off before the
    // members go.
    QObject::disconnect(&m_cameras, nullptr, m_sink.get(), nullptr);
}

void RecordingCameraCaptureSession::observeCameraState() {
    // The sink is the context: once the session is gone the notifications reach nothing.
    QObject::connect(&m_cameras, &CameraSystem::deviceDisconnected, m_sink.get(), [this](const QString& id) {
        // The system reports every camera, so other devices are filtered out. The stream itself is
        // not closed here, only the loss is published.
        if (id == m_deviceID)
            publishAvailability(false);
    });
    QObject::connect(&m_cameras, &CameraSystem::deviceConnected, m_sink.get(),
                     [this](const CameraDevice& device) {
                         if (device.uniqueID == m_deviceID)
                             reconnect(device);
                     });
}

void RecordingCameraCaptureSession::start() {
    m_queue.async([this] {
        m_isStopped = false;
        publishAvailability(startStreamOnSessionQueue());
    });
}

void RecordingCameraCaptureSession::stop() {
    m_queue.async([this] {
        m_isStopped = true;
        // Stopping frees the device at once: nothing of this session reads it again.
        m_stream.reset();
    });
}

void RecordingCameraCaptureSession::restartIfNeeded() {
    m_queue.async([this] { restartIfNeededOnSessionQueue(); });
}

void RecordingCameraCaptureSession::restartIfNeededOnSessionQueue() {
    if (m_isStopped)
        return;
    publishAvailability(startStreamOnSessionQueue());
}

bool RecordingCameraCaptureSession::startStreamOnSessionQueue() {
    // No stream is left after stop(), or after a failure that closed it. Only create() and
    // reconnect() open one, so start() after stop() publishes false until the device connects
    // again.
    if (!m_stream)
        return false;
    // Calling start() twice is harmless to a running stream, but it publishes true again.
    if (m_stream->isRunning())
        return true;
    const auto started =
        m_stream->start(m_sink.get(), [this](const CameraError& error) { streamFailed(error); });
    return started.has_value();
}

void RecordingCameraCaptureSession::streamFailed(const CameraError&) {
    publishAvailability(false);
    // A device that went away is closed, so that the system can let it go; it is opened afresh when
    // it comes back.
    m_queue.async([this] {
        // The stream itself calls this handler, so closing it is left to the queue. By then it may
        // have been closed, or replaced by one that runs, hence both checks.
        if (m_stream && !m_stream->isRunning())
            m_stream.reset();
    });
}

void RecordingCameraCaptureSession::reconnect(const CameraDevice& device) {
    m_queue.async([this, device] {
        // A camera that comes back after stop() is left closed.
        if (m_isStopped)
            return;
        // The old stream is released first, so that this session does not hold the device while
        // opening it again.
        m_stream.reset();
        auto opened = m_cameras.open(device);
        if (!opened) {
            publishAvailability(false);
            return;
        }
        m_stream = std::move(*opened);
        restartIfNeededOnSessionQueue();
    });
}

void RecordingCameraCaptureSession::publishAvailability(bool available) {
    // Always queued, so the handler never runs inside the caller, be it queue work, a camera
    // signal or a stream error. Calls still pending when the sink is destroyed are discarded by
    // Qt.
    QMetaObject::invokeMethod(
        m_sink.get(),
        [this, available] {
            if (m_availabilityHandler)
                m_availabilityHandler(available);
        },
        Qt::QueuedConnection);
}
