/*
 * Drives the capture services against a live X server and window manager, with windows that belong
 * to separate test processes and are painted with seeded patterns. A typical test shows its
 * windows, polls until the screen or the window manager has caught up, captures to a file and
 * compares pixels with a freshly made pattern. The polling matters because mapping, framing,
 * activating and repainting all finish some time after they are requested. Other tests cover a
 * display's visible frame, the hiding of a window, the element query and the input grab.
 */
#include "Platform/Accessibility/AtspiModuleAccessibility.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/X11/X11CaptureInputGrab.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Capture/AXAccessibilitySnapshotProvider.h"
#include "Services/Capture/ActiveWindowResolver.h"
#include "Services/Capture/CaptureEventTapController.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/SmartElementQueryService.h"
#include "Services/Capture/WindowSelectionQueryService.h"
#include "X11CaptureFixture.h"
#include "support/PeerSkip.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/TestPattern.h"
#include "support/TestWindowProcess.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A manager over the test display that has read the screen-capture permission.
// Whether the screen shows the client of `window` (placed by the window manager) painted with
// the test window pattern `seed` at its size now.
bool showsPatternAtItsSize(X11Fixture& f, unsigned long window, int seed) {
    const auto placed = windowPlacement(window);
    // A window that is not framed yet gives false, which a polling caller takes as "try again".
    if (!placed || !placed->managed())
        return false;
    const QRect client(placed->client.x, placed->client.y, placed->client.width, placed->client.height);
    const auto shown = f.backend.grabRoot(client);
    // The expected pattern is made for the size the window has now, so a client resized but not
    // yet repainted does not match. Image equality also compares the sizes.
    return shown && shown->convertToFormat(QImage::Format_RGB32) == testPattern(seed, client.size());
}

// Reads the permission up front, because the base fixture turns off the manager's own check on
// creation. Tests that capture through the manager start from here; those that need just the
// backend can use the base.
struct Fixture : X11Fixture {
    Fixture() { QCoro::waitFor(manager->checkPermission()); }
};

// Derives the texts that the tests later compare from one name: "Alpha" gives the instance
// "alpha", the class "Alpha" and the title "Alpha window". The seed picks the pattern, so windows
// that may be confused in a capture need different seeds.
TestWindowProcess::Options window(const QString& name, int seed, QRect frame) {
    TestWindowProcess::Options o;
    o.instance = name.toLower();
    o.windowClass = name;
    o.title = name + QStringLiteral(" window");
    o.geometry = frame;
    o.pattern = seed;
    return o;
}

// Keeps the snapshot's order, which the stacking test relies on.
std::vector<quint32> ids(const WindowSelectionSnapshot& snapshot) {
    std::vector<quint32> out;
    for (const auto& c : snapshot.orderedCandidates)
        out.push_back(c.target.windowID);
    return out;
}

// The result points into the snapshot, so it is valid while that snapshot lives and is not
// assigned again. An id that is not listed gives null.
const WindowSelectionCandidate* find(const WindowSelectionSnapshot& s, quint32 id) {
    for (const auto& c : s.orderedCandidates)
        if (c.target.windowID == id)
            return &c;
    return nullptr;
}

