#include "App/X11/AreaCaptureSupport.h"
#include "App/X11/Recording/RecordingProcessSupport.h"

#include "support/ImagePsnr.h"
#include "support/ScopedEnv.h"
#include "support/TestCompositor.h"
#include "support/TestMonitors.h"
#include "support/TestWindowProcess.h"
#include "support/X11WindowSearch.h"

#include <gtest/gtest.h>

// Geometries read as X gives them. Found by argument lookup: QRect lives in the global namespace.
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
}

namespace {

using Output = TestOutputs::Output;

// The bounds of the monitors the server lists.
QRect rootOf(const QMap<QString, QRect>& monitors) {
    QRect all;
    for (const QRect& m : monitors)
        all |= m;
    return all;
}

// The instance in `home` has taken the screens the server lists: it logs each change it sees.
bool screensSeen(const TempHome& home, int changesBefore) {
    const QString line = QStringLiteral("Screens changed {");
    const QString log = logText(home);
    if (log.count(line) <= changesBefore)
        return false;
    const QString last = logSinceLast(log, line).section(u'\n', 0, 0);
    for (auto [name, frame] : TestOutputs::monitors().asKeyValueRange())
        if (!last.contains(QStringLiteral("%1 %2x%3+%4+%5")
                               .arg(name)
                               .arg(frame.width())
                               .arg(frame.height())
                               .arg(frame.x())
                               .arg(frame.y())))
            return false;
    return true;
}

// Rearranges the outputs while the instance in `home` runs and waits until it has taken the layout.
::testing::AssertionResult rearrange(QProcess& app, const TempHome& home, const std::vector<Output>& on,
                                     const QStringList& off = {}) {
    const int changes = int(logText(home).count(QStringLiteral("Screens changed {")));
    if (!TestOutputs::arrange(on, off))
        return ::testing::AssertionFailure() << "the server did not take the layout";
    if (!waitWhileRunning(
            app, [&] { return screensSeen(home, changes); }, 10000))
        return ::testing::AssertionFailure() << "the application did not take the layout:\n"
                                             << logText(home).right(2000).toStdString();
    return ::testing::AssertionSuccess();
}

const QSize fullHD(1920, 1080), sxga(1280, 1024);

// What a failed row left open must not hold the rows after it.
void leaveNothingOpen() {
    xdotool({"key", "Escape"});
    xdotool({"key", "Escape"});
    waitUntil(inputIsFree, 5000);
}

} // namespace

// A monitor plugged in right and left of the first after the start, a larger mode, a monitor moved
// and one switched off: every capture road takes its picture from the layout of the moment, each
// file the screen's own pixels (none black), Application Capture from either monitor.
TEST(MonitorsProcess, EveryCaptureRoadFollowsTheOutputsChangedAfterTheStart) {
    ASSERT_TRUE(TestOutputs::isDummyServer()) << "needs ZR_TEST_XSERVER=xorg-dummy";
    const TestOutputs outputs;
    Instance instance({{QStringLiteral("download.asksForLocation"), false}});
    ASSERT_TRUE(instance.start()) << logText(instance.home).toStdString();

    struct Shot {
        Road road;
        QRect region;
        std::optional<QPoint> openedAt;
    };
    struct Step {
        const char* layout;
        std::vector<Output> on;
        QStringList off;
        std::vector<Shot> shots;
    };
    const Step steps[] = {
        {"a monitor plugged in right",
         {{"DUMMY0", fullHD, {0, 0}}, {"DUMMY1", sxga, {1920, 0}}},
         {},
         {{Road::fullscreen, {1920, 0, 1280, 1024}, {}},
          {Road::fullscreen, {0, 0, 1920, 1080}, {}},
          {Road::inPlace, {100, 120, 300, 200}, QPoint(5, 5)},
          {Road::inPlace, {1800, 300, 300, 200}, QPoint(5, 5)},
          {Road::applicationRegion, {2200, 200, 400, 300}, QPoint(600, 400)},
          {Road::applicationRegion, {300, 300, 400, 200}, QPoint(2500, 500)},
          {Road::applicationRegion, {1700, 600, 400, 200}, QPoint(2500, 500)}}},
        {"a monitor plugged in left",
         {{"DUMMY1", sxga, {0, 0}}, {"DUMMY0", fullHD, {1280, 0}}},
         {},
         {{Road::fullscreen, {0, 0, 1280, 1024}, {}},
          {Road::fullscreen, {1280, 0, 1920, 1080}, {}},
          {Road::inPlace, {1100, 200, 400, 300}, QPoint(1400, 100)},
          {Road::applicationRegion, {100, 100, 300, 200}, QPoint(2000, 500)}}},
        {"the first monitor's mode raised",
         {{"DUMMY0", QSize(2560, 1440), {0, 0}}},
         {"DUMMY1"},
         {{Road::fullscreen, {0, 0, 2560, 1440}, {}},
          {Road::inPlace, {2000, 1100, 300, 200}, QPoint(5, 5)},
          {Road::applicationRegion, {2100, 1150, 300, 200}, QPoint(400, 300)}}},
        {"a monitor moved below the first",
         {{"DUMMY0", fullHD, {0, 0}}, {"DUMMY1", sxga, {320, 1080}}},
         {},
         {{Road::fullscreen, {320, 1080, 1280, 1024}, {}},
          {Road::applicationRegion, {500, 1300, 300, 200}, QPoint(900, 500)},
          {Road::inPlace, {400, 900, 300, 300}, QPoint(5, 5)}}},
        {"the second monitor switched off",
         {{"DUMMY0", fullHD, {0, 0}}},
         {"DUMMY1"},
         {{Road::fullscreen, {0, 0, 1920, 1080}, {}}, {Road::inPlace, {1500, 700, 300, 200}, QPoint(5, 5)}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.layout);
        ASSERT_TRUE(rearrange(instance.app, instance.home, step.on, step.off));
        const Backdrop backdrop(rootOf(TestOutputs::monitors()));
        for (const Shot& shot : step.shots) {
            SCOPED_TRACE(std::string(roadName(shot.road)) + " of " + std::to_string(shot.region.x()) + "," +
                         std::to_string(shot.region.y()));
            const auto taken = capturesThePattern(instance, shot.road, shot.region, shot.openedAt);
            EXPECT_TRUE(taken);
            if (!taken)
                leaveNothingOpen();
        }
    }
}

// On a monitor plugged in after the start, from Application Capture opened on the first, with and
// without a compositor: a click picks the window there, a drag there is kept for Repeat Area, which
// takes it again; and two seconds recorded there hold what the monitor showed.
TEST(MonitorsProcess, OnAMonitorPluggedInAfterTheStartAWindowIsPickedAnAreaRepeatedAndRecorded) {
    ASSERT_TRUE(TestOutputs::isDummyServer()) << "needs ZR_TEST_XSERVER=xorg-dummy";
    const TestOutputs outputs;
    const std::vector<Output> plugged{{"DUMMY0", fullHD, {0, 0}}, {"DUMMY1", sxga, {1920, 0}}};
    // Each instance starts on the first monitor alone.
    const auto unplug = [] { return TestOutputs::arrange({{"DUMMY0", fullHD, {0, 0}}}, {"DUMMY1"}); };
    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "xcompmgr" : "no compositor");
        TestCompositor compositor(compositing);
        ASSERT_TRUE(compositor.isReady());
        ASSERT_TRUE(unplug());
        Instance instance({{QStringLiteral("download.asksForLocation"), false}});
        ASSERT_TRUE(instance.start()) << logText(instance.home).toStdString();
        ASSERT_TRUE(rearrange(instance.app, instance.home, plugged));
        const Backdrop backdrop(QRect(0, 0, 3200, 1080));
        {
            const PickedWindow window(QRect(2300, 300, 300, 200));
            ASSERT_TRUE(window.placed);

            xdotool({"mousemove", "600", "400"});
            ASSERT_TRUE(instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")))
                << logText(instance.home).toStdString();
            ASSERT_TRUE(instance.pickWindowAt({2450, 400})) << logText(instance.home).toStdString();
            ASSERT_TRUE(instance.waitForFiles(1)) << logText(instance.home).toStdString();
            EXPECT_TRUE(window.isIn(instance.file(0))) << logText(instance.home).right(3000).toStdString();
        }

        const QRect region(2700, 600, 260, 180);
        ASSERT_TRUE(capturesThePattern(instance, Road::applicationRegion, region, QPoint(600, 400)));
        ASSERT_TRUE(instance.send(QStringLiteral("zurivedizoduvu://capture/repeat-area")));
        ASSERT_TRUE(instance.waitForFiles(3)) << logText(instance.home).toStdString();
        EXPECT_TRUE(sameImage(instance.file(2), testPattern(9, region)));
    }

    ASSERT_TRUE(unplug());
    RecordingInstance recorder{{{QStringLiteral("recording.captureAudio"), false}}};
    ASSERT_TRUE(recorder.start()) << recorder.log().toStdString();
    ASSERT_TRUE(rearrange(recorder.app, recorder.home, plugged));
    const Backdrop backdrop(QRect(0, 0, 3200, 1080));
    const QRect area(2200, 200, 400, 300);
    ASSERT_TRUE(recorder.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), area.topLeft(),
                                    area.bottomRight() - QPoint(1, 1)))
        << recorder.log().toStdString();
    ASSERT_TRUE(recorder.pressRecord());
    ASSERT_TRUE(recorder.waitForRecording()) << recorder.log().toStdString();
    QTest::qWait(2000); // what is recorded: two seconds of it
    ASSERT_TRUE(recorder.stopWithShortcut()) << recorder.log().toStdString();
    const QStringList movies = recorder.movies();
    ASSERT_EQ(movies.size(), 1) << recorder.log().toStdString();
    const MovieFacts facts = movieFacts(movies.first());
    EXPECT_GE(facts.duration, 1.5);
    QTemporaryDir frames;
    const QImage frame = movieLastFrame(movies.first(), frames.path());
    ASSERT_FALSE(frame.isNull());
    EXPECT_GT(imagePsnr(frame.copy(QRect(QPoint(0, 0), area.size())).convertToFormat(QImage::Format_RGB32),
                        testPattern(9, area)),
              30.0);
}

