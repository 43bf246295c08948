/*
 * Lists, opens and streams V4L2 capture nodes. `describe` probes a node and remembers its ID,
 * which `nodeRemoved` needs later because a vanished node can no longer be queried. `open`
 * negotiates a format, maps the driver's buffers and hands descriptor and mappings to a stream,
 * whose own thread waits for frames, converts those the sink wants and queues the buffers back.
 * The udev monitor is started or stopped according to whether a hot-plug signal has a listener. A
 * mutex guards the node-to-ID map.
 */
#include "V4L2CameraSystem.h"

#include "V4L2Formats.h"
#include "YuyvConverter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaMethod>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// A request only: the driver may grant another number, and `open` accepts two or more.
constexpr int bufferCount = 4;

// A signal can interrupt an ioctl; retrying keeps EINTR from being reported as a device failure.
int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do
        r = ::ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// `code` is an errno value and `what` names the call that failed, which starts the message. ENOENT
// and ENXIO count as a device that is not there, ENODEV and EIO as one lost while in use.
CameraError errorFor(int code, const char* what) {
    const QString message =
        QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
    switch (code) {
    case EACCES:
    case EPERM:
        return {CameraError::Kind::accessDenied, message};
    case EBUSY:
        return {CameraError::Kind::busy, message};
    case ENOENT:
    case ENXIO:
        return {CameraError::Kind::notFound, message};
    case ENODEV:
    case EIO:
        return {CameraError::Kind::disconnected, message};
    default:
        return {CameraError::Kind::failed, message};
    }
}

// A node opened for one call, closed on every way out.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Gives up ownership: the destructor then sees -1 and leaves the descriptor open.
    int release() { return std::exchange(fd, -1); }
};

std::optional<v4l2_capability> queryCapability(int fd) {
    v4l2_capability cap{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &cap) < 0)
        return std::nullopt;
    return cap;
}

// Returns frames per second, or 0 when the driver lists no usable interval. Intervals are seconds
// per frame, so 1/30 becomes 30/1 = 30.
double fastestRate(int fd, std::uint32_t format, QSize size) {
    double best = 0;
    v4l2_frmivalenum ival{};
    ival.pixel_format = format;
    ival.width = std::uint32_t(size.width());
    ival.height = std::uint32_t(size.height());
    for (ival.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &ival) == 0; ++ival.index) {
        // A stepwise or continuous range comes as a single entry whose shortest interval is its
        // fastest rate, hence `min` here and the break below.
        const v4l2_fract f = ival.type == V4L2_FRMIVAL_TYPE_DISCRETE ? ival.discrete : ival.stepwise.min;
        if (f.numerator)
            best = std::max(best, double(f.denominator) / f.numerator);
        if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            break;
    }
    return best;
}

std::vector<V4L2Formats::FrameOption> frameOptions(int fd) {
    std::vector<V4L2Formats::FrameOption> options;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver ends an enumeration by failing the call for the first index past the last entry.
    for (desc.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
        if (!V4L2Formats::isReadable(desc.pixelformat))
            continue;
        v4l2_frmsizeenum size{};
        size.pixel_format = desc.pixelformat;
        for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                const QSize s(int(size.discrete.width), int(size.discrete.height));
                options.push_back({desc.pixelformat, s, fastestRate(fd, desc.pixelformat, s)});
                continue;
            }
            // A range: the preferred size clamped into it.
            const auto& w = size.stepwise;
            // A range from 160x120 to 640x480 gives 640x480; one that reaches 1920x1080 gives
            // 1280x720.
            const QSize s(int(std::clamp<std::uint32_t>(1280, w.min_width, w.max_width)),
                          int(std::clamp<std::uint32_t>(720, w.min_height, w.max_height)));
            options.push_back({desc.pixelformat, s, fastestRate(fd, desc.pixelformat, s)});
            break;
        }
    }
    return options;
}