// Blocks for up to five seconds. The trailing newline is trimmed so that the text can be compared
// with a window id; a tool that did not start gives an empty string, which equals no id.
QString xdotoolOutput(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

// Asks the window manager again until the window is the active one: a request that reaches it
// before it manages the window, or while another window maps, is dropped.
void activate(quint32 windowID) {
    const QString id = QString::number(windowID);
    const bool active = waitUntil(
        [&] {
            // Asks first, so a window that is active already gets no further request.
            if (xdotoolOutput({QStringLiteral("getactivewindow")}) == id)
                return true;
            xdotoolOutput({QStringLiteral("windowactivate"), id});
            return xdotoolOutput({QStringLiteral("getactivewindow")}) == id;
        },
        10000);
    // A failure is recorded but does not end the calling test, which goes on to its own checks.
    EXPECT_TRUE(active) << "window " << windowID << " never became active";
}

TEST(WindowCaptureX11, ListsThreeWindowsWithTitlesClassesAndPidsInStackingOrder) {
    Fixture f;
    TestWindowProcess first(window(QStringLiteral("Alpha"), 1, QRect(60, 60, 320, 240)));
    ASSERT_TRUE(first.waitUntilShown());
    TestWindowProcess second(window(QStringLiteral("Beta"), 2, QRect(200, 120, 320, 240)));
    ASSERT_TRUE(second.waitUntilShown());
    TestWindowProcess third(window(QStringLiteral("Gamma"), 3, QRect(340, 180, 320, 240)));
    ASSERT_TRUE(third.waitUntilShown());
    // Raise them in a known order: Beta ends on top, then Gamma, then Alpha.
    for (quint32 id : {first.windowID(), third.windowID(), second.windowID()})
        activate(id);

    // Kept outside the polling lambda so that the snapshot that passed is the one the checks below
    // read.
    WindowSelectionSnapshot snapshot;
    const std::vector<quint32> expected{second.windowID(), third.windowID(), first.windowID()};
    ASSERT_TRUE(waitUntil([&] {
        auto prepared = QCoro::waitFor(WindowSelectionQueryService::prepareSnapshot(*f.manager, true));
        if (!prepared)
            return false;
        snapshot = *prepared;
        // Windows that are not part of the test are left out before comparing. Equality with the
        // full list then demands that the three are present, once each, in stacking order.
        std::vector<quint32> ours;
        for (quint32 id : ids(snapshot))
            if (std::find(expected.begin(), expected.end(), id) != expected.end())
                ours.push_back(id);
        return ours == expected;
    }));
    for (const auto& [process, name] : {std::pair{&first, "Alpha"}, {&second, "Beta"}, {&third, "Gamma"}}) {
        const auto* candidate = find(snapshot, process->windowID());
        ASSERT_TRUE(candidate) << name;
        EXPECT_EQ(candidate->target.title, QString::fromLatin1(name) + " window");
        EXPECT_EQ(candidate->target.bundleIdentifier, QString::fromLatin1(name));
        EXPECT_EQ(candidate->ownerName, QString::fromLatin1(name));
        EXPECT_EQ(candidate->target.ownerPID, process->pid());
        EXPECT_EQ(candidate->target.kind, WindowCaptureTargetKind::normal);
        EXPECT_GE(candidate->target.frame.width(), 320); // the frame holds the decorations
    }
    // The topmost window under a point of the overlap wins the hit test.
    const auto* beta = find(snapshot, second.windowID());
    const auto hit = snapshot.hitTest(beta->target.frame.center());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->target.windowID, second.windowID());
}

