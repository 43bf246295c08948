#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/TestCompositor.h"
#include "support/TestMonitors.h"
#include "support/TestPattern.h"
#include "support/TestWindowProcess.h"

#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <xcb/xcb.h>

namespace {

// Equal images, or where they first differ.
::testing::AssertionResult sameImage(const QImage& actual, const QImage& expected) {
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
        waitUntil([&] {
            return QGuiApplication::primaryScreen()
                       ->grabWindow(0, m_rect.x(), m_rect.y(), m_rect.width(), m_rect.height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32) == pattern;
        });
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
void dragAndHold(QPoint from, QPoint end, const std::function<void()>& beforeRelease = {}) {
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
        p.start(executable(), {url});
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
    QImage file(int index) const {
        return QImage(QDir(exportFolder).filePath(pngs().at(index))).convertToFormat(QImage::Format_RGB32);
    }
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

const char* roadName(Road road) {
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
// and says whether the new file shows the backdrop's pattern there.
::testing::AssertionResult capturesThePattern(Instance& instance, Road road, const QRect& region) {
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
        xdotool({"mousemove", "5", "5"});
        if (!instance.send(QStringLiteral("zurivedizoduvu://capture/area")) ||
            !instance.waitForLog(QStringLiteral("Inline area annotate overlay shown"),
                                 int(log.count(QStringLiteral("Inline area annotate overlay shown"))) + 1))
            return ::testing::AssertionFailure()
                   << "no overlay: " << logText(instance.home).mid(log.size()).toStdString();
        dragAndHold(region.topLeft(), region.bottomRight() + QPoint(1, 1));
        xdotool({"key", "--clearmodifiers", "ctrl+s"});
        break;
    }
    case Road::applicationRegion:
        if (!instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")) ||
            !instance.switchToRegion())
            return ::testing::AssertionFailure()
                   << "no selection: " << logText(instance.home).right(3000).toStdString();
        dragAndHold(region.topLeft(), region.bottomRight() + QPoint(1, 1));
        break;
    }
    if (!instance.waitForFiles(before + 1))
        return ::testing::AssertionFailure()
               << "no file: " << logText(instance.home).right(3000).toStdString();
    return sameImage(instance.file(before), testPattern(9, region));
}

} // namespace

// The window-pick route: a click on another application's window writes that window's pixels.
TEST(AreaCaptureProcess, ApplicationRoutePicksTheClickedWindow) {
    TestWindowProcess::Options o;
    o.instance = QStringLiteral("picked");
    o.windowClass = QStringLiteral("Picked");
    o.title = QStringLiteral("Picked window");
    o.geometry = QRect(420, 260, 300, 200);
    o.pattern = 4;
    TestWindowProcess window(o);
    // Framed before the capture reads it, or the capture may see it without its decorations.
    const auto placed = window.waitUntilFramed();
    ASSERT_TRUE(placed);
    xdotool({"windowactivate", QString::number(window.windowID())});

    Instance instance;
    ASSERT_TRUE(instance.start()) << logText(instance.home).toStdString();
    ASSERT_TRUE(instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")))
        << logText(instance.home).toStdString();
    ASSERT_TRUE(instance.pickWindowAt({570, 360})) << logText(instance.home).toStdString();
    ASSERT_TRUE(instance.waitForFiles(1)) << logText(instance.home).toStdString();
    const QImage saved = instance.file(0);
    const QString log = logText(instance.home);
    EXPECT_TRUE(log.contains(QStringLiteral("Area selection completed {displayID=")) &&
                log.contains(QStringLiteral("target=window}")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Window capture started {windowID=%1}").arg(window.windowID())))
        << log.toStdString();
    // The client area inside the frame the window manager drew.
    EXPECT_TRUE(sameImage(saved.copy(QRect(placed->left, placed->top, 300, 200)),
                          testPattern(4, QRect(0, 0, 300, 200))))
        << log.toStdString();
}

// A dragged region is stored, and the repeat-area route captures it again.
TEST(AreaCaptureProcess, RepeatAreaReusesTheDraggedRectangle) {
    Backdrop backdrop(QGuiApplication::primaryScreen()->geometry());

    Instance instance;
    ASSERT_TRUE(instance.start()) << logText(instance.home).toStdString();
    ASSERT_TRUE(instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")));
    ASSERT_TRUE(instance.switchToRegion()) << logText(instance.home).toStdString();
    dragAndHold({100, 120}, {260, 220});
    ASSERT_TRUE(instance.waitForFiles(1)) << logText(instance.home).toStdString();
    const QImage first = instance.file(0);
    EXPECT_TRUE(sameImage(first, testPattern(9, QRect(100, 120, 160, 100))))
        << logText(instance.home).toStdString();

    ASSERT_TRUE(instance.send(QStringLiteral("zurivedizoduvu://capture/repeat-area")));
    ASSERT_TRUE(instance.waitForFiles(2)) << logText(instance.home).toStdString();
    EXPECT_TRUE(sameImage(instance.file(1), first));
    EXPECT_TRUE(logText(instance.home).contains("Repeat area capture started {rect=160x100}"));
}

// Frozen: only the monitor under the pointer is frozen at the start; the second, smaller monitor
// is frozen when the pointer first moves onto it, and the file equals the pattern across the seam.
TEST(AreaCaptureProcess, FrozenSelectionAcrossMonitorsFreezesTheSecondLazily) {
    TestMonitors monitors;
    ASSERT_TRUE(monitors.isSet());
    Backdrop backdrop(QRect(0, 0, 1920, 1080));

    Instance instance({{QStringLiteral("screenshot.freezeArea"), true}});
    ASSERT_TRUE(instance.start()) << logText(instance.home).toStdString();
    xdotool({"mousemove", "600", "300"});
    ASSERT_TRUE(instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")));
    ASSERT_TRUE(instance.switchToRegion()) << logText(instance.home).toStdString();
    EXPECT_TRUE(logText(instance.home).contains("Frozen area snapshot prepared {"));
    EXPECT_FALSE(logText(instance.home).contains("Lazy frozen display snapshot prepared {"));
    xdotool({"mousemove", "1500", "200"});
    QTest::qWait(100);
    xdotool({"mousemove", "1510", "210"});
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Lazy frozen display snapshot prepared {")))
        << logText(instance.home).toStdString();
    // Hide the pattern: whatever is captured now must come from the stills.
    backdrop.showPlain(Qt::magenta);
    dragAndHold({1200, 100}, {1400, 200});
    ASSERT_TRUE(instance.waitForFiles(1)) << logText(instance.home).toStdString();
    EXPECT_TRUE(sameImage(instance.file(0), testPattern(9, QRect(1200, 100, 200, 100))))
        << logText(instance.home).toStdString();
}

// A drag from the screen's first pixel to its last selects the whole screen, both corners in.
TEST(AreaCaptureProcess, ACornerToCornerDragSelectsTheWholeScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Backdrop backdrop(screen);
    Instance instance({{QStringLiteral("screenshot.freezeArea"), true}});
    ASSERT_TRUE(instance.start()) << logText(instance.home).toStdString();
    ASSERT_TRUE(instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")));
    ASSERT_TRUE(instance.switchToRegion()) << logText(instance.home).toStdString();
    dragAndHold(screen.topLeft(), screen.bottomRight() + QPoint(1, 1)); // ends on (1919, 1079)
    ASSERT_TRUE(instance.waitForFiles(1)) << logText(instance.home).toStdString();
    EXPECT_TRUE(sameImage(instance.file(0), testPattern(9, screen))) << logText(instance.home).toStdString();
}

// Live: the window below changes between the press and the release; the file shows it at the
// release and not a pixel of the overlay.
TEST(AreaCaptureProcess, LiveSelectionShowsTheContentAtMouseUp) {
    Backdrop backdrop(QGuiApplication::primaryScreen()->geometry());
    backdrop.showPlain(Qt::red);

    // The passthrough tap holds Tab too: it switches to dragging as on the overlay.
    Instance instance({{QStringLiteral("screenshot.freezeArea"), false}});
    ASSERT_TRUE(instance.start()) << logText(instance.home).toStdString();
    ASSERT_TRUE(instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")));
    ASSERT_TRUE(instance.switchToRegion()) << logText(instance.home).toStdString();
    dragAndHold({300, 300}, {500, 420}, [&] { backdrop.showPlain(Qt::green); });
    ASSERT_TRUE(instance.waitForFiles(1)) << logText(instance.home).toStdString();
    const QImage saved = instance.file(0);
    ASSERT_EQ(saved.size(), QSize(200, 120));
    QImage green(saved.size(), QImage::Format_RGB32);
    green.fill(Qt::green);
    EXPECT_TRUE(sameImage(saved, green));
    EXPECT_TRUE(logText(instance.home).contains("Area captured from mouse-up fast snapshot {"));
}

// A desktop of one colour and no root pixmap: the live selection over it saves that colour.
TEST(AreaCaptureProcess, LiveSelectionOverABareSolidDesktopSavesItsColour) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xsetroot"), {"-solid", "#3366cc"}), 0);
    Instance instance({{QStringLiteral("screenshot.freezeArea"), false}});
    ASSERT_TRUE(instance.start()) << logText(instance.home).toStdString();
    ASSERT_TRUE(instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")));
    ASSERT_TRUE(instance.switchToRegion()) << logText(instance.home).toStdString();
    dragAndHold({700, 500}, {860, 600});
    ASSERT_TRUE(instance.waitForFiles(1)) << logText(instance.home).toStdString();
    QProcess::execute(QStringLiteral("xsetroot"), {"-solid", "black"});
    const QImage saved = instance.file(0);
    ASSERT_EQ(saved.size(), QSize(160, 100));
    QImage solid(saved.size(), QImage::Format_RGB32);
    solid.fill(QColor(0x33, 0x66, 0xcc));
    EXPECT_TRUE(sameImage(saved, solid));
}

// Eight windows of other applications under a live overlay, with and without a compositor: the
// file is what the screen shows there, without a pixel of the overlay (dim, border, bubble).
TEST(AreaCaptureProcess, LiveSelectionOverEightWindowsHoldsNoOverlayPixel) {
    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "xcompmgr" : "no compositor");
        std::unique_ptr<TestCompositor> compositor;
        if (compositing) {
            compositor = std::make_unique<TestCompositor>();
            ASSERT_TRUE(compositor->isRunning());
        }
        std::vector<std::unique_ptr<TestWindowProcess>> windows;
        for (int i = 0; i < 8; ++i) {
            TestWindowProcess::Options o;
            o.instance = QStringLiteral("under%1").arg(i);
            o.windowClass = QStringLiteral("Under");
            o.title = QStringLiteral("Under %1").arg(i);
            o.geometry = QRect(80 + (i % 4) * 260, 120 + (i / 4) * 300, 240, 240);
            o.pattern = i + 1;
            windows.push_back(std::make_unique<TestWindowProcess>(o));
        }
        for (auto& w : windows)
            ASSERT_TRUE(w->waitUntilShown());
        settledScreen(QRect(100, 150, 900, 500)); // every window painted
        Instance instance({{QStringLiteral("screenshot.freezeArea"), false}});
        ASSERT_TRUE(instance.start()) << logText(instance.home).toStdString();
        ASSERT_TRUE(instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")));
        ASSERT_TRUE(instance.switchToRegion()) << logText(instance.home).toStdString();
        dragAndHold({100, 150}, {1000, 650});
        ASSERT_TRUE(instance.waitForFiles(1)) << logText(instance.home).toStdString();
        // The screen as it stands once the overlay has gone from it.
        const QImage screen = settledScreen(QRect(100, 150, 900, 500)).convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(sameImage(instance.file(0), screen)) << logText(instance.home).toStdString();
        EXPECT_TRUE(logText(instance.home).contains("Area captured from mouse-up fast snapshot {"));
    }
}

// Repeat Area takes again the last area dragged in Application Capture, live or frozen: the
// in-place area capture keeps none, and before any the refusal names the capture that keeps one.
TEST(AreaCaptureProcess, RepeatAreaAfterEachAreaRoad) {
    Backdrop backdrop(QGuiApplication::primaryScreen()->geometry());
    struct Row {
        bool freeze;
        Road road;
        QRect region;
        std::optional<QRect> repeated; // nothing: refused
    };
    const Row rows[] = {
        {false, Road::inPlace, QRect(100, 120, 160, 100), std::nullopt},
        {false, Road::applicationRegion, QRect(400, 300, 200, 120), QRect(400, 300, 200, 120)},
        {false, Road::inPlace, QRect(900, 500, 120, 80), QRect(400, 300, 200, 120)},
        {true, Road::applicationRegion, QRect(1200, 600, 240, 160), QRect(1200, 600, 240, 160)},
    };
    std::unique_ptr<Instance> instance;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(roadName(row.road)) + (row.freeze ? ", frozen" : ", live"));
        // A fresh instance, with no area kept, for each setting of freezing.
        if (!instance || instance->frozen != row.freeze) {
            instance.reset();
            instance =
                std::make_unique<Instance>(QVariantMap{{QStringLiteral("screenshot.freezeArea"), row.freeze},
                                                       {QStringLiteral("download.asksForLocation"), false}});
            instance->frozen = row.freeze;
            ASSERT_TRUE(instance->start()) << logText(instance->home).toStdString();
        }
        ASSERT_TRUE(capturesThePattern(*instance, row.road, row.region));
        const int files = int(instance->pngs().size());
        const QString refused = QStringLiteral("Repeat area capture skipped: no stored area");
        const int refusals = int(logText(instance->home).count(refused));
        const int notices = int(notificationBodies(QStringLiteral("Repeat Area Rovozizoro")).size());
        ASSERT_TRUE(instance->send(QStringLiteral("zurivedizoduvu://capture/repeat-area")));
        if (!row.repeated) {
            ASSERT_TRUE(instance->waitForLog(refused, refusals + 1)) << logText(instance->home).toStdString();
            // Said where a person looks: a notification where the desktop shows them.
            if (!qEnvironmentVariableIsEmpty("ZR_FAKE_NOTIFICATIONS_LOG")) {
                QStringList bodies;
                EXPECT_TRUE(waitWhileRunning(
                    instance->app,
                    [&] {
                        bodies = notificationBodies(QStringLiteral("Repeat Area Rovozizoro"));
                        return bodies.size() > notices;
                    },
                    10000));
                EXPECT_TRUE(
                    bodies.value(notices).contains(QStringLiteral("drag an area in Application Capture")))
                    << bodies.join(u'|').toStdString();
            }
            EXPECT_EQ(instance->pngs().size(), files);
            continue;
        }
        ASSERT_TRUE(instance->waitForFiles(files + 1)) << logText(instance->home).toStdString();
        EXPECT_TRUE(sameImage(instance->file(files), testPattern(9, *row.repeated)));
    }
}

// Monitors set, resized and taken away while the application runs, and the one output given
// another mode: every capture kind takes its picture from the layout of the moment.
TEST(AreaCaptureProcess, CapturesFollowTheMonitorLayoutChangedAfterTheStart) {
    Backdrop backdrop(QRect(0, 0, 1920, 1080));
    Instance instance({{QStringLiteral("download.asksForLocation"), false}});
    ASSERT_TRUE(instance.start()) << logText(instance.home).toStdString();
    // Once on the layout of the start, so that what the application knows of it is in use.
    ASSERT_TRUE(capturesThePattern(instance, Road::fullscreen, QRect(0, 0, 1920, 1080)));

    const QList<Road> roads{Road::fullscreen, Road::inPlace, Road::applicationRegion};
    {
        TestMonitors monitors;
        ASSERT_TRUE(monitors.isSet());
        // The second monitor ("ZR-B", 640 x 480 at 1280, 0): the whole of it, and a region of it.
        for (const Road road : roads) {
            SCOPED_TRACE(roadName(road));
            EXPECT_TRUE(capturesThePattern(instance, road,
                                           road == Road::fullscreen ? QRect(1280, 0, 640, 480)
                                                                    : QRect(1400, 100, 300, 240)));
        }
    }
    // Back to one monitor: a region across the seam there was, and the whole screen.
    for (const Road road : roads) {
        SCOPED_TRACE(std::string("back on one monitor, ") + roadName(road));
        EXPECT_TRUE(capturesThePattern(
            instance, road, road == Road::fullscreen ? QRect(0, 0, 1920, 1080) : QRect(1200, 300, 200, 160)));
    }
    {
        TestOutputMode smaller(QSize(1280, 720));
        ASSERT_TRUE(smaller.isSet());
        for (const Road road : roads) {
            SCOPED_TRACE(std::string("output at 1280 x 720, ") + roadName(road));
            EXPECT_TRUE(capturesThePattern(instance, road,
                                           road == Road::fullscreen ? QRect(0, 0, 1280, 720)
                                                                    : QRect(900, 400, 300, 200)));
        }
    }
    SCOPED_TRACE("output back at 1920 x 1080");
    EXPECT_TRUE(capturesThePattern(instance, Road::inPlace, QRect(1500, 700, 300, 200)));
}