namespace {

// The X geometry of each mapped window of the process `pid`.
QList<QRect> windowsOf(qint64 pid) {
    QList<QRect> out;
    for (const QString& id :
         run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)})
             .split(u'\n', Qt::SkipEmptyParts))
        if (const QRect r = windowIdGeometry(id); !r.isEmpty())
            out << r;
    return out;
}

} // namespace

// A pin and the quick-access stack on a monitor that is switched off come back wholly on the one
// that is left, the stack in its corner there.
TEST(MonitorsProcess, APinAndACardOnAMonitorSwitchedOffComeBackOnTheOneLeft) {
    ASSERT_TRUE(TestOutputs::isDummyServer()) << "needs ZR_TEST_XSERVER=xorg-dummy";
    const TestOutputs outputs;
    Instance instance;
    showQuickAccessCards(instance.home, 600);
    ASSERT_TRUE(instance.start()) << logText(instance.home).toStdString();
    ASSERT_TRUE(
        rearrange(instance.app, instance.home, {{"DUMMY0", fullHD, {0, 0}}, {"DUMMY1", sxga, {1920, 0}}}));
    const QRect second(1920, 0, 1280, 1024);
    const QRect panel(second.right() + 1 - 20 - 204, second.bottom() + 1 - 20 - 616, 204, 616);
    const auto capture = [&](int cards) {
        xdotool({"mousemove", "--sync", QString::number(second.center().x()),
                 QString::number(second.center().y())});
        return instance.send(QStringLiteral("zurivedizoduvu://capture/fullscreen")) &&
               instance.waitForLog(QStringLiteral("Quick access screenshot added"), cards) &&
               waitWhileRunning(
                   instance.app,
                   [&] {
                       return quickAccessAtRest(logText(instance.home)) &&
                              windowGeometry("^Quick access$") == panel;
                   },
                   10000);
    };
    ASSERT_TRUE(capture(1)) << logText(instance.home).toStdString();
    const QPoint card(panel.center().x(), panel.bottom() - 12 - 56);
    xdotool({"mousemove", "--sync", QString::number(card.x()), QString::number(card.y())});
    ASSERT_TRUE(waitWhileRunning(
        instance.app, [&] { return quickAccessHoverArmed(logText(instance.home)); }, 10000))
        << logText(instance.home).toStdString();
    xdotool({"key", "ctrl+p"});
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Quick access item pinned")))
        << logText(instance.home).toStdString();
    ASSERT_TRUE(capture(2)) << logText(instance.home).toStdString();
    const QList<QRect> before = windowsOf(instance.app.processId());
    ASSERT_GE(before.size(), 2);
    for (const QRect& w : before)
        ASSERT_TRUE(second.contains(w)) << w.x() << "," << w.y() << " " << w.width() << "x" << w.height();

    xdotool({"mousemove", "--sync", "600", "400"});
    ASSERT_TRUE(rearrange(instance.app, instance.home, {{"DUMMY0", fullHD, {0, 0}}}, {"DUMMY1"}));
    const QRect first(0, 0, 1920, 1080);
    QList<QRect> after;
    EXPECT_TRUE(waitWhileRunning(
        instance.app,
        [&] {
            after = windowsOf(instance.app.processId());
            return after.size() == before.size() &&
                   std::all_of(after.begin(), after.end(), [&](const QRect& w) { return first.contains(w); });
        },
        10000))
        << logText(instance.home).right(3000).toStdString();
    // The stack in its corner of the monitor left.
    EXPECT_TRUE(waitWhileRunning(
        instance.app,
        [&] {
            return windowGeometry("^Quick access$") ==
                   QRect(first.right() + 1 - 20 - 204, first.bottom() + 1 - 20 - 616, 204, 616);
        },
        10000));
}

