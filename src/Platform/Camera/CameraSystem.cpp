/*
 * Supplies the system-independent part of the camera layer: a fallback without devices, texts for
 * errors, and the one-picture mailbox between a stream and the main thread. Delivering stores the
 * frame, raises the pending flag and queues a signal; taking empties the slot and lowers the flag,
 * which lets the stream convert again. A mutex guards the picture and the target size.
 */
#include "CameraSystem.h"

#include "Platform/Foundation/InstalledFacility.h"

#include <QMetaObject>

namespace {

// Until the wiring installs the system's cameras: there are none.
class NoCameras final : public CameraSystem {
public:
    std::vector<CameraDevice> devices() override { return {}; }
    CameraAuthorization authorization() override { return CameraAuthorization::authorized; }
    std::expected<std::unique_ptr<CameraStream>, CameraError> open(const CameraDevice&) override {
        return std::unexpected(
            CameraError{CameraError::Kind::notFound, QStringLiteral("no camera facility")});
    }
};

} // namespace

ZR_INSTALLED_FACILITY(CameraSystem, NoCameras, shared, setShared)

QString CameraError::localizedDescription() const {
    switch (kind) {
    case Kind::notFound:
        return QStringLiteral("The camera is not connected");
    case Kind::accessDenied:
        return QStringLiteral("Access to the camera was denied");
    case Kind::busy:
        return QStringLiteral("The camera is in use by another application");
    case Kind::unsupported:
        return QStringLiteral("The camera offers no picture format that can be read");
    case Kind::disconnected:
        return QStringLiteral("The camera was disconnected");
    case Kind::failed:
        break;
    }
    // Only `failed` gets here; the other kinds have fixed texts and leave `message` unused.
    return message.isEmpty() ? QStringLiteral("The camera failed") : message;
}

void CameraFrameSink::deliver(QImage frame) {
    {
        std::lock_guard lock(m_mutex);
        m_frame = std::move(frame);
    }
    m_pending.store(true, std::memory_order_release);
    // Queued, so the signal is emitted on the sink's own thread whichever thread delivered the
    // frame.
    QMetaObject::invokeMethod(this, &CameraFrameSink::frameReady, Qt::QueuedConnection);
}

QImage CameraFrameSink::take() {
    QImage frame;
    {
        std::lock_guard lock(m_mutex);
        frame = std::move(m_frame);
        // Taking again before the next delivery gives a null image.
        m_frame = QImage();
    }
    m_pending.store(false, std::memory_order_release);
    return frame;
}

void CameraFrameSink::setTargetSize(QSize size) {
    std::lock_guard lock(m_mutex);
    m_targetSize = size;
}

QSize CameraFrameSink::targetSize() const {
    std::lock_guard lock(m_mutex);
    return m_targetSize;
}