TEST(WindowCaptureX11, ACoveredWindowIsCapturedWithItsOwnContent) {
    Fixture f;
    ASSERT_TRUE(f.manager->hasPermission());
    TestWindowProcess covered(window(QStringLiteral("Covered"), 5, QRect(100, 100, 300, 200)));
    // Framed before the capture reads it, or the capture may see it without its decorations.
    const auto placed = covered.waitUntilFramed();
    ASSERT_TRUE(placed);
    TestWindowProcess cover(window(QStringLiteral("Cover"), 9, QRect(150, 130, 300, 200)));
    const auto coverPlaced = cover.waitUntilFramed();
    ASSERT_TRUE(coverPlaced);
    activate(cover.windowID());
    // Covered once the screen shows the cover over the middle of what the two share.
    const QRect coveredClient(placed->client.x, placed->client.y, 300, 200);
    const QRect coverClient(coverPlaced->client.x, coverPlaced->client.y, 300, 200);
    const QPoint shared = coveredClient.intersected(coverClient).center();
    // Screen coordinates become pattern coordinates by taking off the cover's origin. Placed as
    // asked, the two clients share x 150 to 399 and y 130 to 299, with the centre at (274, 214);
    // less (150, 130) that is pixel (124, 84) of the cover's pattern.
    const QRgb coverPixel = testPattern(9, QSize(300, 200)).pixel(shared - coverClient.topLeft());
    ASSERT_TRUE(waitUntil([&] {
        return QGuiApplication::primaryScreen()
                   ->grabWindow(0, shared.x(), shared.y(), 1, 1)
                   .toImage()
                   .pixel(0, 0) == coverPixel;
    })) << "the cover never showed over the covered window";

    // Taken after the cover is seen on screen, so that it holds both windows at their final
    // places.
    const auto snapshot = QCoro::waitFor(WindowSelectionQueryService::prepareSnapshot(*f.manager, true));
    ASSERT_TRUE(snapshot);
    const auto* target = find(*snapshot, covered.windowID());
    ASSERT_TRUE(target);
    const auto result = QCoro::waitFor(
        f.manager->captureWindow(target->target, f.folder(), QString("covered"), ImageFormat::png(), false,
                                 CaptureExclusions{}, nullptr, std::nullopt, {}));
    ASSERT_TRUE(result.isSuccess()) << result.error()->localizedDescription().toStdString();
    const QImage saved = QImage(result.url().toLocalFile()).convertToFormat(QImage::Format_RGB32);
    // The saved image has one pixel for each unit of the frame, which lets the decoration offsets
    // below be used as pixel offsets.
    ASSERT_EQ(QSizeF(saved.size()), target->target.frame.size());
    // Inside the decorations the client area is the window's own pattern, nothing of its cover.
    const auto* coverCandidate = find(*snapshot, cover.windowID());
    ASSERT_TRUE(coverCandidate);
    // Without a real overlap the pixel comparison would pass even if the capture simply read the
    // screen.
    ASSERT_TRUE(coverCandidate->target.frame.intersects(target->target.frame));
    // The left and top decoration widths are where the client begins inside the captured frame.
    // This is why the window had to be framed before it was captured.
    const QRect clientInFrame(placed->left, placed->top, 300, 200);
    const QImage content = saved.copy(clientInFrame);
    EXPECT_EQ(content, testPattern(5, QSize(300, 200)));
    EXPECT_TRUE(f.logger.contains("Window capture started"));
}

TEST(WindowCaptureX11, TheActiveWindowIsTheFocusedTestWindow) {
    Fixture f;
    TestWindowProcess back(window(QStringLiteral("Back"), 2, QRect(80, 80, 300, 200)));
    ASSERT_TRUE(back.waitUntilShown());
    TestWindowProcess front(window(QStringLiteral("Front"), 4, QRect(420, 260, 300, 200)));
    ASSERT_TRUE(front.waitUntilShown());
    // The window shown first is activated, so a resolver that just took the newest window would
    // give the wrong answer.
    activate(back.windowID());

    std::optional<WindowCaptureTarget> target;
    // The resolver is asked again until it agrees, as the focus change may reach it after the
    // window manager has reported it.
    ASSERT_TRUE(waitUntil([&] {
        target = QCoro::waitFor(ActiveWindowResolver::resolveActiveWindowTarget(*f.manager));
        return target && target->windowID == back.windowID();
    }));
    EXPECT_EQ(target->ownerPID, back.pid());
    EXPECT_EQ(target->title, QStringLiteral("Back window"));

    const auto result =
        QCoro::waitFor(f.manager->captureWindow(*target, f.folder(), QString("active"), ImageFormat::png(),
                                                false, CaptureExclusions{}, nullptr, std::nullopt, {}));
    ASSERT_TRUE(result.isSuccess());
    const QImage saved(result.url().toLocalFile());
    EXPECT_EQ(QSizeF(saved.size()), target->frame.size());
}