// Streams one opened node on a thread of its own.
class V4L2CameraStream final : public CameraStream {
public:
    struct Buffer {
        void* start = MAP_FAILED;
        size_t length = 0;
    };
    // Takes ownership of the descriptor and the mappings; the destructor releases both.
    V4L2CameraStream(int fd, QSize size, std::uint32_t format, int bytesPerLine, std::vector<Buffer> buffers)
        : m_fd(fd), m_size(size), m_format(format), m_bytesPerLine(bytesPerLine),
          m_buffers(std::move(buffers)) {}

    ~V4L2CameraStream() override {
        // The thread has to be gone before the unmapping, or it could still be reading a frame
        // from that memory.
        stop();
        for (const Buffer& b : m_buffers)
            if (b.start != MAP_FAILED)
                ::munmap(b.start, b.length);
        // Freeing the buffers before closing lets another program take the device at once.
        v4l2_requestbuffers none{};
        none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        none.memory = V4L2_MEMORY_MMAP;
        // The count is still zero, which tells the driver to free its buffers.
        xioctl(m_fd, VIDIOC_REQBUFS, &none);
        ::close(m_fd);
    }

    std::expected<void, CameraError> start(CameraFrameSink* sink,
                                           std::function<void(CameraError)> onRuntimeError) override {
        // A thread that ended by itself stays joinable until `stop` joins it, so a restart needs
        // `stop` first.
        if (m_thread.joinable())
            return {};
        // The driver fills only buffers that are queued, so all of them are handed over before
        // streaming begins.
        for (size_t i = 0; i < m_buffers.size(); ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = std::uint32_t(i);
            if (xioctl(m_fd, VIDIOC_QBUF, &b) < 0)
                return std::unexpected(errorFor(errno, "VIDIOC_QBUF"));
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(m_fd, VIDIOC_STREAMON, &type) < 0)
            return std::unexpected(errorFor(errno, "VIDIOC_STREAMON"));
        // Lets `stop` end the thread's poll at once instead of waiting for a frame or the timeout.
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_running = true;
        // The callback runs on this thread, so it must not call `stop` directly: the thread would
        // be joining itself.
        m_thread = std::thread([this, sink, onError = std::move(onRuntimeError)] {
            if (auto failure = run(sink); failure && onError)
                onError(*failure);
        });
        return {};
    }

    void stop() override {
        if (!m_thread.joinable())
            return;
        const std::uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);
        // The thread polls the eventfd until it ends, so the descriptor is closed only after the
        // join.
        m_thread.join();
        ::close(m_wake);
        m_wake = -1;
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Stopping the stream also takes the buffers off the driver's queues, which is why `start`
        // queues all of them again.
        xioctl(m_fd, VIDIOC_STREAMOFF, &type);
        m_running = false;
    }

    bool isRunning() const override { return m_running; }