namespace {

// The X geometry of the mapped selection overlays.
QList<QRect> overlayGeometries() {
    QList<QRect> out;
    for (const QString& id :
         run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Area selection"})
             .split(u'\n', Qt::SkipEmptyParts))
        out << windowIdGeometry(id);
    std::sort(out.begin(), out.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    return out;
}

// The desktop's resources say `dpi` (Xft.dpi) while it lives, as a desktop's scale setting does:
// Qt scales an application started meanwhile by dpi / 96.
class DesktopDpi {
public:
    explicit DesktopDpi(int dpi) {
        QProcess p;
        p.start(QStringLiteral("xrdb"), {QStringLiteral("-merge")});
        p.waitForStarted();
        p.write(QStringLiteral("Xft.dpi: %1\n").arg(dpi).toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(10000);
    }
    ~DesktopDpi() { QProcess::execute(QStringLiteral("xrdb"), {QStringLiteral("-remove")}); }
    DesktopDpi(const DesktopDpi&) = delete;
    DesktopDpi& operator=(const DesktopDpi&) = delete;
};

// Starts the instance with Qt's per-screen factors `screenFactors` (QT_SCREEN_SCALE_FACTORS), or none.
bool startScaled(Instance& instance, const char* screenFactors) {
    QProcessEnvironment scaled;
    if (screenFactors)
        scaled.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QString::fromLatin1(screenFactors));
    return startAndAwaitLaunch(instance.app, instance.home, scaled);
}

// The monitors from left to right, as the overlays are listed.
QList<QRect> leftToRight(const QMap<QString, QRect>& monitors) {
    QList<QRect> out = monitors.values();
    std::sort(out.begin(), out.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    return out;
}

} // namespace

// A scaled desktop, one monitor and two, by the desktop's dpi and by Qt's per-screen factors: the
// selection overlays lie on the monitors' pixels, and a drag on each monitor writes its area; the
// full screen of a monitor whose pixels are no whole number of points is its pixels, no row more.
TEST(MonitorsProcess, AScaledDesktopPlacesTheOverlaysOnTheMonitorsAndADragWritesItsArea) {
    ASSERT_TRUE(TestOutputs::isDummyServer()) << "needs ZR_TEST_XSERVER=xorg-dummy";
    struct Row {
        const char* name;
        int dpi;
        const char* screenFactors; // QT_SCREEN_SCALE_FACTORS, or none
        std::optional<QSize> second;
        bool drags; // else a full-screen capture of each monitor alone
    };
    const QSize wholePoints(1440, 900); // whole points at 1.5 and 2
    const Row rows[] = {
        {"scale 1.5, one monitor", 144, nullptr, std::nullopt, true},
        {"scale 2, one monitor", 192, nullptr, std::nullopt, true},
        {"scale 1.5, two monitors", 144, nullptr, wholePoints, true},
        {"scale 2, two monitors", 192, nullptr, wholePoints, true},
        {"per-monitor 1.5 and 1", 96, "DUMMY0=1.5;DUMMY1=1", wholePoints, true},
        {"scale 1.5, a monitor of no whole number of points", 144, nullptr, sxga, false},
    };
    const TestOutputs outputs;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Output> on{{"DUMMY0", fullHD, {0, 0}}};
        if (row.second)
            on.push_back({"DUMMY1", *row.second, {1920, 0}});
        ASSERT_TRUE(TestOutputs::arrange(on, row.second ? QStringList() : QStringList{"DUMMY1"}));
        const auto monitors = TestOutputs::monitors();
        const Backdrop backdrop(rootOf(monitors));
        const DesktopDpi dpi(row.dpi);
        Instance instance({{QStringLiteral("download.asksForLocation"), false}});
        ASSERT_TRUE(startScaled(instance, row.screenFactors)) << logText(instance.home).toStdString();
        const QList<QRect> expected = leftToRight(monitors);
        for (const QRect& monitor : expected) {
            if (!row.drags) {
                EXPECT_TRUE(capturesThePattern(instance, Road::fullscreen, monitor));
                continue;
            }
            const QRect region(monitor.topLeft() + QPoint(240, 180), QSize(300, 240));
            xdotool(
                {"mousemove", QString::number(monitor.center().x()), QString::number(monitor.center().y())});
            ASSERT_TRUE(instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")))
                << logText(instance.home).toStdString();
            ASSERT_TRUE(instance.switchToRegion()) << logText(instance.home).toStdString();
            EXPECT_EQ(overlayGeometries(), expected);
            const int files = int(instance.pngs().size());
            dragAndHold(region.topLeft(), region.bottomRight() + QPoint(1, 1));
            ASSERT_TRUE(instance.waitForFiles(files + 1)) << logText(instance.home).right(3000).toStdString();
            EXPECT_TRUE(sameImage(instance.file(files), testPattern(9, region)));
        }
    }
}

// A monitor switched off under what was taken on it: Repeat Area says the area's display is gone
// (not that no area was dragged), and a recording of it stops saying its display went away and
// keeps its movie.
TEST(MonitorsProcess, WhatWasTakenOnAMonitorSwitchedOffIsToldThatItsDisplayWentAway) {
    ASSERT_TRUE(TestOutputs::isDummyServer()) << "needs ZR_TEST_XSERVER=xorg-dummy";
    const TestOutputs outputs;
    const std::vector<Output> plugged{{"DUMMY0", fullHD, {0, 0}}, {"DUMMY1", sxga, {1920, 0}}};
    const std::vector<Output> unplugged{{"DUMMY0", fullHD, {0, 0}}};
    {
        Instance instance({{QStringLiteral("download.asksForLocation"), false}});
        ASSERT_TRUE(instance.start()) << logText(instance.home).toStdString();
        ASSERT_TRUE(rearrange(instance.app, instance.home, plugged));
        const Backdrop backdrop(QRect(0, 0, 3200, 1080));
        ASSERT_TRUE(capturesThePattern(instance, Road::applicationRegion, QRect(2300, 300, 200, 150),
                                       QPoint(2500, 500)));
        ASSERT_TRUE(rearrange(instance.app, instance.home, unplugged, {"DUMMY1"}));
        const int notices = int(notificationBodies(QStringLiteral("Repeat Area Rovozizoro")).size());
        ASSERT_TRUE(instance.send(QStringLiteral("zurivedizoduvu://capture/repeat-area")));
        ASSERT_TRUE(instance.waitForLog(
            QStringLiteral("Repeat area capture skipped: the stored area lies on no display")))
            << logText(instance.home).toStdString();
        if (!qEnvironmentVariableIsEmpty("ZR_FAKE_NOTIFICATIONS_LOG")) {
            QStringList bodies;
            EXPECT_TRUE(waitWhileRunning(
                instance.app,
                [&] {
                    bodies = notificationBodies(QStringLiteral("Repeat Area Rovozizoro"));
                    return bodies.size() > notices;
                },
                10000));
            EXPECT_TRUE(bodies.value(notices).contains(QStringLiteral("no longer connected")))
                << bodies.join(u'|').toStdString();
        }
        EXPECT_EQ(instance.pngs().size(), 1);
    }

    ASSERT_TRUE(TestOutputs::arrange(unplugged, {"DUMMY1"}));
    RecordingInstance recorder{{{QStringLiteral("recording.captureAudio"), false}}};
    ASSERT_TRUE(recorder.start()) << recorder.log().toStdString();
    ASSERT_TRUE(rearrange(recorder.app, recorder.home, plugged));
    // The pointer rests on the first monitor, whose overlay takes the grab: the press comes over
    // the plugged one before the grab can follow it there.
    ASSERT_TRUE(xdotool({"mousemove", "900", "500"}));
    ASSERT_TRUE(
        recorder.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), {2200, 200}, {2599, 499}, true))
        << recorder.log().toStdString();
    ASSERT_TRUE(recorder.pressRecord());
    ASSERT_TRUE(recorder.waitForRecording()) << recorder.log().toStdString();
    ASSERT_TRUE(recorder.waitForLog(QStringLiteral("Recording bar shown {"))) << recorder.log().toStdString();
    ASSERT_TRUE(rearrange(recorder.app, recorder.home, unplugged, {"DUMMY1"}));
    ASSERT_TRUE(recorder.waitForLog(QStringLiteral("Recording interrupted {"), 20000))
        << recorder.log().toStdString();
    EXPECT_TRUE(logSinceLast(recorder.log(), QStringLiteral("Recording interrupted {"))
                    .section(u'\n', 0, 0)
                    .contains(QStringLiteral("interruption=displayRemoved")))
        << recorder.log().toStdString();
    EXPECT_TRUE(waitWhileRunning(
        recorder.app, [&] { return recorder.movies().size() == 1; }, 20000))
        << recorder.log().toStdString();
}

