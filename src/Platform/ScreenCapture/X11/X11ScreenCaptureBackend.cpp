#include "X11ScreenCaptureBackend.h"

#include "X11CaptureConnection.h"
#include "X11ScreenChangeWatch.h"
#include "X11ShmGrabber.h"
#include "X11WindowComposer.h"
#include "X11WindowDescriber.h"

#include "Platform/X11/XcbRandr.h"
#include "Platform/X11/XcbReply.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <xcb/randr.h>
#include <xcb/xfixes.h>

using namespace X11Capture;

namespace {

PlatformCaptureError noDisplay() {
    return {QStringLiteral("No X11 display is available")};
}

// Free SHM segments go back to the system after this long without a grab.
constexpr int segmentIdleMs = 5000;
constexpr qint64 reservationLifetimeMs = 500;

// A monitor in both spaces: its pixels on the root, and its points where Qt places its screen
// (the size is the pixel size divided by the monitor's scale).
struct Monitor {
    CaptureDisplay display; // points
    QRect native;           // root pixels
};

QPoint toPoints(const Monitor& m, QPoint p) {
    const double s = m.display.scaleFactor;
    const QPoint o = m.native.topLeft();
    return m.display.frame.topLeft() +
           QPoint(int(std::floor((p.x() - o.x()) / s)), int(std::floor((p.y() - o.y()) / s)));
}

// The monitor a root-pixel rectangle belongs to: the one holding its centre, else the one it
// overlaps most, else the first.
const Monitor* monitorOf(const std::vector<Monitor>& monitors, const QRect& native) {
    if (monitors.empty())
        return nullptr;
    for (const Monitor& m : monitors)
        if (m.native.contains(native.center()))
            return &m;
    const Monitor* best = &monitors.front();
    qint64 bestArea = -1;
    for (const Monitor& m : monitors) {
        const QRect overlap = m.native.intersected(native);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = &m;
        }
    }
    return best;
}

QRect rectToPoints(const std::vector<Monitor>& monitors, const QRect& native) {
    const Monitor* m = monitorOf(monitors, native);
    if (!m || m->display.scaleFactor == 1 || native.isEmpty())
        return native;
    const double s = m->display.scaleFactor;
    return QRect(toPoints(*m, native.topLeft()), QSize(std::max(1, int(std::lround(native.width() / s))),
                                                       std::max(1, int(std::lround(native.height() / s)))));
}

} // namespace

struct X11ScreenCaptureBackend::Impl {
    X11ScreenCaptureBackend* owner = nullptr;
    Connection x;
    ShmGrabber grabber{x};
    WindowDescriber describer{x};
    WindowComposer composer{x, grabber, describer};

    xcb_connection_t* events = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    uint8_t randrEventBase = 0;
    QTimer* idleTimer = nullptr;

    // Where Qt places each monitor's screen and the scale it applies, by name, as last read on
    // the main thread.
    struct QtScreen {
        QPoint origin;
        double scale = 1;
    };
    QMutex scaleMutex;
    QHash<QString, QtScreen> qtScreens;

    // The panels' reservations change rarely but are read for every display list: one reading
    // serves the lists of a short while.
    QMutex reservationMutex;
    std::optional<WindowDescriber::Reservations> reserved;
    QElapsedTimer reservedAge;

    WindowDescriber::Reservations reservations() {
        QMutexLocker lock(&reservationMutex);
        if (!reserved || reservedAge.elapsed() > reservationLifetimeMs) {
            reserved = describer.reservations();
            reservedAge.start();
        }
        return *reserved;
    }

    static bool onMainThread() {
        return QCoreApplication::instance() &&
               QThread::currentThread() == QCoreApplication::instance()->thread();
    }