TEST(WindowCaptureX11, AWindowKeptAboveOthersIsCapturedAsTheActiveWindow) {
    Fixture f;
    TestWindowProcess other(window(QStringLiteral("Plain"), 3, QRect(60, 60, 300, 200)));
    ASSERT_TRUE(other.waitUntilShown());
    auto options = window(QStringLiteral("Above"), 7, QRect(420, 240, 300, 200));
    // Asks for a window that stays above the others. The checks below require that it still
    // resolves as a normal window and not as some special kind.
    options.above = true;
    TestWindowProcess above(options);
    // The placement is kept for its decoration widths, which locate the client in the saved image
    // at the end.
    const auto placed = above.waitUntilFramed();
    ASSERT_TRUE(placed);
    activate(above.windowID());

    std::optional<WindowCaptureTarget> target;
    ASSERT_TRUE(waitUntil([&] {
        target = QCoro::waitFor(ActiveWindowResolver::resolveActiveWindowTarget(*f.manager));
        return target && target->windowID == above.windowID();
    })) << "resolved "
        << (target ? target->windowID : 0) << " instead of " << above.windowID();
    EXPECT_EQ(target->kind, WindowCaptureTargetKind::normal);
    const auto result =
        QCoro::waitFor(f.manager->captureWindow(*target, f.folder(), QString("above"), ImageFormat::png(),
                                                false, CaptureExclusions{}, nullptr, std::nullopt, {}));
    ASSERT_TRUE(result.isSuccess());
    const QImage saved = QImage(result.url().toLocalFile()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(QSizeF(saved.size()), target->frame.size());
    EXPECT_EQ(saved.copy(QRect(placed->left, placed->top, 300, 200)), testPattern(7, QSize(300, 200)));
}

TEST(WindowCaptureX11, AWindowResizedJustBeforeItsCaptureIsCapturedAtItsNewSize) {
    Fixture f;
    TestWindowProcess app(window(QStringLiteral("Resized"), 4, QRect(120, 120, 400, 300)));
    ASSERT_TRUE(app.waitUntilShown());
    // The content the capture starts from is loaded while the window still has its old size.
    auto prefetched = f.manager->prefetchShareableContent(false, false);
    const auto snapshot = QCoro::waitFor(WindowSelectionQueryService::prepareSnapshot(*f.manager, true));
    ASSERT_TRUE(snapshot);
    const auto* target = find(*snapshot, app.windowID());
    ASSERT_TRUE(target);

    // The target and the prefetched content above describe the window at 400 by 300. From here on
    // they are out of date, which is the situation under test.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowsize"), QString::number(app.windowID()), QStringLiteral("180"),
                       QStringLiteral("120")});
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("set_window"), QStringLiteral("--name"), QStringLiteral("Renamed"),
                       QString::number(app.windowID())});
    // Waits for both requests to show. The old client alone was 400 wide and the new one is 180,
    // so a frame narrower than 300 can only belong to the new size.
    ASSERT_TRUE(waitUntil([&] {
        const auto now = f.backend.describeWindow(app.windowID());
        return now && now->title == QStringLiteral("Renamed") && now->frame.width() < 300;
    }));
    const QRect current = f.backend.describeWindow(app.windowID())->frame;
    // The new frame is reported before the client has necessarily painted it, so the pixels are
    // awaited separately.
    ASSERT_TRUE(waitUntil([&] { return showsPatternAtItsSize(f, app.windowID(), 4); }))
        << "the client never repainted at its new size";

    // The capture gets the old target and the old content on purpose, yet the file must have the
    // size the window has now.
    const auto result = QCoro::waitFor(
        f.manager->captureWindow(target->target, f.folder(), QString("resized"), ImageFormat::png(), false,
                                 CaptureExclusions{}, prefetched, std::nullopt, {}));
    ASSERT_TRUE(result.isSuccess()) << result.error()->localizedDescription().toStdString();
    EXPECT_EQ(QImage(result.url().toLocalFile()).size(), current.size());
    EXPECT_FALSE(f.logger.contains("Window capture returned an undersized image"));
}

