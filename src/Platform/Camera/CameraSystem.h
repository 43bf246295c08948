#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One video capture device as the system lists it.
struct CameraDevice {
    QString uniqueID;      // stable across re-plugs
    QString localizedName; // what the device calls itself
    QString node;          // the device node it is read from
    bool operator==(const CameraDevice&) const = default;
};

// Whether this user may read the cameras. Nothing asks: a node that refuses us for lack of
// permission is denied, and granting happens in the system (the video group, a udev rule).
enum class CameraAuthorization { notDetermined, restricted, denied, authorized };

struct CameraError {
    enum class Kind {
        notFound,     // no such device now
        accessDenied, // the node refuses this user
        busy,         // another program holds the device
        unsupported,  // no picture format we can read
        disconnected, // the device went away while it was read
        failed,
    };
    Kind kind = Kind::failed;
    QString message; // the system's words, for the log
    QString localizedDescription() const;
    bool operator==(const CameraError&) const = default;
};

// Where a stream leaves its pictures. The newest one waits here until the main thread takes it;
// while it waits the stream skips converting further frames, so a painter that falls behind costs
// dropped frames, never a queue. Lives on the main thread; `deliver` and `wantsFrame` from any.
class CameraFrameSink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool wantsFrame() const { return !m_pending.load(std::memory_order_acquire); }
    // Keeps `frame` as the newest picture and tells the main thread.
    void deliver(QImage frame);
    // The newest picture, if one came since the last call; the stream may convert the next one.
    QImage take();
    // The size the pictures are shown at, in device pixels: a stream may decode smaller frames.
    void setTargetSize(QSize size);
    QSize targetSize() const;

Q_SIGNALS:
    void frameReady();

private:
    std::atomic<bool> m_pending{false};
    mutable std::mutex m_mutex;
    QImage m_frame;
    QSize m_targetSize;
};

// An opened device, ready to stream. Destroying it stops the stream and closes the device.
class CameraStream {
public:
    virtual ~CameraStream() = default;
    // Streams into `sink` until `stop`. `onRuntimeError` runs on the stream's thread when reading
    // fails for good (the device went away); the stream has stopped by then.
    virtual std::expected<void, CameraError> start(CameraFrameSink* sink,
                                                   std::function<void(CameraError)> onRuntimeError) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// The system's cameras: the device list, opening one, and hot-plug notifications (delivered on the
// main thread while something is connected to them).
class CameraSystem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // In discovery order; the first is the system's default camera.
    virtual std::vector<CameraDevice> devices() = 0;
    virtual CameraAuthorization authorization() = 0;
    // Opens the device and sets its format; `busy` when another program holds it.
    virtual std::expected<std::unique_ptr<CameraStream>, CameraError> open(const CameraDevice& device) = 0;

    static CameraSystem& shared();
    static void setShared(CameraSystem* system);

Q_SIGNALS:
    void deviceConnected(const CameraDevice& device);
    void deviceDisconnected(const QString& uniqueID);
};