    // QScreen is the main thread's: other threads use what it last said.
    void readQtScales() {
        if (!onMainThread() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        QHash<QString, QtScreen> screens;
        for (QScreen* screen : QGuiApplication::screens()) {
            const double s = screen->devicePixelRatio();
            screens.insert(screen->name(), {screen->geometry().topLeft(), std::isfinite(s) && s > 0 ? s : 1});
        }
        QMutexLocker lock(&scaleMutex);
        qtScreens = std::move(screens);
    }

    // A monitor Qt has no screen for (yet) keeps its pixels as points.
    QtScreen qtScreen(const QString& monitorName, const QRect& native) {
        readQtScales();
        QMutexLocker lock(&scaleMutex);
        return qtScreens.value(monitorName, QtScreen{native.topLeft(), 1});
    }

    // A second connection only for RandR change events, read on the owner's thread.
    void watchDisplayChanges() {
        if (!x.isOpen() || !onMainThread())
            return;
        events = xcb_connect(x.displayName.constData(), nullptr);
        if (!events || xcb_connection_has_error(events)) {
            if (events)
                xcb_disconnect(events);
            events = nullptr;
            return;
        }
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(events, &xcb_randr_id);
        if (!ext || !ext->present)
            return;
        randrEventBase = ext->first_event;
        Reply<xcb_randr_query_version_reply_t> v(
            xcb_randr_query_version_reply(events, xcb_randr_query_version(events, 1, 5), nullptr));
        xcb_randr_select_input(events, x.root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
        // A monitor set or deleted (RandR 1.5) is told only by a ConfigureNotify of the root.
        const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(events, x.root(), XCB_CW_EVENT_MASK, &structure);
        xcb_flush(events);
        notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(events), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, owner, [this] { drainEvents(); });
    }

    void drainEvents() {
        bool changed = false;
        while (const XcbEvent e{xcb_poll_for_event(events)}) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == randrEventBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                type == randrEventBase + XCB_RANDR_NOTIFY || type == XCB_CONFIGURE_NOTIFY)
                changed = true;
        }
        if (changed) {
            // The struts are measured from the root's edges, which may have moved.
            QMutexLocker lock(&reservationMutex);
            reserved.reset();
            lock.unlock();
            Q_EMIT owner->displaysChanged();
        }
    }

    // `withVisibleFrames`: read the panels' reservations too (grabs do not need them).
    std::vector<Monitor> monitors(bool withVisibleFrames = true) {
        std::vector<Monitor> out;
        if (!x.isOpen())
            return out;
        const auto panels = withVisibleFrames ? reservations() : WindowDescriber::Reservations{};
        for (const RandrMonitor& m : XcbRandr::monitors(x.c, x.screenNumber)) {
            Monitor monitor;
            monitor.native = m.frame;
            CaptureDisplay& d = monitor.display;
            d.displayID = m.id;
            d.name = m.name;
            d.isPrimary = m.isPrimary;
            const QtScreen qt = qtScreen(m.name, m.frame);
            d.scaleFactor = qt.scale;
            d.pixelFrame = m.frame;
            d.frame = QRect(qt.origin, QSize(std::max(1, int(std::lround(m.frame.width() / qt.scale))),
                                             std::max(1, int(std::lround(m.frame.height() / qt.scale)))));
            const QRect visible = describer.workArea(m.frame, panels);
            d.visibleFrame =
                QRect(toPoints(monitor, visible.topLeft()), toPoints(monitor, visible.bottomRight()));
            out.push_back(monitor);
        }
        return out;
    }

    // The monitor a filter names, by identifier, else as the filter describes it.
    Monitor monitorFor(const CaptureDisplay& display) {
        for (const Monitor& m : monitors(false))
            if (m.display.displayID == display.displayID)
                return m;
        const double s = display.scaleFactor > 0 ? display.scaleFactor : 1;
        return {display, QRect(display.frame.topLeft(), (QSizeF(display.frame.size()) * s).toSize())};
    }

    CaptureWindow inPoints(CaptureWindow window, const std::vector<Monitor>& list) {
        window.frame = rectToPoints(list, window.frame);
        return window;
    }

    void noteSegmentUse() {
        if (idleTimer)
            QMetaObject::invokeMethod(idleTimer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    }
};

X11ScreenCaptureBackend::X11ScreenCaptureBackend(const QByteArray& displayName, QObject* parent)
    : ScreenCaptureBackend(parent), d(std::make_unique<Impl>()) {
    d->owner = this;
    d->x.open(displayName);
    d->readQtScales();
    d->watchDisplayChanges();
    d->idleTimer = new QTimer(this);
    d->idleTimer->setSingleShot(true);
    d->idleTimer->setInterval(segmentIdleMs);
    connect(d->idleTimer, &QTimer::timeout, this, [this] { d->grabber.releaseIdle(segmentIdleMs); });
}

