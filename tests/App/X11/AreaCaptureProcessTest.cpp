#include "AreaCaptureSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/TestCompositor.h"
#include "support/TestMonitors.h"
#include "support/TestPattern.h"
#include "support/TestWindowProcess.h"

#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <xcb/xcb.h>

// The window-pick route: a click on another application's window writes that window's pixels.
TEST(AreaCaptureProcess, ApplicationRoutePicksTheClickedWindow) {
    const PickedWindow window(QRect(420, 260, 300, 200));
    ASSERT_TRUE(window.placed);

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
    EXPECT_TRUE(
        log.contains(QStringLiteral("Window capture started {windowID=%1}").arg(window.process.windowID())))
        << log.toStdString();
    EXPECT_TRUE(window.isIn(saved)) << log.toStdString();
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
