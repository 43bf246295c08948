#pragma once

// A running instance driven through the area capture roads, a backdrop of a known pattern under
// them, and the checks of what each road wrote.
#include "App/X11/ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/TestPattern.h"
#include "support/TestWindowProcess.h"

#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

// Equal images, or where they first differ.
inline ::testing::AssertionResult sameImage(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height()
                                             << ", expected " << expected.width() << "x" << expected.height();
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is "
                       << QColor(actual.pixel(x, y)).name().toStdString() << ", expected "
                       << QColor(expected.pixel(x, y)).name().toStdString();
    return ::testing::AssertionSuccess();
}

// What the root shows in `r`, read from the server whatever screens Qt knows in this process (a
// monitor plugged in a moment ago included); null where `r` reaches past the root.
inline QImage rootImage(const QRect& r) {
    static xcb_connection_t* const c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) || r.isEmpty())
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QImage out(r.size(), QImage::Format_RGB32);
    // In bands: one request holds at most the server's maximum length.
    const int rows = std::max(1, int((xcb_get_maximum_request_length(c) * 4 - 64) / (r.width() * 4)));
    for (int y = 0; y < r.height(); y += rows) {
        const int n = std::min(rows, r.height() - y);
        const auto band = xcbReply(xcb_get_image_reply, c,
                                   xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, qint16(r.x()),
                                                 qint16(r.y() + y), quint16(r.width()), quint16(n), ~0u));
        if (!band || xcb_get_image_data_length(band.get()) < n * r.width() * 4)
            return {};
        for (int row = 0; row < n; ++row)
            std::memcpy(out.scanLine(y + row), xcb_get_image_data(band.get()) + size_t(row) * r.width() * 4,
                        size_t(r.width()) * 4);
    }
    // The padding byte is undefined.
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] |= 0xff000000u;
    }
    return out;
}

// A window of this process over `rect` whose content is its background pixmap: the server paints
// what an overlay uncovers at once, without waiting for this process to repaint.
class Backdrop {
public:
    explicit Backdrop(QRect rect) : m_rect(rect), m_c(xcb_connect(nullptr, nullptr)) {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t overrideRedirect = 1;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_screen->root, qint16(rect.x()),
                          qint16(rect.y()), quint16(rect.width()), quint16(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                          &overrideRedirect);
        xcb_map_window(m_c, m_window);
        showPattern();
        // Mapped and painted before anything is taken of the screen.
        const QImage pattern = testPattern(9, m_rect).convertToFormat(QImage::Format_RGB32);
        waitUntil([&] { return rootImage(m_rect) == pattern; });
    }
    ~Backdrop() { xcb_disconnect(m_c); }
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    void showPattern() { show(testPattern(9, m_rect)); }
    void showPlain(QColor colour) {
        QImage image(m_rect.size(), QImage::Format_RGB32);
        image.fill(colour);
        show(image);
    }

private:
    void show(const QImage& image) {
        const int w = image.width(), h = image.height();
        const xcb_pixmap_t pixmap = xcb_generate_id(m_c);
        xcb_create_pixmap(m_c, m_screen->root_depth, pixmap, m_window, quint16(w), quint16(h));
        const xcb_gcontext_t gc = xcb_generate_id(m_c);
        xcb_create_gc(m_c, gc, pixmap, 0, nullptr);
        const int rows = std::max(1, int((xcb_get_maximum_request_length(m_c) * 4 - 64) / (w * 4)));
        for (int y = 0; y < h; y += rows) {
            const int n = std::min(rows, h - y);
            xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, quint16(w), quint16(n), 0, qint16(y), 0,
                          m_screen->root_depth, quint32(n * w * 4), image.constScanLine(y));
        }
        xcb_change_window_attributes(m_c, m_window, XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_clear_area(m_c, 0, m_window, 0, 0, 0, 0);
        xcb_free_gc(m_c, gc);
        xcb_free_pixmap(m_c, pixmap); // the window keeps it
        sync(); // the server paints the background itself: it is on the screen once this returns
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    QRect m_rect;
    xcb_connection_t* m_c;
    xcb_screen_t* m_screen = nullptr;
    xcb_window_t m_window = 0;
};

// Presses at `from`, moves in a few steps over the pixels up to `to`, ending on the last one
// before it, which the selection takes in, and, after `beforeRelease`, lets go.
inline void dragAndHold(QPoint from, QPoint end, const std::function<void()>& beforeRelease = {}) {
    const QPoint to = end - QPoint(1, 1);
    xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
    QTest::qWait(150);
    xdotool({"mousedown", "1"});
    QTest::qWait(100);
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = from + (to - from) * i / 4;
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        QTest::qWait(80);
    }
    if (beforeRelease)
        beforeRelease();
    xdotool({"mouseup", "1"});
}

struct Instance {
    TempHome home;
    QString exportFolder = home.filePath(QStringLiteral("Out"));
    QProcess app;
    bool frozen = false; // what "screenshot.freezeArea" was set to