private:
    // Returns nothing when `stop` asked for the end, and the error when reading failed for good.
    std::optional<CameraError> run(CameraFrameSink* sink) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, 2000) < 0) {
                if (errno == EINTR)
                    continue;
                return errorFor(errno, "poll");
            }
            // Checked before the device, so a requested stop wins over a hang-up that shows in the
            // same poll.
            if (fds[1].revents)
                return std::nullopt;
            if (fds[0].revents & (POLLERR | POLLHUP)) {
                m_running = false;
                return CameraError{CameraError::Kind::disconnected, QStringLiteral("the device hung up")};
            }
            // A timeout leaves both `revents` at zero and simply leads to the next poll.
            if (!(fds[0].revents & POLLIN))
                continue;
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            if (xioctl(m_fd, VIDIOC_DQBUF, &b) < 0) {
                // The descriptor is non-blocking, so a dequeue with no finished buffer returns
                // EAGAIN instead of holding up the thread.
                if (errno == EAGAIN)
                    continue;
                m_running = false;
                return errorFor(errno, "VIDIOC_DQBUF");
            }
            // A frame nobody is ready for is not converted.
            if (b.index < m_buffers.size() && !(b.flags & V4L2_BUF_FLAG_ERROR) && sink->wantsFrame()) {
                // The driver may overwrite the buffer once it is queued again, so conversion comes
                // before that. `bytesused` is the driver's figure and is capped at the mapped
                // length.
                QImage frame =
                    convert(static_cast<const unsigned char*>(m_buffers[b.index].start),
                            std::min<size_t>(b.bytesused, m_buffers[b.index].length), sink->targetSize());
                if (!frame.isNull())
                    sink->deliver(std::move(frame));
            }
            // Skipped, damaged and undecodable frames go back too; otherwise the driver would run
            // out of buffers and capture would stall.
            if (xioctl(m_fd, VIDIOC_QBUF, &b) < 0) {
                m_running = false;
                return errorFor(errno, "VIDIOC_QBUF");
            }
        }
    }

    QImage convert(const unsigned char* data, size_t size, QSize target) const {
        if (m_format == V4L2_PIX_FMT_YUYV) {
            // A 1280x720 frame is halved for a target of 640x360 or less, but not for 641x360. A
            // target that was never set is invalid and keeps the full size.
            const bool half = target.isValid() && target.width() * 2 <= m_size.width() &&
                              target.height() * 2 <= m_size.height();
            return YuyvConverter::toImage(data, size, m_size.width(), m_size.height(), m_bytesPerLine,
                                          half ? 2 : 1);
        }
        // Wraps the mapped memory without copying, which works because the decoding finishes
        // before this method returns.
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        // The decoder scales by whole powers of two almost for free.
        int factor = 1;
        // Finds the largest factor, up to 8, that still covers the target. For 1280x720 and a
        // target of 300x160, 640x360 and 320x180 pass but 160x90 does not, so the factor is 4.
        while (target.isValid() && factor < 8 && m_size.width() / (factor * 2) >= target.width() &&
               m_size.height() / (factor * 2) >= target.height())
            factor *= 2;
        if (factor > 1)
            reader.setScaledSize(m_size / factor);
        // Data that cannot be decoded gives a null image, which `run` drops.
        return reader.read();
    }

    int m_fd;
    QSize m_size;
    std::uint32_t m_format;
    int m_bytesPerLine;
    std::vector<Buffer> m_buffers;
    int m_wake = -1;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

} // namespace

V4L2CameraSystem::V4L2CameraSystem(QString root, QObject* parent)
    : CameraSystem(parent), m_root(std::move(root)) {
    // These connections do not start the monitor; `updateMonitor` does that once somebody listens.
    connect(&m_monitor, &UdevCameraMonitor::added, this, &V4L2CameraSystem::nodeAdded);
    connect(&m_monitor, &UdevCameraMonitor::removed, this, &V4L2CameraSystem::nodeRemoved);
}

V4L2CameraSystem::~V4L2CameraSystem() = default;