X11ScreenCaptureBackend::~X11ScreenCaptureBackend() {
    d->notifier.reset();
    if (d->events)
        xcb_disconnect(d->events);
    d->grabber.releaseIdle(0);
    d->x.close();
}

bool X11ScreenCaptureBackend::isConnected() const {
    return d->x.isOpen();
}

bool X11ScreenCaptureBackend::canReadDisplay() {
    if (!isConnected())
        return false;
    return d->grabber.grab(d->x.root(), QRect(0, 0, 1, 1), true).has_value();
}

std::vector<CaptureDisplay> X11ScreenCaptureBackend::displays() {
    std::vector<CaptureDisplay> out;
    for (const Monitor& m : d->monitors())
        out.push_back(m.display);
    return out;
}

std::expected<ShareableContent, PlatformCaptureError>
X11ScreenCaptureBackend::shareableContent(bool includeDesktopWindows) {
    if (!isConnected())
        return std::unexpected(noDisplay());
    ShareableContent content;
    const std::vector<Monitor> list = d->monitors();
    for (const Monitor& m : list)
        content.displays.push_back(m.display);
    std::vector<xcb_window_t> clients = d->describer.clientsBottomToTop();
    std::reverse(clients.begin(), clients.end());
    const std::vector<xcb_window_t> menus = d->describer.openMenusTopToBottom();
    clients.insert(clients.begin(), menus.begin(), menus.end());
    QHash<qint32, int> appIndex;
    for (xcb_window_t w : clients) {
        CaptureWindow win = d->describer.describe(w);
        if (win.frame.isEmpty())
            continue; // destroyed while we asked
        if (win.type == CaptureWindowType::desktop && !includeDesktopWindows)
            continue;
        if (includeDesktopWindows && !win.isOnScreen)
            continue;
        if (win.pid && !appIndex.contains(*win.pid)) {
            appIndex.insert(*win.pid, int(content.applications.size()));
            content.applications.push_back({*win.pid, win.wmClassName, win.wmClassName});
        }
        content.windows.push_back(d->inPoints(std::move(win), list));
    }
    const qint32 own = ownProcessID();
    if (!appIndex.contains(own))
        content.applications.push_back(
            {own, QCoreApplication::applicationName(), QCoreApplication::applicationName()});
    return content;
}

std::expected<QImage, PlatformCaptureError> X11ScreenCaptureBackend::grabRoot(const QRect& rootRect) {
    return grabRoot(rootRect, 0);
}

std::expected<QImage, PlatformCaptureError> X11ScreenCaptureBackend::grabRoot(const QRect& rootRect,
                                                                              size_t keepSegmentBytes) {
    if (!isConnected())
        return std::unexpected(noDisplay());
    const xcb_screen_t* screen = d->x.screen;
    const QRect clipped = rootRect.intersected(d->x.rootBounds());
    if (clipped.isEmpty())
        return std::unexpected(
            PlatformCaptureError{QStringLiteral("The capture rectangle lies outside the screen")});
    auto image = d->grabber.grab(screen->root, clipped, screen->root_depth == 24, keepSegmentBytes);
    if (keepSegmentBytes)
        d->noteSegmentUse();
    if (!image || clipped == rootRect)
        return image;
    // Parts outside the root (a monitor larger than the framebuffer) stay black.
    QImage full(rootRect.size(), image->format());
    full.fill(0xff000000u);
    for (int y = 0; y < image->height(); ++y)
        std::memcpy(full.scanLine(y + clipped.y() - rootRect.y()) + size_t(clipped.x() - rootRect.x()) * 4,
                    image->constScanLine(y), size_t(image->width()) * 4);
    return full;
}

QRect X11ScreenCaptureBackend::sourceRectangle(const ContentFilter& filter,
                                               StreamConfiguration& configuration) const {
    const Monitor monitor = d->monitorFor(filter.display);
    const double s = monitor.display.scaleFactor;
    if (!configuration.sourceRect)
        return monitor.native;
    // Read only the asked part of the root: that is the whole point of a source rectangle. Its
    // edges are the pixels' own: widened to whole pixels, a rounding error of the points would
    // add a row or column, and the frames be resampled to the asked size.
    const QRectF& r = *configuration.sourceRect;
    const auto pixel = [s](double points) { return int(std::lround(points * s)); };
    const int left = pixel(r.left()), top = pixel(r.top());
    const QRect local(left, top, std::max(1, pixel(r.left() + r.width()) - left),
                      std::max(1, pixel(r.top() + r.height()) - top));
    configuration.sourceRect.reset();
    return QRect(monitor.native.topLeft() + local.topLeft(), local.size()).intersected(monitor.native);
}