TEST(WindowCaptureX11, HidingDesktopIconsShowsTheWallpaperWhereTheDesktopWindowWas) {
    Fixture f;
    QProcess wallpaper;
    wallpaper.start(QString::fromUtf8(qgetenv("ZR_BINARY_DIR")) +
                        QStringLiteral("/tests/support/zr_root_background"),
                    {QStringLiteral("3a6ea5")});
    // A line on its output is the signal that the helper has got going; the windows are not
    // created before that.
    ASSERT_TRUE(waitUntil([&] { return wallpaper.canReadLine(); }));
    // Ends the helper on every way out of the test, a failed assertion included. It is declared
    // after the process it refers to, so it is destroyed first and the reference is still valid.
    struct Restore {
        QProcess& p;
        ~Restore() {
            p.closeWriteChannel();
            p.waitForFinished(2000);
        }
    } restore{wallpaper};

    auto options = window(QStringLiteral("Desktop"), 8, QRect(300, 200, 500, 400));
    options.type = QStringLiteral("desktop");
    TestWindowProcess desktop(options);
    ASSERT_TRUE(desktop.waitUntilShown());
    TestWindowProcess front(window(QStringLiteral("Front"), 2, QRect(650, 450, 300, 200)));
    ASSERT_TRUE(front.waitUntilShown());
    // Both placed and painted: the front window whole, the desktop window where the front one
    // leaves it.
    QRect desktopFrame, frontFrame;
    ASSERT_TRUE(waitUntil([&] {
        const auto d = f.backend.describeWindow(desktop.windowID()),
                   o = f.backend.describeWindow(front.windowID());
        // The front window is on top, so it can be checked whole. A false result makes the caller
        // poll again.
        if (!d || !o || !showsPatternAtItsSize(f, front.windowID(), 2))
            return false;
        desktopFrame = d->frame;
        frontFrame = o->frame;
        // The strip of the desktop window left of the front one. With frames at x 300 and 650 it
        // is 350 wide and as tall as the desktop window, and nothing covers it.
        const QRect uncovered(desktopFrame.topLeft(),
                              QSize(frontFrame.left() - desktopFrame.left(), desktopFrame.height()));
        const auto shown = f.backend.grabRoot(uncovered);
        // The pattern is made at the window's full size and then cut, because a pattern made for
        // the strip's size need not be the same.
        return shown && shown->convertToFormat(QImage::Format_RGB32) ==
                            testPattern(8, desktopFrame.size()).copy(QRect(QPoint(), uncovered.size()));
    })) << "the windows never showed";

    // Runs the same capture with and without the icons, under different file names so that the
    // second does not replace the first.
    const auto capture = [&](bool hideIcons) {
        const auto all = QCoro::waitFor(f.manager->captureAllDisplays(
            f.folder(), QString(hideIcons ? "hidden" : "shown"), ImageFormat::png(), false,
            CaptureExclusions{.desktopIcons = hideIcons}, false, nullptr, std::nullopt, {}));
        // An ASSERT cannot be used in a lambda that returns a value, so an empty result is
        // recorded here and comes back as a null image.
        EXPECT_EQ(all.savedURLs.size(), 1u);
        return all.savedURLs.empty()
                   ? QImage()
                   : QImage(all.savedURLs[0].toLocalFile()).convertToFormat(QImage::Format_RGB32);
    };
    const QImage shown = capture(false);
    const QImage hidden = capture(true);
    ASSERT_EQ(shown.size(), hidden.size());
    const QPoint insideDesktop = desktopFrame.topLeft() + QPoint(20, 20);
    // Proves that the desktop window is in the ordinary capture, so that its absence from the
    // other one means something. Screen positions serve as image positions, as the display starts
    // at the origin.
    EXPECT_EQ(shown.pixel(insideDesktop), testPattern(8, desktopFrame.size()).pixel(20, 20));
    // Where the desktop window showed, the wallpaper; the window in front of it stays whole.
    QImage wallpaperWhereDesktopShowed(desktopFrame.size(), QImage::Format_RGB32);
    wallpaperWhereDesktopShowed.fill(QColor(0x3a, 0x6e, 0xa5));
    const QRect uncovered(desktopFrame.topLeft(),
                          QSize(frontFrame.left() - desktopFrame.left(), desktopFrame.height()));
    EXPECT_EQ(hidden.copy(uncovered), wallpaperWhereDesktopShowed.copy(QRect(QPoint(), uncovered.size())));
    // The front window overlaps the desktop window, so this also shows that hiding the lower one
    // leaves no hole in the upper one.
    EXPECT_EQ(hidden.copy(frontFrame), shown.copy(frontFrame));
    const QRect elsewhere(0, 0, desktopFrame.left(), desktopFrame.top());
    EXPECT_EQ(hidden.copy(elsewhere), shown.copy(elsewhere));
}