namespace {

std::string rectText(const QRect& r) {
    return ::testing::PrintToString(r);
}

// Whether `actual` equals `expected` everywhere but inside `except` (the pointer's bubble and
// magnifier).
::testing::AssertionResult sameImageOutside(const QImage& actual, const QImage& expected,
                                            const QRect& except) {
    if (actual.size() != expected.size())
        return sameImage(actual, expected);
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (!except.contains(x, y) && actual.pixel(x, y) != expected.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is "
                       << QColor(actual.pixel(x, y)).name().toStdString() << ", expected "
                       << QColor(expected.pixel(x, y)).name().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

// A scaled monitor whose pixels are no whole number of points (1280 × 1024 at 1.5 is 853.33 ×
// 682.67 points), alone and beside one at 1, frozen and live, with and without a compositor: its selection
// overlay covers each of its pixels, the frozen still shows them one for one, and a drag from its first pixel
// to its last writes exactly them.
TEST(MonitorsProcess, AScaledMonitorOfNoWholeNumberOfPointsIsCoveredAndTakenPixelForPixel) {
    ASSERT_TRUE(TestOutputs::isDummyServer()) << "needs ZR_TEST_XSERVER=xorg-dummy";
    struct Row {
        const char* name;
        int dpi;
        const char* screenFactors; // QT_SCREEN_SCALE_FACTORS, or none
        std::vector<Output> on;
        bool frozen;
        bool compositing;
    };
    const Row rows[] = {
        {"1.5 alone, frozen", 144, nullptr, {{"DUMMY0", sxga, {0, 0}}}, true, false},
        {"1.5 alone, frozen, xcompmgr", 144, nullptr, {{"DUMMY0", sxga, {0, 0}}}, true, true},
        {"1.5 alone, live", 144, nullptr, {{"DUMMY0", sxga, {0, 0}}}, false, false},
        // A laptop's panel: 910.67 points wide.
        {"1.5 on 1366 × 768 alone, frozen",
         144,
         nullptr,
         {{"DUMMY0", QSize(1366, 768), {0, 0}}},
         true,
         false},
        {"1.5 right of a monitor at 1, frozen",
         96,
         "DUMMY0=1;DUMMY1=1.5",
         {{"DUMMY0", fullHD, {0, 0}}, {"DUMMY1", sxga, {1920, 0}}},
         true,
         false},
        {"1.5 left of a monitor at 1, live",
         96,
         "DUMMY0=1.5;DUMMY1=1",
         {{"DUMMY0", sxga, {0, 0}}, {"DUMMY1", fullHD, {1280, 0}}},
         false,
         false},
    };
    const TestOutputs outputs;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestCompositor compositor(row.compositing);
        ASSERT_TRUE(compositor.isReady());
        ASSERT_TRUE(TestOutputs::arrange(row.on, row.on.size() == 1 ? QStringList{"DUMMY1"} : QStringList()));
        const auto monitors = TestOutputs::monitors();
        Backdrop backdrop(rootOf(monitors));
        const DesktopDpi dpi(row.dpi);
        // Without the dim, the still shows as it is.
        Instance instance({{QStringLiteral("download.asksForLocation"), false},
                           {QStringLiteral("screenshot.freezeArea"), row.frozen},
                           {QStringLiteral("screenshot.showSelectionAreaOverlay"), false}});
        ASSERT_TRUE(startScaled(instance, row.screenFactors)) << logText(instance.home).toStdString();
        const QList<QRect> expected = leftToRight(monitors);
        for (const QRect& monitor : expected) {
            // The whole monitor, first pixel to last, and an area inside whose edges are no whole
            // points (pixel 301 is 200.67 points).
            const QRect inside(monitor.topLeft() + QPoint(301, 201), QSize(600, 500));
            for (const QRect& area : {monitor, inside}) {
                SCOPED_TRACE(rectText(area));
                backdrop.showPattern();
                // A compositor shows the pattern again a moment later.
                QImage screen;
                waitUntil([&] { return (screen = rootImage(area)) == testPattern(9, area); });
                xdotool({"mousemove", "--sync", QString::number(monitor.x()), QString::number(monitor.y())});
                ASSERT_TRUE(instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")))
                    << logText(instance.home).toStdString();
                ASSERT_TRUE(instance.switchToRegion()) << logText(instance.home).toStdString();
                EXPECT_EQ(overlayGeometries(), expected);
                // Overlays where they belong are left alone: one rebuilt or raised again meanwhile
                // may lose the drag.
                EXPECT_FALSE(
                    logSinceLast(logText(instance.home), QStringLiteral("Area selection session started"))
                        .contains(QStringLiteral("presentation anomaly")));
                if (row.frozen && area == monitor) {
                    // What shows now is the still: the screen beneath has changed. The pointer's
                    // bubble stands near its corner.
                    backdrop.showPlain(Qt::magenta);
                    const QRect pointer(0, 0, 400, 300);
                    QImage shown;
                    waitUntil([&] { return sameImageOutside(shown = rootImage(monitor), screen, pointer); },
                              5000);
                    EXPECT_TRUE(sameImageOutside(shown, screen, pointer));
                }
                const int files = int(instance.pngs().size());
                dragAndHold(area.topLeft(), area.bottomRight() + QPoint(1, 1));
                ASSERT_TRUE(instance.waitForFiles(files + 1))
                    << logText(instance.home).right(3000).toStdString();
                EXPECT_TRUE(sameImage(instance.file(files), screen));
            }
        }
    }
}

namespace {

// A desktop scaled by its dpi (Xft.dpi) or by Qt's per-screen factors.
struct ScaledDesktop {
    const char* name;
    int dpi;
    const char* screenFactors; // QT_SCREEN_SCALE_FACTORS, or none
    std::vector<Output> on;

    // The second monitor starts before the first ends along x: below it.
    bool isStacked() const { return on.back().at.x() < on.front().at.x() + on.front().mode.width(); }
    // Two monitors: 500 × 300 pixels over their seam.
    QRect overTheSeam() const { return isStacked() ? QRect(500, 930, 500, 300) : QRect(1670, 300, 500, 300); }
    // The scale of each monitor, in the order of `on`.
    std::vector<double> scales() const {
        std::vector<double> out(on.size(), dpi / 96.0);
        for (const QString& factor : QString::fromLatin1(screenFactors ? screenFactors : "").split(u';'))
            for (std::size_t i = 0; i < on.size(); ++i)
                if (factor.startsWith(on[i].name + u'='))
                    out[i] = factor.section(u'=', 1).toDouble();
        return out;
    }
};

// Whether `file` is the composite of a drag over `region` on the two monitors of `desktop`: each
// monitor's part at the higher of their scales, laid against the other where they meet, the rest
// transparent. A part already at that scale is its root pixels; one brought up to it shows each
// block of the pattern, read at its centre, in the block's colour.
::testing::AssertionResult isTheComposite(const QImage& file, const ScaledDesktop& desktop,
                                          const QRect& region) {
    const std::vector<double> s = desktop.scales();
    const double M = std::max(s[0], s[1]);
    QRect parts[2], placed[2];
    for (int i = 0; i < 2; ++i) {
        parts[i] = region & QRect(desktop.on[i].at, desktop.on[i].mode);
        const double k = M / s[i];
        placed[i] =
            QRect(0, 0, int(std::lround(k * parts[i].width())), int(std::lround(k * parts[i].height())));
    }
    placed[1].moveTo(desktop.isStacked() ? QPoint(0, placed[0].height()) : QPoint(placed[0].width(), 0));
    const QRect canvas = placed[0] | placed[1];
    if (file.size() != canvas.size())
        return ::testing::AssertionFailure() << "size " << file.width() << "x" << file.height()
                                             << ", expected " << canvas.width() << "x" << canvas.height();
    for (int i = 0; i < 2; ++i) {
        const double k = M / s[i];
        if (k == 1) {
            if (auto same = sameImage(file.copy(placed[i]).convertToFormat(QImage::Format_RGB32),
                                      testPattern(9, parts[i]));
                !same)
                return same << " in the part on " << desktop.on[i].name.toStdString();
            continue;
        }
        for (int y = parts[i].top() / 16 * 16 + 8; y < parts[i].bottom() - 4; y += 16)
            for (int x = parts[i].left() / 16 * 16 + 8; x < parts[i].right() - 4; x += 16) {
                if (x < parts[i].left() + 4 || y < parts[i].top() + 4)
                    continue;
                const QPoint at = placed[i].topLeft() + QPoint(int(k * (x - parts[i].left() + 0.5)),
                                                               int(k * (y - parts[i].top() + 0.5)));
                const QRgb got = file.pixel(at), want = testPatternColour(9, x, y);
                if (std::abs(qRed(got) - qRed(want)) > 6 || std::abs(qGreen(got) - qGreen(want)) > 6 ||
                    std::abs(qBlue(got) - qBlue(want)) > 6 || qAlpha(got) != 255)
                    return ::testing::AssertionFailure()
                           << "pixel (" << at.x() << ", " << at.y() << ") is "
                           << QColor(got).name().toStdString() << ", expected "
                           << QColor(want).name().toStdString() << " of root pixel " << x << "," << y;
            }
    }
    // What neither part covers stays clear.
    for (const QPoint corner :
         {canvas.bottomRight(), desktop.isStacked() ? canvas.topRight() : canvas.bottomLeft()})
        if (!placed[0].contains(corner) && !placed[1].contains(corner) && qAlpha(file.pixel(corner)) != 0)
            return ::testing::AssertionFailure()
                   << "pixel (" << corner.x() << ", " << corner.y() << ") is not clear: "
                   << QColor::fromRgba(file.pixel(corner)).name(QColor::HexArgb).toStdString();
    return ::testing::AssertionSuccess();
}

const std::vector<Output> sideBySide{{"DUMMY0", fullHD, {0, 0}}, {"DUMMY1", QSize(1440, 900), {1920, 0}}};
const std::vector<Output> stacked{{"DUMMY0", fullHD, {0, 0}}, {"DUMMY1", QSize(1440, 900), {240, 1080}}};

const ScaledDesktop twoMonitorDesktops[] = {
    {"1.5, side by side", 144, nullptr, sideBySide},
    {"2, side by side", 192, nullptr, sideBySide},
    {"1.5, stacked", 144, nullptr, stacked},
    {"2, stacked", 192, nullptr, stacked},
    {"a panel at 2 beside a monitor at 1", 96, "DUMMY0=2;DUMMY1=1", sideBySide},
    {"1 beside 1.5", 96, "DUMMY0=1;DUMMY1=1.5", sideBySide},
    {"1.5 beside 2", 96, "DUMMY0=1.5;DUMMY1=2", sideBySide},
    {"1.5 above 1", 96, "DUMMY0=1.5;DUMMY1=1", stacked},
};

} // namespace

// A scaled desktop of two monitors: an area dragged over the seam, on the default area road and on
// Application Capture, frozen and live, is written whole, the root's own pixels; over monitors of
// different scales, one picture at the higher scale, the other monitor's part brought up to it.
TEST(MonitorsProcess, AScaledDesktopTakesAnAreaDraggedOverTheSeamWhole) {
    ASSERT_TRUE(TestOutputs::isDummyServer()) << "needs ZR_TEST_XSERVER=xorg-dummy";
    const TestOutputs outputs;
    for (const ScaledDesktop& desktop : twoMonitorDesktops) {
        ASSERT_TRUE(TestOutputs::arrange(desktop.on));
        const Backdrop backdrop(rootOf(TestOutputs::monitors()));
        const DesktopDpi dpi(desktop.dpi);
        for (const bool frozen : {false, true}) {
            Instance instance({{QStringLiteral("download.asksForLocation"), false},
                               {QStringLiteral("screenshot.freezeArea"), frozen}});
            ASSERT_TRUE(startScaled(instance, desktop.screenFactors)) << logText(instance.home).toStdString();
            for (const Road road : {Road::inPlace, Road::applicationRegion}) {
                QImage file;
                auto taken = takesByRoad(instance, road, desktop.overTheSeam(), QPoint(600, 400), file);
                if (taken)
                    taken = isTheComposite(file, desktop, desktop.overTheSeam());
                EXPECT_TRUE(taken) << desktop.name << ", " << (frozen ? "frozen" : "live") << ", "
                                   << roadName(road) << "\n"
                                   << logText(instance.home).right(4000).toStdString();
                if (!taken)
                    leaveNothingOpen();
            }
        }
    }
}

// Application Capture opened on one monitor of a scaled desktop and dragged or picking a window on
// the other, with the frozen screen, either way round: the file is the area dragged, the root's own
// pixels, or the window picked.
TEST(MonitorsProcess, OnAScaledDesktopApplicationCaptureTakesTheMonitorItWasNotOpenedOn) {
    ASSERT_TRUE(TestOutputs::isDummyServer()) << "needs ZR_TEST_XSERVER=xorg-dummy";
    const TestOutputs outputs;
    for (const ScaledDesktop& desktop : twoMonitorDesktops) {
        ASSERT_TRUE(TestOutputs::arrange(desktop.on));
        const QList<QRect> monitors = leftToRight(TestOutputs::monitors());
        ASSERT_EQ(monitors.size(), 2);
        const Backdrop backdrop(rootOf(TestOutputs::monitors()));
        const DesktopDpi dpi(desktop.dpi);
        Instance instance({{QStringLiteral("download.asksForLocation"), false},
                           {QStringLiteral("screenshot.freezeArea"), true}});
        ASSERT_TRUE(startScaled(instance, desktop.screenFactors)) << logText(instance.home).toStdString();
        for (const QRect& opened : monitors) {
            const QRect there = monitors.value(1 - int(monitors.indexOf(opened)));
            // Edges on no whole point at 1.5.
            const QRect region(there.topLeft() + QPoint(301, 201), QSize(401, 301));
            const auto taken = capturesThePattern(instance, Road::applicationRegion, region, opened.center());
            EXPECT_TRUE(taken) << desktop.name << ", opened at " << opened.center().x() << ","
                               << opened.center().y() << "\n"
                               << logText(instance.home).right(4000).toStdString();
            if (!taken)
                leaveNothingOpen();

            // Another program's window, painted on its own pixels whatever the desktop's dpi.
            const QByteArray unscaled("0");
            const ScopedEnv pixels("QT_ENABLE_HIGHDPI_SCALING", &unscaled);
            const PickedWindow window(QRect(there.topLeft() + QPoint(760, 500), QSize(300, 200)));
            ASSERT_TRUE(window.placed);
            xdotool(
                {"mousemove", QString::number(opened.center().x()), QString::number(opened.center().y())});
            ASSERT_TRUE(instance.openSelection(QStringLiteral("zurivedizoduvu://capture/application")))
                << logText(instance.home).toStdString();
            const int before = int(instance.pngs().size());
            ASSERT_TRUE(instance.pickWindowAt({window.placed->client.x + 150, window.placed->client.y + 100}))
                << logText(instance.home).toStdString();
            ASSERT_TRUE(instance.waitForFiles(before + 1)) << logText(instance.home).toStdString();
            EXPECT_TRUE(window.isIn(instance.file(before)))
                << desktop.name << ", the window picked from " << opened.center().x() << ","
                << opened.center().y();
        }
    }
}

namespace {

// The X geometries of the mapped windows titled `title`.
QList<QRect> geometriesOf(const QString& title) {
    QList<QRect> out;
    for (const QString& id : run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", title})
                                 .split(u'\n', Qt::SkipEmptyParts))
        out << windowIdGeometry(id);
    return out;
}

// Whether the root shows `area`'s pattern framed by one colour in the ring of pixels just outside
// it on its `monitor`: the recording's frame, wholly outside the recorded pixels and touching them.
::testing::AssertionResult isFramedOnItsPixels(const QRect& area, const QRect& monitor) {
    const QRect ring = area.adjusted(-1, -1, 1, 1);
    const QImage seen = rootImage(ring);
    if (seen.isNull())
        return ::testing::AssertionFailure() << "no root image";
    const QRect onMonitor = monitor.translated(-ring.topLeft());
    std::optional<QRgb> frame;
    for (int y = 0; y < ring.height(); ++y)
        for (int x = 0; x < ring.width(); ++x) {
            const QPoint root = ring.topLeft() + QPoint(x, y);
            const bool inside = area.contains(root);
            if (!onMonitor.contains(x, y) ||
                (inside && x != 1 && y != 1 && x != ring.width() - 2 && y != ring.height() - 2))
                continue; // the area's edge pixels and the ring on its monitor alone
            if (!inside && !frame)
                frame = seen.pixel(x, y);
            const QRgb want = inside ? testPatternColour(9, root.x(), root.y()) : *frame;
            if ((seen.pixel(x, y) & 0xffffff) != (want & 0xffffff))
                return ::testing::AssertionFailure()
                       << "root pixel (" << root.x() << ", " << root.y() << ") is "
                       << QColor(seen.pixel(x, y)).name().toStdString() << ", expected "
                       << (inside ? "the pattern's " : "the frame's ") << QColor(want).name().toStdString();
        }
    return ::testing::AssertionSuccess();
}

// Records a second and a half of the area selected in `recorder` and says whether the movie is
// `area` of the root, of its size, and the frame shown while recording lies just outside it on
// `monitor`.
::testing::AssertionResult recordsThePattern(RecordingInstance& recorder, const QRect& area,
                                             const QRect& monitor) {
    if (!recorder.pressRecord() || !recorder.waitForRecording())
        return ::testing::AssertionFailure() << "no recording\n" << recorder.log().toStdString();
    // The frame is drawn once the recording runs.
    ::testing::AssertionResult framed = ::testing::AssertionFailure();
    waitUntil([&] { return bool(framed = isFramedOnItsPixels(area, monitor)); }, 5000);
    QTest::qWait(1500); // what is recorded: a second and a half of it
    if (!recorder.stopWithShortcut() ||
        !waitWhileRunning(
            recorder.app, [&] { return recorder.movies().size() == 1; }, 20000))
        return ::testing::AssertionFailure() << "no movie\n" << recorder.log().toStdString();
    const QString movie = recorder.movies().first();
    if (const QSize size = movieFacts(movie).size; size != area.size())
        return ::testing::AssertionFailure() << "a movie of " << size.width() << "x" << size.height();
    QTemporaryDir frames;
    const QImage frame = movieLastFrame(movie, frames.path());
    // The encoder's loss alone: the same area at scale 1 gives 24.2 dB.
    const double psnr =
        frame.isNull() ? 0 : imagePsnr(frame.convertToFormat(QImage::Format_RGB32), testPattern(9, area));
    if (psnr <= 23.0)
        return ::testing::AssertionFailure() << "the movie shows another picture: " << psnr << " dB";
    return framed;
}

} // namespace

// A scaled monitor whose pixels are no whole number of points (1280 × 1024 at 1.5), alone and right
// of one at 1: the in-place area's overlay and the recording's region overlay lie on its pixels,
// an in-place area whose edges are no whole points, or that reaches the monitor's last row or
// column, writes exactly its pixels, Repeat Area takes an area's pixels again, and a recording of
// an area there, without and with a compositor, is a movie of its size showing what the root
// shows, framed just outside it.
TEST(MonitorsProcess, OnAScaledMonitorOfNoWholeNumberOfPointsTheInPlaceAreaAndARecordingAreItsPixels) {
    ASSERT_TRUE(TestOutputs::isDummyServer()) << "needs ZR_TEST_XSERVER=xorg-dummy";
    const ScaledDesktop rows[] = {
        {"1.5 alone", 144, nullptr, {{"DUMMY0", sxga, {0, 0}}}},
        {"1.5 right of a monitor at 1",
         96,
         "DUMMY0=1;DUMMY1=1.5",
         {{"DUMMY0", fullHD, {0, 0}}, {"DUMMY1", sxga, {1920, 0}}}},
    };
    const TestOutputs outputs;
    for (const ScaledDesktop& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(TestOutputs::arrange(row.on, row.on.size() == 1 ? QStringList{"DUMMY1"} : QStringList()));
        const auto monitors = TestOutputs::monitors();
        const QRect scaled = leftToRight(monitors).last();
        const Backdrop backdrop(rootOf(monitors));
        const DesktopDpi dpi(row.dpi);
        QProcessEnvironment scale;
        if (row.screenFactors)
            scale.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QString::fromLatin1(row.screenFactors));
        {
            Instance instance({{QStringLiteral("download.asksForLocation"), false}});
            ASSERT_TRUE(startScaled(instance, row.screenFactors)) << logText(instance.home).toStdString();
            const QPoint opened = scaled.center();
            xdotool({"mousemove", QString::number(opened.x()), QString::number(opened.y())});
            // At its first opening and when shown again.
            for (int opening = 1; opening <= 2; ++opening) {
                SCOPED_TRACE(opening);
                ASSERT_TRUE(instance.send(QStringLiteral("zurivedizoduvu://capture/area")));
                ASSERT_TRUE(
                    instance.waitForLog(QStringLiteral("Inline area annotate overlay shown"), opening))
                    << logText(instance.home).toStdString();
                EXPECT_TRUE(waitUntil(
                    [&] { return geometriesOf(QStringLiteral("^Area annotation$")).contains(scaled); }, 5000))
                    << ::testing::PrintToString(geometriesOf(QStringLiteral("^Area annotation$")));
                xdotool({"key", "Escape"});
                ASSERT_TRUE(waitUntil(inputIsFree, 5000));
            }
            // Edges on no whole point (pixel 301 is 200.67 points), and areas reaching the
            // monitor's last rows and its last column.
            const QRect offPoints(scaled.topLeft() + QPoint(301, 201), QSize(401, 301));
            for (const QRect& area : {offPoints, QRect(scaled.topLeft() + QPoint(300, 524), QSize(600, 500)),
                                      QRect(scaled.topLeft() + QPoint(879, 301), QSize(401, 301))}) {
                const auto taken = capturesThePattern(instance, Road::inPlace, area, opened);
                EXPECT_TRUE(taken) << ::testing::PrintToString(area) << "\n"
                                   << logText(instance.home).right(3000).toStdString();
                if (!taken)
                    leaveNothingOpen();
            }
            // Repeat Area takes the same pixels again.
            ASSERT_TRUE(capturesThePattern(instance, Road::applicationRegion, offPoints, opened))
                << logText(instance.home).right(3000).toStdString();
            const int before = int(instance.pngs().size());
            ASSERT_TRUE(instance.send(QStringLiteral("zurivedizoduvu://capture/repeat-area")));
            ASSERT_TRUE(instance.waitForFiles(before + 1)) << logText(instance.home).toStdString();
            EXPECT_TRUE(sameImage(instance.file(before), testPattern(9, offPoints))) << "Repeat Area";
        }
        // Without and with a compositing manager: the frame is the window's shape, or painted.
        for (const bool compositing : {false, true}) {
            SCOPED_TRACE(compositing ? "xcompmgr" : "no compositor");
            TestCompositor compositor(compositing);
            ASSERT_TRUE(compositor.isReady());
            RecordingInstance recorder{{{QStringLiteral("recording.captureAudio"), false}}};
            ASSERT_TRUE(startAndAwaitLaunch(recorder.app, recorder.home, scale))
                << recorder.log().toStdString();
            const QRect area(scaled.topLeft() + QPoint(301, 201), QSize(400, 300));
            ASSERT_TRUE(recorder.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), area.topLeft(),
                                            area.bottomRight()))
                << recorder.log().toStdString();
            EXPECT_TRUE(waitUntil(
                [&] { return geometriesOf(QStringLiteral("^Recording region$")).contains(scaled); }, 5000))
                << ::testing::PrintToString(geometriesOf(QStringLiteral("^Recording region$")));
            EXPECT_TRUE(recordsThePattern(recorder, area, scaled));
        }
    }
}