std::expected<void, PlatformCaptureError> X11ScreenCaptureBackend::compose(QImage& image, const QRect& source,
                                                                           const ContentFilter& filter) {
    // One window's own pixels where a compositing manager keeps them; else what the screen shows,
    // less what the filter leaves out (only a filter that leaves something out pays for it).
    auto only = d->composer.keepOnlyIncluded(image, source, filter);
    if (!only)
        return std::unexpected(only.error());
    if (!*only)
        d->composer.leaveOutExcluded(image, source, filter);
    return {};
}

std::expected<QImage, PlatformCaptureError>
X11ScreenCaptureBackend::captureImage(const ContentFilter& filter, const StreamConfiguration& configuration) {
    if (!isConnected())
        return std::unexpected(noDisplay());
    StreamConfiguration rest = configuration;
    const QRect source = sourceRectangle(filter, rest);
    const QRect monitor = d->monitorFor(filter.display).native;
    // A whole monitor asked for at its size in points times its scale: those points were rounded
    // (1024 pixels at 1.5 are 682.67 points), and a pixel more or less is that rounding, not a size
    // to scale its pixels to.
    if (source == monitor && std::abs(rest.width - source.width()) <= 1 &&
        std::abs(rest.height - source.height()) <= 1) {
        rest.width = source.width();
        rest.height = source.height();
    }
    const size_t displayBytes = size_t(monitor.width()) * size_t(monitor.height()) * 4;
    auto image = grabRoot(source, displayBytes);
    if (!image)
        return image;
    if (auto composed = compose(*image, source, filter); !composed)
        return std::unexpected(composed.error());
    if (configuration.showsCursor)
        if (auto cursor = cursorImage())
            ScreenCaptureImages::paintCursor(*image, source, *cursor);
    return ScreenCaptureImages::applyConfiguration(*image, 1.0, rest);
}

std::unique_ptr<ScreenChangeWatch>
X11ScreenCaptureBackend::watchChanges(const ContentFilter& filter, const StreamConfiguration& configuration) {
    if (!isConnected())
        return nullptr;
    StreamConfiguration rest = configuration;
    // A window's own pixels change where the root shows nothing of it: the watch then only keeps
    // the layout and the cursor.
    return X11Capture::ScreenChangeWatchX11::open(d->x.displayName, sourceRectangle(filter, rest),
                                                  configuration.showsCursor,
                                                  !filter.includedWindowIDs.empty());
}