    explicit Instance(const QVariantMap& settings = {}) {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), exportFolder);
        for (auto it = settings.begin(); it != settings.end(); ++it)
            defaults.set(it.key(), it.value());
        defaults.synchronize();
    }
    ~Instance() {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            app.waitForFinished(5000);
        }
    }
    bool start() { return startAndAwaitLaunch(app, home); }
    bool send(const QString& url) {
        QProcess p;
        p.setProcessEnvironment(environmentFor(home, true));
        startApplication(p, {url});
        return p.waitForFinished(5000) && p.exitCode() == 0;
    }
    QStringList pngs() const {
        return QDir(exportFolder)
            .entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Time | QDir::Reversed);
    }
    bool waitForFiles(int count) {
        return waitWhileRunning(
            app, [&] { return pngs().size() == count; }, 15000);
    }
    // The file as written, its alpha kept.
    QImage stored(int index) const { return QImage(QDir(exportFolder).filePath(pngs().at(index))); }
    QImage file(int index) const { return stored(index).convertToFormat(QImage::Format_RGB32); }
    bool waitForLog(const QString& line, int count = 1) {
        return waitWhileRunning(
            app, [&] { return logText(home).count(line) >= count; }, 10000);
    }
    // The overlay is up and ready for input.
    bool openSelection(const QString& route) {
        const int sessions = logText(home).count(QStringLiteral("Area selection session started"));
        return send(route) && waitForLog(QStringLiteral("Area selection session started"), sessions + 1) &&
               waitWhileRunning(
                   app, [&] { return selectionOverlayReady(logText(home)); }, 15000);
    }
    bool pickWindowAt(QPoint p) { return ::pickWindowAt(app, home, p); }
    // From picking windows to dragging a region.
    bool switchToRegion() {
        const int toggles =
            logText(home).count(QStringLiteral("Area selection interaction mode toggled {mode=manual}"));
        xdotool({"key", "Tab"});
        return waitForLog(QStringLiteral("Area selection interaction mode toggled {mode=manual}"),
                          toggles + 1);
    }
};

// The capture kinds a person takes of a region, each writing one file of it.
enum class Road { fullscreen, inPlace, applicationRegion };

inline const char* roadName(Road road) {
    switch (road) {
    case Road::fullscreen:
        return "full screen";
    case Road::inPlace:
        return "in-place area";
    case Road::applicationRegion:
        return "region of the application capture";
    }
    return "";
}

// Takes `region` by `road` (the full screen: the monitor under the pointer, put inside `region`)
// and reads the new file into `file`. `openedAt`: where the pointer is when an area road opens its
// overlay (by default the in-place one opens at the screen's top-left corner, Application Capture
// wherever the pointer is). `ends`: where an area's drag starts and ends, both taken in (by default
// its top-left and bottom-right pixels).
inline ::testing::AssertionResult takesByRoad(Instance& instance, Road road, const QRect& region,
                                              std::optional<QPoint> openedAt, QImage& file,
                                              std::optional<std::pair<QPoint, QPoint>> ends = std::nullopt) {
    const auto [from, to] = ends.value_or(std::pair{region.topLeft(), region.bottomRight()});
    const int before = int(instance.pngs().size());
    const QString log = logText(instance.home);
    switch (road) {
    case Road::fullscreen:
        xdotool({"mousemove", "--sync", QString::number(region.center().x()),
                 QString::number(region.center().y())});
        if (!instance.send(QStringLiteral("zurivedizoduvu://capture/fullscreen")))
            return ::testing::AssertionFailure() << "the route was not handed over";
        break;
    case Road::inPlace: {
        const QPoint at = openedAt.value_or(QPoint(5, 5));
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        if (!instance.send(QStringLiteral("zurivedizoduvu://capture/area")) ||
            !instance.waitForLog(QStringLiteral("Inline area annotate overlay shown"),
                                 int(log.count(QStringLiteral("Inline area annotate overlay shown"))) + 1))
            return ::testing::AssertionFailure()
                   << "no overlay: " << logText(instance.home).mid(log.size()).toStdString();
        dragAndHold(from, to + QPoint(1, 1));
        xdotool({"key", "--clearmodifiers", "ctrl+s"});
        break;
    }
    case Road::applicationRegion:
        if (openedAt)
            xdotool({"mousemove", QString::number(openedAt->x()), QString::number(openedAt->y())});
        if (!instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")) ||
            !instance.switchToRegion())
            return ::testing::AssertionFailure()
                   << "no selection: " << logText(instance.home).right(3000).toStdString();
        dragAndHold(from, to + QPoint(1, 1));
        break;
    }
    if (!instance.waitForFiles(before + 1))
        return ::testing::AssertionFailure()
               << "no file: " << logText(instance.home).right(3000).toStdString();
    file = instance.stored(before);
    return ::testing::AssertionSuccess();
}

// Takes `region` by `road` as takesByRoad does and says whether the new file shows the backdrop's
// pattern there.
inline ::testing::AssertionResult capturesThePattern(Instance& instance, Road road, const QRect& region,
                                                     std::optional<QPoint> openedAt = std::nullopt) {
    QImage file;
    if (auto taken = takesByRoad(instance, road, region, openedAt, file); !taken)
        return taken;
    return sameImage(file.convertToFormat(QImage::Format_RGB32), testPattern(9, region));
}

// Another application's window of pattern 4 at `geometry` for a window pick, framed and active:
// framed before the capture reads it, or the capture may see it without its decorations.
struct PickedWindow {
    TestWindowProcess process;
    std::optional<X11WindowPlacement> placed;

    static TestWindowProcess::Options options(const QRect& geometry) {
        TestWindowProcess::Options o;
        o.instance = QStringLiteral("picked");
        o.windowClass = QStringLiteral("Picked");
        o.title = QStringLiteral("Picked window");
        o.geometry = geometry;
        o.pattern = 4;
        return o;
    }
    explicit PickedWindow(const QRect& geometry) : process(options(geometry)), size(geometry.size()) {
        placed = process.waitUntilFramed();
        if (placed)
            xdotool({"windowactivate", QString::number(process.windowID())});
    }
    // Whether `file` holds the window's own pixels in its client area, inside the frame the window
    // manager drew.
    ::testing::AssertionResult isIn(const QImage& file) const {
        if (!placed)
            return ::testing::AssertionFailure() << "the window was never framed";
        return sameImage(file.copy(QRect(placed->left, placed->top, size.width(), size.height())),
                         testPattern(4, QRect(QPoint(0, 0), size)));
    }

private:
    QSize size;
};