namespace {

// A drag from `from` to `to`, both taken in.
struct Drag {
    const char* direction;
    QPoint from, to;
};

// The four ways to drag over `r`.
std::vector<Drag> everyDirection(const QRect& r) {
    return {{"down-right", r.topLeft(), r.bottomRight()},
            {"up-right", r.bottomLeft(), r.topRight()},
            {"down-left", r.topRight(), r.bottomLeft()},
            {"up-left", r.bottomRight(), r.topLeft()}};
}

const QSize qhd(2560, 1440);
// A panel bottom-aligned right of a bigger monitor, a laptop centred below one, stacked and side by
// side: the monitors' points do not meet along the first three seams at any scale but 1.
const std::vector<Output> bottomAligned{{"DUMMY0", qhd, {0, 0}}, {"DUMMY1", fullHD, {2560, 360}}};
const std::vector<Output> centredBelow{{"DUMMY0", qhd, {0, 0}}, {"DUMMY1", fullHD, {320, 1440}}};

} // namespace

// Monitors laid out as people lay theirs, at each scale of the desktop and per monitor: an area
// dragged over their seam in each of the four directions, in place and on Application Capture,
// frozen and live,
// is the root's own pixels (over monitors of different scales, the composite at the higher one);
// and a recording of an area over the seam is the part on the monitor holding most of it.
TEST(MonitorsProcess, AnAreaDraggedOverTheSeamOfMonitorsLaidOutAsPeopleDoIsTakenInEveryDirection) {
    ASSERT_TRUE(TestOutputs::isDummyServer()) << "needs ZR_TEST_XSERVER=xorg-dummy";
    struct Row {
        ScaledDesktop desktop;
        QRect area; // over the seam
        bool frozen;
    };
    const Row rows[] = {
        {{"side by side at 1", 96, nullptr, sideBySide}, QRect(1670, 300, 500, 300), false},
        {{"a panel bottom-aligned right, 1.5", 144, nullptr, bottomAligned},
         QRect(2260, 600, 600, 300),
         true},
        {{"a panel bottom-aligned right, 2", 192, nullptr, bottomAligned}, QRect(2260, 600, 600, 300), false},
        {{"a laptop centred below, 1.25", 120, nullptr, centredBelow}, QRect(500, 1290, 600, 300), true},
        {{"a laptop centred below, 1.5", 144, nullptr, centredBelow}, QRect(500, 1290, 600, 300), false},
        {{"stacked, 1.75", 168, nullptr, stacked}, QRect(500, 930, 480, 300), true},
        {{"side by side, 1.75", 168, nullptr, sideBySide}, QRect(1670, 300, 480, 300), false},
        {{"a panel bottom-aligned right, 1.75", 168, nullptr, bottomAligned},
         QRect(2260, 600, 480, 300),
         true},
        {{"a panel at 2 bottom-aligned right of one at 1", 96, "DUMMY0=1;DUMMY1=2", bottomAligned},
         QRect(2260, 600, 600, 300),
         false},
        {{"a laptop at 1 centred below one at 1.5", 96, "DUMMY0=1.5;DUMMY1=1", centredBelow},
         QRect(500, 1290, 600, 300),
         true},
    };
    const TestOutputs outputs;
    for (const Row& row : rows) {
        const ScaledDesktop& desktop = row.desktop;
        SCOPED_TRACE(std::string(desktop.name) + (row.frozen ? ", frozen" : ", live"));
        ASSERT_TRUE(TestOutputs::arrange(desktop.on));
        const Backdrop backdrop(rootOf(TestOutputs::monitors()));
        const DesktopDpi dpi(desktop.dpi);
        const std::vector<double> scales = desktop.scales();
        const bool oneScale = scales[0] == scales[1];
        Instance instance({{QStringLiteral("download.asksForLocation"), false},
                           {QStringLiteral("screenshot.freezeArea"), row.frozen}});
        ASSERT_TRUE(startScaled(instance, desktop.screenFactors)) << logText(instance.home).toStdString();
        for (const Road road : {Road::inPlace, Road::applicationRegion})
            for (const Drag& drag : everyDirection(row.area)) {
                QImage file;
                auto taken = takesByRoad(instance, road, row.area, row.area.center() - QPoint(400, 0), file,
                                         std::pair{drag.from, drag.to});
                if (taken)
                    taken = oneScale ? sameImage(file.convertToFormat(QImage::Format_RGB32),
                                                 testPattern(9, row.area))
                                     : isTheComposite(file, desktop, row.area);
                EXPECT_TRUE(taken) << roadName(road) << ", " << drag.direction << "\n"
                                   << logText(instance.home).right(3000).toStdString();
                if (!taken)
                    leaveNothingOpen();
            }
    }

    // A recording takes one monitor: the one holding the larger part, here the panel.
    ASSERT_TRUE(TestOutputs::arrange(bottomAligned));
    const Backdrop backdrop(rootOf(TestOutputs::monitors()));
    const DesktopDpi dpi(144);
    RecordingInstance recorder{{{QStringLiteral("recording.captureAudio"), false}}};
    ASSERT_TRUE(recorder.start()) << recorder.log().toStdString();
    const QRect area(2460, 600, 400, 300), recorded(2560, 600, 300, 300);
    ASSERT_TRUE(recorder.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), area.bottomLeft(),
                                    area.topRight()))
        << recorder.log().toStdString();
    EXPECT_TRUE(recordsThePattern(recorder, recorded, QRect(QPoint(2560, 360), fullHD)));
}