TEST(WindowCaptureX11, TheVisibleFrameOfADisplayLeavesOutAPanelsStrut) {
    // The base fixture is enough, because the backend is asked directly and nothing is captured.
    X11Fixture f;
    auto options = window(QStringLiteral("Panel"), 1, QRect(0, 0, 1920, 40));
    options.type = QStringLiteral("dock");
    TestWindowProcess panel(options);
    ASSERT_TRUE(panel.waitUntilShown());
    // Sets the strut from outside the window's process. The third number reserves 40 pixels at the
    // top, and the ninth and tenth let it run from x 0 to 1919.
    QProcess::execute(QStringLiteral("xprop"),
                      {QStringLiteral("-id"), QString::number(panel.windowID()), QStringLiteral("-f"),
                       QStringLiteral("_NET_WM_STRUT_PARTIAL"), QStringLiteral("32c"), QStringLiteral("-set"),
                       QStringLiteral("_NET_WM_STRUT_PARTIAL"),
                       QStringLiteral("0,0,40,0,0,0,0,0,0,1919,0,0")});
    ASSERT_TRUE(waitUntil([&] {
        const auto displays = f.backend.displays();
        return !displays.empty() &&
               displays.front().visibleFrame == displays.front().frame.adjusted(0, 40, 0, 0);
    })) << "visible frame stayed the whole monitor";
}

// A window that no longer exists also gives false, since the tool then prints no map state. A
// destroyed frame therefore counts as gone, just like an unmapped one.
bool viewable(quint32 windowID) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(windowID)});
    xwininfo.waitForFinished();
    return QString::fromUtf8(xwininfo.readAllStandardOutput()).contains(QStringLiteral("IsViewable"));
}

TEST(WindowCaptureX11, HidingOurWindowWaitsUntilTheWindowManagersFrameIsGone) {
    // This window belongs to the test process itself, unlike those of the other tests, because
    // hiding is done through its widget.
    QWidget ours;
    ours.setWindowTitle(QStringLiteral("Framed"));
    ours.setGeometry(200, 200, 300, 200);
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
    ASSERT_TRUE(waitUntil([&] {
        const auto placed = windowPlacement(ours.winId());
        return placed && placed->managed();
    })) << "the window manager never framed the window";
    // The frame is looked up while the window is still shown. After hiding, the window manager may
    // take the client out of its frame, and the link between the two would be lost.
    const std::vector<quint32> frames = WindowSystem::frameWindows({&ours});
    ASSERT_EQ(frames.size(), 1u) << "the window manager reparents into a frame of its own";
    ASSERT_TRUE(viewable(frames[0]));
    ours.hide();
    ASSERT_TRUE(WindowSystem::waitUntilUnmapped({&ours}, frames));
    EXPECT_FALSE(viewable(frames[0])); // its title bar cannot reach the next grab
}