namespace {

QStringList videoNodes(const QString& root) {
    QDir dev(QDir(root).filePath(QStringLiteral("dev")));
    // Device nodes are neither regular files nor directories, so QDir lists them only with the
    // System filter.
    QStringList nodes =
        dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    // video2 before video10.
    std::sort(nodes.begin(), nodes.end(),
              [](const QString& a, const QString& b) { return a.mid(5).toInt() < b.mid(5).toInt(); });
    QStringList paths;
    for (const QString& n : nodes)
        paths << dev.filePath(n);
    return paths;
}

QStringList byIdLinks(const QString& root) {
    QDir byId(QDir(root).filePath(QStringLiteral("dev/v4l/by-id")));
    QStringList links;
    for (const QString& name : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        links << byId.filePath(name);
    return links;
}

} // namespace

// Gives nothing for a node that cannot be opened or is not for capture, so `devices` and
// `nodeAdded` pass over it silently.
std::optional<CameraDevice> V4L2CameraSystem::describe(const QString& node, const QStringList& links) {
    Fd fd(::open(node.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0)
        return std::nullopt;
    const auto cap = queryCapability(fd.fd);
    if (!cap || !V4L2Formats::isVideoCapture(*cap))
        return std::nullopt;
    QString id;
    // The by-id entries are symlinks, so link and node are both resolved and match when they lead
    // to the same file.
    const QString real = QFileInfo(node).canonicalFilePath();
    for (const QString& link : links)
        if (link.contains(QStringLiteral("/v4l/by-id/")) && QFileInfo(link).canonicalFilePath() == real) {
            id = QFileInfo(link).fileName();
            break;
        }
    if (id.isEmpty())
        id = V4L2Formats::fallbackID(*cap);
    CameraDevice device{id, V4L2Formats::cardName(*cap), node};
    std::lock_guard lock(m_mutex);
    // Recorded on listing as well as on hot-plug, so the removal of a device listed before
    // monitoring began can still be reported by ID.
    m_idByNode.insert(node, id);
    return device;
}

std::vector<CameraDevice> V4L2CameraSystem::devices() {
    // Read once for the whole listing; on hot-plug the links come with the udev event instead.
    const QStringList links = byIdLinks(m_root);
    std::vector<CameraDevice> list;
    for (const QString& node : videoNodes(m_root))
        if (auto device = describe(node, links))
            list.push_back(*device);
    return list;
}

CameraAuthorization V4L2CameraSystem::authorization() {
    const QStringList nodes = videoNodes(m_root);
    bool refused = false;
    for (const QString& node : nodes) {
        Fd fd(::open(node.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (fd.fd >= 0)
            return CameraAuthorization::authorized;
        // Only permission errors count as refusal. Two nodes failing with EACCES and EBUSY give
        // denied, while EBUSY alone gives authorized, leaving `open` to report the device as busy.
        refused = refused || errno == EACCES || errno == EPERM;
    }
    // No node at all is not a refusal: the lookup that follows finds no camera.
    return refused ? CameraAuthorization::denied : CameraAuthorization::authorized;
}

std::expected<std::unique_ptr<CameraStream>, CameraError> V4L2CameraSystem::open(const CameraDevice& device) {
    Fd fd(::open(device.node.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0)
        return std::unexpected(errorFor(errno, "open"));
    const auto cap = queryCapability(fd.fd);
    if (!cap)
        return std::unexpected(errorFor(errno, "VIDIOC_QUERYCAP"));
    if (!V4L2Formats::isVideoCapture(*cap))
        return std::unexpected(
            CameraError{CameraError::Kind::notFound, QStringLiteral("not a capture node")});
    const auto option = V4L2Formats::chooseFrameOption(frameOptions(fd.fd));
    if (!option)
        return std::unexpected(
            CameraError{CameraError::Kind::unsupported, QStringLiteral("no YUYV or MJPEG")});
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = std::uint32_t(option->size.width());
    format.fmt.pix.height = std::uint32_t(option->size.height());
    format.fmt.pix.pixelformat = option->pixelFormat;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    // The driver may adjust the size, pixel format and stride instead of failing, so the code
    // below relies on the returned `format`, not on `option`.
    if (xioctl(fd.fd, VIDIOC_S_FMT, &format) < 0)
        return std::unexpected(errorFor(errno, "VIDIOC_S_FMT"));
    if (!V4L2Formats::isReadable(format.fmt.pix.pixelformat))
        return std::unexpected(CameraError{CameraError::Kind::unsupported, QStringLiteral("format refused")});
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Seconds per frame: 1/30 asks for 30 frames a second.
    parm.parm.capture.timeperframe = {1, 30};
    xioctl(fd.fd, VIDIOC_S_PARM, &parm); // a device without rate control keeps its own

    v4l2_requestbuffers request{};
    request.count = bufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd.fd, VIDIOC_REQBUFS, &request) < 0)
        return std::unexpected(errorFor(errno, "VIDIOC_REQBUFS"));
    // The driver has written the granted count into `request`. With a single buffer it would have
    // nothing to fill while a frame is being converted.
    if (request.count < 2)
        return std::unexpected(CameraError{CameraError::Kind::failed, QStringLiteral("too few buffers")});
    std::vector<V4L2CameraStream::Buffer> buffers(request.count);
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        const bool queried = xioctl(fd.fd, VIDIOC_QUERYBUF, &b) >= 0;
        if (queried)
            buffers[i].start =
                ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd.fd, b.m.offset);
        if (!queried || buffers[i].start == MAP_FAILED) {
            // The error is built before the unmapping, which could change errno. Buffers not
            // reached yet still hold MAP_FAILED and are skipped, and `fd` closes the node on
            // return.
            const CameraError error = errorFor(errno, "mmap");
            for (const auto& mapped : buffers)
                if (mapped.start != MAP_FAILED)
                    ::munmap(mapped.start, mapped.length);
            return std::unexpected(error);
        }
        buffers[i].length = b.length;
    }
    const QSize size(int(format.fmt.pix.width), int(format.fmt.pix.height));
    // Without a stride from the driver, two bytes per pixel are assumed, as in packed YUYV: 1280
    // pixels make 2560 bytes.
    const int bytesPerLine =
        format.fmt.pix.bytesperline ? int(format.fmt.pix.bytesperline) : size.width() * 2;
    {
        std::lock_guard lock(m_mutex);
        // Recorded here too, so that a device opened without a prior listing can be named when it
        // is unplugged.
        m_idByNode.insert(device.node, device.uniqueID);
    }
    // The earlier returns let `fd` close the node; from here the stream owns it.
    return std::make_unique<V4L2CameraStream>(fd.release(), size, format.fmt.pix.pixelformat, bytesPerLine,
                                              std::move(buffers));
}

// Qt calls these with its own locks held, where nothing of this object may be touched: the monitor
// follows on the next turn of the loop.
void V4L2CameraSystem::connectNotify(const QMetaMethod&) {
    scheduleMonitorUpdate();
}

void V4L2CameraSystem::disconnectNotify(const QMetaMethod&) {
    scheduleMonitorUpdate();
}

void V4L2CameraSystem::scheduleMonitorUpdate() {
    // Several connects in a row queue a single update: the first sets the flag and the rest find
    // it set.
    if (!m_monitorUpdatePending.exchange(true))
        QMetaObject::invokeMethod(this, &V4L2CameraSystem::updateMonitor, Qt::QueuedConnection);
}

void V4L2CameraSystem::updateMonitor() {
    // Cleared before the signals are looked at, so a connect made from now on queues another
    // update instead of being missed.
    m_monitorUpdatePending = false;
    const bool listened = isSignalConnected(QMetaMethod::fromSignal(&CameraSystem::deviceConnected)) ||
                          isSignalConnected(QMetaMethod::fromSignal(&CameraSystem::deviceDisconnected));
    // Calling `start` on a running monitor or `stop` on an idle one changes nothing, so no
    // previous state needs tracking.
    if (listened)
        m_monitor.start();
    else
        m_monitor.stop();
}

void V4L2CameraSystem::nodeAdded(const QString& node, const QStringList& links) {
    if (auto device = describe(node, links))
        Q_EMIT deviceConnected(*device);
}

void V4L2CameraSystem::nodeRemoved(const QString& node) {
    QString id;
    {
        std::lock_guard lock(m_mutex);
        // Taking the entry out means a repeated removal finds no ID. The lock ends before the
        // signal, so a directly connected slot can call `devices`, which takes the same mutex.
        id = m_idByNode.take(node);
    }
    // Empty for nodes that were never recorded, such as those `describe` turned down; they vanish
    // without a signal.
    if (!id.isEmpty())
        Q_EMIT deviceDisconnected(id);
}