// Each monitor size people have at each scale, by the desktop's dpi and per monitor, the second
// monitor right of the first: a capture taken there pins at the size the monitor showed it, the
// quick-access stack stays inside that monitor, and a new editor opened with the pointer there
// opens there, its frame (title bar and all) inside the monitor.
TEST(MonitorsProcess, PinsTheStackAndNewEditorsKeepToTheirMonitorAtEachScale) {
    ASSERT_TRUE(TestOutputs::isDummyServer()) << "needs ZR_TEST_XSERVER=xorg-dummy";
    const ScaledDesktop rows[] = {
        {"1920 × 1080 at 1", 96, nullptr, {}},
        {"1920 × 1080 at 1.5", 144, nullptr, {}},
        {"1920 × 1080 at 1.75", 168, nullptr, {}},
        {"1920 × 1080 at 2", 192, nullptr, {}},
        {"1366 × 768 at 1", 96, nullptr, {}},
        {"1366 × 768 at 1.25", 120, nullptr, {}},
        {"1280 × 1024 at 1.75", 168, nullptr, {}},
        {"1280 × 1024 at 2 beside one at 1", 96, "DUMMY0=1;DUMMY1=2", {}},
        {"2560 × 1440 at 2", 192, nullptr, {}},
    };
    const QSize sizes[] = {fullHD,           fullHD, fullHD, fullHD, QSize(1366, 768),
                           QSize(1366, 768), sxga,   sxga,   qhd};
    const TestOutputs outputs;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const ScaledDesktop& row = rows[i];
        SCOPED_TRACE(row.name);
        const std::vector<Output> on{{"DUMMY0", fullHD, {0, 0}}, {"DUMMY1", sizes[i], {1920, 0}}};
        ASSERT_TRUE(TestOutputs::arrange(on));
        const QRect second(QPoint(1920, 0), sizes[i]);
        const double scale = ScaledDesktop{row.name, row.dpi, row.screenFactors, on}.scales()[1];
        const DesktopDpi dpi(row.dpi);
        // The still taken at once: what is looked at here comes after the capture.
        Instance instance({{QStringLiteral("download.asksForLocation"), false},
                           {QStringLiteral("screenshot.freezeArea"), true}});
        showQuickAccessCards(instance.home, 600);
        ASSERT_TRUE(startScaled(instance, row.screenFactors)) << logText(instance.home).toStdString();

        // A capture there, and its card in the stack in that monitor's corner.
        // Larger than a pin's least size (270 × 180 points) at every scale.
        const QRect area(second.topLeft() + QPoint(200, 150), QSize(600, 400));
        {
            // Gone before the stack is hovered: it lies above every window.
            const Backdrop backdrop(rootOf(TestOutputs::monitors()));
            ASSERT_TRUE(capturesThePattern(instance, Road::applicationRegion, area, second.center()))
                << logText(instance.home).right(3000).toStdString();
        }
        QRect panel;
        ASSERT_TRUE(waitWhileRunning(
            instance.app, [&] { return quickAccessAtRest(logText(instance.home)); }, 10000))
            << logText(instance.home).right(3000).toStdString();
        // Where it came to rest: the same twice.
        ASSERT_TRUE(waitUntil(
            [&] {
                const QRect seen = std::exchange(panel, windowGeometry("^Quick access$"));
                return !panel.isEmpty() && seen == panel;
            },
            5000));
        EXPECT_TRUE(second.contains(panel)) << ::testing::PrintToString(panel);

        // Pinned, at the capture's own size on the screen.
        // The pointer comes onto the card (again, should a move land before the card listens),
        // and Ctrl+P pins it. Low in the card: a short monitor's stack has smaller cards.
        const QPoint card(panel.center().x(), panel.bottom() - int((12 + 24) * scale));
        const auto pinned = [&] {
            const int before = int(logText(instance.home).count(QStringLiteral("Quick access item pinned")));
            for (int attempt = 0; attempt < 3; ++attempt) {
                xdotool(
                    {"mousemove", "--sync", QString::number(panel.left() - 40), QString::number(card.y())});
                xdotool({"mousemove", "--sync", QString::number(card.x()), QString::number(card.y())});
                if (!waitWhileRunning(
                        instance.app, [&] { return quickAccessHoverArmed(logText(instance.home)); }, 5000))
                    continue;
                xdotool({"key", "ctrl+p"});
                if (instance.waitForLog(QStringLiteral("Quick access item pinned"), before + 1))
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(pinned()) << ::testing::PrintToString(panel) << "\n"
                              << logText(instance.home).right(2000).toStdString();
        QRect pin;
        EXPECT_TRUE(waitWhileRunning(
            instance.app,
            [&] {
                for (const QRect& w : windowsOf(instance.app.processId()))
                    if (w != panel && std::abs(w.width() - area.width()) <= 2 &&
                        std::abs(w.height() - area.height()) <= 2)
                        pin = w;
                return !pin.isEmpty();
            },
            10000))
            << ::testing::PrintToString(windowsOf(instance.app.processId()));
        EXPECT_TRUE(second.contains(pin)) << ::testing::PrintToString(pin);

        // A file opened with the pointer there: its editor there, wholly.
        xdotool({"mousemove", "--sync", QString::number(second.center().x()),
                 QString::number(second.center().y())});
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString file = instance.home.filePath(QStringLiteral("Opened.png"));
        ASSERT_TRUE(picture.save(file));
        // The launcher that hands the file over may start slowly at load.
        ASSERT_TRUE(::send(instance.home, file));
        std::optional<X11WindowPlacement> placed;
        ASSERT_TRUE(waitWhileRunning(
            instance.app,
            [&] {
                const QStringList shown =
                    run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "Opened"})
                        .split(u'\n', Qt::SkipEmptyParts);
                placed = shown.isEmpty() ? std::nullopt : windowPlacement(shown.first().toULong());
                return placed && placed->hasExtents;
            },
            10000))
            << logText(instance.home).right(3000).toStdString();
        const QRect frame(placed->client.x - placed->left, placed->client.y - placed->top,
                          placed->client.width + placed->left + placed->right,
                          placed->client.height + placed->top + placed->bottom);
        EXPECT_TRUE(second.contains(frame)) << ::testing::PrintToString(frame);
    }
}