TEST(WindowCaptureX11, TheElementQueryFindsTheButtonOfAnotherApplicationAndPublishesItsFrame) {
    // The test needs an accessibility bus that the environment announces; without it, the test is
    // skipped and not failed.
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    Fixture f;
    auto options = window(QStringLiteral("Buttons"), 6, QRect(300, 200, 400, 300));
    options.button = QStringLiteral("Capture me");
    options.accessibility = true;
    TestWindowProcess app(options);
    ASSERT_TRUE(app.waitUntilShown());
    const QRect button = *app.button();

    // A query may still run on the service's threads after the test: it reads nothing of the test's.
    static AtspiModuleAccessibility& accessibility = *new AtspiModuleAccessibility;
    // The list is copied into the lambda, so a query that outlives the fixture does not reach back
    // to the backend.
    const std::vector<CaptureDisplay> list = f.backend.displays();
    auto displays = [list] { return list; };
    SmartElementQueryService service(
        std::make_shared<AXAccessibilitySnapshotProvider>(accessibility, displays),
        [] { return accessibility.isTrusted(); }, 25, displays);
    const QRect primary = list.front().frame;
    // The published frame counts y upwards from the bottom of the primary display. On a display
    // 1080 high starting at 0, a button at y 300 and 30 high gets 1080 - 330 = 750. The 1 is added
    // because QRect's bottom is the last row inside, here 1079.
    const QRectF expected(button.x() - primary.x(), primary.bottom() + 1 - (button.y() + button.height()),
                          button.width(), button.height());
    std::optional<QRectF> published;
    QObject::connect(&service, &SmartElementQueryService::elementDetected,
                     [&](std::optional<QRectF> rect) { published = rect; });
    ASSERT_TRUE(waitUntil(
        [&] {
            // Sent again on each poll, since the application may not yet have published its button
            // when the first query runs. The location is relative to the display and counts y
            // downwards, unlike the frame that comes back.
            service.updateLocation(QRectF(button).center() - QPointF(primary.topLeft()), app.pid());
            return published && *published == expected;
        },
        10000));
}

// Stores what the tap delivers in order of arrival. Button positions and scrolling are dropped, as
// no test here looks at them.
struct TapRecorder : CaptureEventTapDelegate {
    std::vector<QPointF> moves;
    std::vector<CaptureButtonEvent> buttons;
    std::vector<CaptureKeyEvent> keys;
    void eventTapDidObserveMouseMoved(QPointF p) override { moves.push_back(p); }
    void eventTapDidReceiveButton(CaptureButtonEvent b, QPointF) override { buttons.push_back(b); }
    void eventTapDidReceiveKey(CaptureKeyEvent k) override { keys.push_back(k); }
    void eventTapDidReceiveScroll(double, bool, bool) override {}
};

// Waits for the tool to end, so events sent by successive calls are issued in the order written.
void runXdotool(const QStringList& args) {
    QProcess::execute(QStringLiteral("xdotool"), args);
}

TEST(WindowCaptureX11, TheCaptureEventTapTakesPointerAndSessionKeysFromEveryApplication) {
    RecordingLogger logger;
    X11CaptureInputGrab grab;
    CaptureEventTapController tap(grab, [] { return QPoint(); });
    TapRecorder recorder;
    // Set before the start so that no early event is missed.
    tap.setDelegate(&recorder);
    ASSERT_TRUE(tap.start());

    runXdotool({QStringLiteral("mousemove"), QStringLiteral("321"), QStringLiteral("234")});
    runXdotool({QStringLiteral("click"), QStringLiteral("3")});
    runXdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    // A click is a press and a release, hence two button events. The key is sent last, but each
    // list is awaited by itself.
    ASSERT_TRUE(waitUntil([&] { return !recorder.keys.empty() && recorder.buttons.size() >= 2; }));
    EXPECT_EQ(recorder.keys.front(), CaptureKeyEvent::escape);
    EXPECT_EQ(recorder.buttons[0], CaptureButtonEvent::rightMouseDown);
    EXPECT_EQ(recorder.buttons[1], CaptureButtonEvent::rightMouseUp);
    ASSERT_FALSE(recorder.moves.empty());
    EXPECT_EQ(recorder.moves.back(), QPointF(321, 234));

    // While it holds the pointer, a second session cannot take it and says so.
    X11CaptureInputGrab other;
    // It uses a grab object of its own, so the refusal comes from the X server and not from state
    // shared with the first.
    CaptureEventTapController second(other, {});
    EXPECT_FALSE(second.start());
    EXPECT_TRUE(logger.contains("Failed to create capture event tap"));

    tap.stop();
    // Starting the same second session now succeeds, which shows that the first one gave the
    // pointer back.
    EXPECT_TRUE(second.start()); // released
    second.stop();
}

} // namespace