std::expected<std::optional<QImage>, PlatformCaptureError> X11ScreenCaptureBackend::captureStreamFrame(
    const ContentFilter& filter, const StreamConfiguration& configuration, ScreenChangeWatch* anyWatch) {
    if (!isConnected())
        return std::unexpected(noDisplay());
    auto* watch = dynamic_cast<X11Capture::ScreenChangeWatchX11*>(anyWatch);
    StreamConfiguration rest = configuration;
    // The stream's rectangle was fixed with its watch: no monitor list per frame.
    const QRect source = watch ? watch->source() : sourceRectangle(filter, rest);
    if (watch)
        rest.sourceRect.reset();
    const xcb_screen_t* screen = d->x.screen;
    if (source.isEmpty() || !(watch ? watch->rootBounds() : d->x.rootBounds()).contains(source))
        return ScreenCaptureBackend::captureStreamFrame(filter, configuration, nullptr);
    // The segment itself goes on to the encoder: the frame is never copied on our side. Where a
    // window of ours is left out without a compositing manager, the root and what lies beneath
    // ours are read under one hold of the server: one moment, and only ours' area composed.
    QElapsedTimer clock;
    clock.start();
    const bool held = watch && filter.includedWindowIDs.empty() &&
                      d->composer.holdServerForFrame(source, filter, watch->layout());
    const qint64 preparing = clock.nsecsElapsed();
    const auto releaseServer = qScopeGuard([&] {
        if (held)
            d->composer.releaseServer(watch->layout());
    });
    clock.start();
    auto lent = d->grabber.grabLent(screen->root, source, std::max(1, configuration.queueDepth) + 2);
    if (watch)
        watch->lastFrameCost = {clock.nsecsElapsed() / 1000, 0};
    d->noteSegmentUse(); // the stream's segments go back once it has been idle for a while
    if (!lent || !*lent)
        return lent;
    clock.start();
    const auto timesComposing = qScopeGuard([&] {
        if (watch)
            watch->lastFrameCost.composeMicros = (preparing + clock.nsecsElapsed()) / 1000;
    });
    QImage& image = **lent;
    if (watch) {
        auto only = d->composer.keepOnlyIncluded(image, source, filter, watch->layout());
        if (!only)
            return std::unexpected(only.error());
        if (!*only)
            d->composer.leaveOutExcluded(image, source, filter, watch->layout());
        // Before the cursor, whose answers come on the watch's connection.
        if (held)
            d->composer.releaseServer(watch->layout());
    } else if (auto composed = compose(image, source, filter); !composed) {
        return std::unexpected(composed.error());
    }
    if (configuration.showsCursor) {
        std::optional<CursorImage> cursor;
        if (watch) {
            // Read again only when the cursor took another image; it sits where the pointer is.
            auto& known = watch->cursor();
            if (known.generation != watch->cursorGeneration()) {
                known.image = cursorImage();
                known.generation = watch->cursorGeneration();
            }
            cursor = known.image;
            if (cursor)
                cursor->position = watch->pointer();
        } else {
            cursor = cursorImage();
        }
        if (cursor)
            ScreenCaptureImages::paintCursor(image, source, *cursor);
    }
    if (rest.width > 0 && rest.height > 0 && image.size() != QSize(rest.width, rest.height))
        return std::optional(ScreenCaptureImages::applyConfiguration(image, 1.0, rest));
    return lent;
}

bool X11ScreenCaptureBackend::hasCompositingManager() {
    return d->x.hasCompositingManager();
}

std::expected<QImage, PlatformCaptureError>
X11ScreenCaptureBackend::captureWindowImage(quint32 windowID, const WindowImageOptions& options) {
    if (!isConnected())
        return std::unexpected(noDisplay());
    const auto client = d->describer.clientRect(windowID);
    if (!client)
        return std::unexpected(PlatformCaptureError{QStringLiteral("The window no longer exists")});
    const QRect frame = d->describer.visibleFrame(windowID, *client, options.includesShadow);
    auto image = d->composer.topLevelImage(d->describer.topLevelAncestor(windowID), frame);
    if (!image) // without Composite: what the screen shows of the window's frame
        image = grabRoot(frame);
    if (image && options.showsCursor)
        if (auto cursor = cursorImage())
            ScreenCaptureImages::paintCursor(*image, frame, *cursor);
    return image;
}

std::optional<CaptureWindow> X11ScreenCaptureBackend::describeWindow(quint32 windowID) {
    if (!isConnected())
        return std::nullopt;
    CaptureWindow window = d->describer.describe(windowID);
    if (window.frame.isEmpty())
        return std::nullopt;
    return d->inPoints(std::move(window), d->monitors(false));
}

std::optional<CursorImage> X11ScreenCaptureBackend::cursorImage() {
    if (!isConnected() || !d->x.hasXfixes)
        return std::nullopt;
    xcb_connection_t* c = d->x.c;
    Reply<xcb_xfixes_get_cursor_image_reply_t> r(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!r || r->width == 0 || r->height == 0)
        return std::nullopt;
    CursorImage cursor;
    cursor.image = QImage(r->width, r->height, QImage::Format_ARGB32_Premultiplied);
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(r.get());
    for (int y = 0; y < r->height; ++y)
        std::memcpy(cursor.image.scanLine(y), pixels + size_t(y) * r->width, size_t(r->width) * 4);
    cursor.hotspot = QPoint(r->xhot, r->yhot);
    cursor.position = QPoint(r->x, r->y);
    return cursor;
}

std::optional<CaptureWindow> X11ScreenCaptureBackend::activeWindow() {
    if (!isConnected())
        return std::nullopt;
    const auto active = d->x.cardinals(d->x.root(), d->x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (active.empty() || active[0] == XCB_WINDOW_NONE)
        return std::nullopt;
    return describeWindow(active[0]);
}

int X11ScreenCaptureBackend::freeSegmentCount() const {
    return d->grabber.freeSegmentCount();
}
