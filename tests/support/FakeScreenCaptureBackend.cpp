/*
 * Plays the screen from lists of displays, windows and applications that the test sets. Setters
 * replace a whole list and queries return copies, all under one mutex, so captures can run on a
 * worker thread while the test changes the scene. A display capture finds its display by id and
 * passes the stored picture through `ScreenCaptureImages`; a window capture paints a white image
 * of the window's size.
 */
#include "FakeScreenCaptureBackend.h"

#include <QThread>

FakeScreenCaptureBackend::FakeScreenCaptureBackend() {
    // Starts with one primary display, unannounced because nothing can be connected to the signal
    // during construction.
    setDisplays({makeDisplay(1, {0, 0}, {1920, 1080}, 1, Qt::darkCyan, true)}, false);
}

FakeScreenCaptureBackend::~FakeScreenCaptureBackend() = default;

FakeScreenCaptureBackend::Display FakeScreenCaptureBackend::makeDisplay(quint32 id, QPoint origin, QSize size,
                                                                        double scale, QColor colour,
                                                                        bool primary) {
    Display d;
    d.display.displayID = id;
    d.display.name = QStringLiteral("FAKE-%1").arg(id);
    d.display.frame = QRect(origin, size);
    d.display.scaleFactor = scale;
    d.display.isPrimary = primary;
    // The frame keeps the unscaled size while the picture is in pixels: 100x50 at scale 1.5 gives
    // 150x75. Fractions are cut off.
    d.image =
        QImage(int(size.width() * scale), int(size.height() * scale), QImage::Format_ARGB32_Premultiplied);
    d.image.fill(colour);
    return d;
}

void FakeScreenCaptureBackend::setDisplays(std::vector<Display> displays, bool announce) {
    {
        QMutexLocker lock(&m_mutex);
        m_displays = std::move(displays);
    }
    // Emitted after the lock is released: a directly connected slot may call `displays()`, which
    // takes the same non-recursive mutex and would deadlock.
    if (announce)
        Q_EMIT displaysChanged();
}

void FakeScreenCaptureBackend::setFailingDisplays(QSet<quint32> ids) {
    QMutexLocker lock(&m_mutex);
    m_failingDisplays = std::move(ids);
}

void FakeScreenCaptureBackend::setWindows(std::vector<CaptureWindow> windows) {
    QMutexLocker lock(&m_mutex);
    m_windows = std::move(windows);
}

void FakeScreenCaptureBackend::setApplications(std::vector<CaptureApplication> applications) {
    QMutexLocker lock(&m_mutex);
    m_applications = std::move(applications);
}

void FakeScreenCaptureBackend::setActive(std::optional<CaptureWindow> window) {
    QMutexLocker lock(&m_mutex);
    m_active = std::move(window);
}

std::optional<CaptureWindow> FakeScreenCaptureBackend::activeWindow() {
    QMutexLocker lock(&m_mutex);
    return m_active;
}

std::vector<CaptureDisplay> FakeScreenCaptureBackend::displays() {
    QMutexLocker lock(&m_mutex);
    std::vector<CaptureDisplay> out;
    for (const Display& d : m_displays)
        out.push_back(d.display);
    return out;
}

std::expected<ShareableContent, PlatformCaptureError>
FakeScreenCaptureBackend::shareableContent(bool includeDesktopWindows) {
    ++contentLoads;
    // Each failing call uses up one failure, so with 2 left the third load succeeds.
    if (contentFailuresLeft > 0) {
        --contentFailuresLeft;
        return std::unexpected(PlatformCaptureError{QStringLiteral("The window list is not available")});
    }
    ShareableContent content;
    // Fetched before locking, because `displays()` locks the mutex itself.
    content.displays = displays();
    QMutexLocker lock(&m_mutex);
    for (const CaptureWindow& w : m_windows)
        if (includeDesktopWindows || w.type != CaptureWindowType::desktop)
            content.windows.push_back(w);
    content.applications = m_applications;
    return content;
}

std::expected<QImage, PlatformCaptureError>
FakeScreenCaptureBackend::captureImage(const ContentFilter& filter,
                                       const StreamConfiguration& configuration) {
    ++captures;
    // Waits before taking the mutex, so the test can change the scene meanwhile and the capture
    // sees it as it is on release. `heldCaptures` shows that a capture has arrived. The flag must
    // be cleared from another thread, as this one is blocked.
    if (holdCaptures) {
        ++heldCaptures;
        while (holdCaptures)
            QThread::msleep(2);
    }
    QMutexLocker lock(&m_mutex);
    for (const Display& d : m_displays) {
        if (d.display.displayID != filter.display.displayID)
            continue;
        // A failing id matters only while its display is listed; otherwise the answer is "No such
        // display".
        if (m_failingDisplays.contains(d.display.displayID))
            return std::unexpected(PlatformCaptureError{QStringLiteral("The display stopped answering")});
        return ScreenCaptureImages::applyConfiguration(d.image, d.display.scaleFactor, configuration);
    }
    return std::unexpected(PlatformCaptureError{QStringLiteral("No such display")});
}

std::optional<CaptureWindow> FakeScreenCaptureBackend::describeWindow(quint32 windowID) {
    QMutexLocker lock(&m_mutex);
    for (const CaptureWindow& w : m_windows)
        if (w.windowID == windowID)
            return w;
    return std::nullopt;
}

std::optional<WindowImageOptions> FakeScreenCaptureBackend::lastWindowImageOptions() const {
    QMutexLocker lock(&m_mutex);
    return m_lastWindowImageOptions;
}

std::expected<QImage, PlatformCaptureError>
FakeScreenCaptureBackend::captureWindowImage(quint32 windowID, const WindowImageOptions& options) {
    QMutexLocker lock(&m_mutex);
    // Recorded before the lookup, so the options of a failed capture can be checked too. They
    // don't affect the image.
    m_lastWindowImageOptions = options;
    for (const CaptureWindow& w : m_windows)
        if (w.windowID == windowID) {
            QImage image(w.frame.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            return image;
        }
    return std::unexpected(PlatformCaptureError{QStringLiteral("The window no longer exists")});
}
