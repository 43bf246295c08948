#include "Platform/Input/X11/X11CaptureInputGrab.h"
#include "Platform/WindowSystem/OverlayPresentation.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Platform/X11/XcbConnection.h"
#include "Platform/X11/XcbReply.h"
#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "X11CaptureFixture.h"
#include "support/TestCompositor.h"
#include "support/TestMonitors.h"
#include "support/TestScreenContent.h"
#include "support/TestWindowProcess.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QColorSpace>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <xcb/xcb.h>

namespace {

using TestScreenContent::PatternWindow;
using TestScreenContent::testPattern;

bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // Our own event loop keeps turning: xclip asks this process for the clipboard.
    waitUntil([&] { return p.state() == QProcess::NotRunning; }, 5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Presses at root (1000, 300) on monitor A and drags to (1499, 399) on monitor B: both pixels and
// those between them, 500 × 100.
bool pressAndDragFromAToB() {
    for (const QStringList& step :
         {QStringList{"mousemove", "1000", "300"}, QStringList{"mousedown", "1"},
          QStringList{"mousemove", "1300", "350"}, QStringList{"mousemove", "1499", "399"}}) {
        if (!xdotool(step))
            return false;
        QTest::qWait(100);
    }
    return true;
}

// What is on the whole screen now, kept under test-artifacts/ for a person to look at.
void saveScreen(X11Fixture& f, const QString& name) {
    QRect root;
    for (const auto& d : f.backend.displays())
        root |= d.frame;
    if (auto image = f.backend.grabRoot(root))
        ViewRendering::saveArtifact(*image, name);
}

bool isMapped(QWidget* w) {
    return run("xwininfo", {"-id", QString::number(w->winId())}).contains("Map State: IsViewable");
}

// Whether `upper` lies above `lower` among the root's children (the server lists them bottom to
// top). Both are override-redirect, so they are root children themselves.
bool stackedAbove(WId upper, WId lower) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    int up = -1, low = -1;
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (children[i] == upper)
            up = i;
        if (children[i] == lower)
            low = i;
    }
    std::free(tree);
    return up >= 0 && low >= 0 && up > low;
}

// Whether two colours differ by at most `tolerance` in each channel (a compositor blends our
// nearly clear overlay in at 1/255).
bool near(QRgb a, QRgb b, int tolerance = 3) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The first pixel of `rect` (root) whose colour on the screen is not the pattern's there.
std::optional<QPoint> firstPixelOffPattern(X11Fixture& f, const QImage& pattern, const QRect& rect,
                                           int tolerance = 3) {
    const auto shot = f.backend.grabRoot(rect);
    if (!shot)
        return rect.topLeft();
    for (int y = 0; y < rect.height(); y += 3)
        for (int x = 0; x < rect.width(); x += 3)
            if (!near(shot->pixel(x, y), pattern.pixel(rect.x() + x, rect.y() + y), tolerance))
                return rect.topLeft() + QPoint(x, y);
    return std::nullopt;
}

// The share of the sampled pixels of `rect` (root) whose colour on the screen is not the pattern's
// there: near 1 where something else covers all of it.
double shareOffPattern(X11Fixture& f, const QImage& pattern, const QRect& rect) {
    const auto shot = f.backend.grabRoot(rect);
    if (!shot)
        return 0;
    int off = 0, samples = 0;
    for (int y = 0; y < rect.height(); y += 3)
        for (int x = 0; x < rect.width(); x += 3, ++samples)
            off += !near(shot->pixel(x, y), pattern.pixel(rect.x() + x, rect.y() + y));
    return samples ? double(off) / samples : 0;
}

// The pattern on the whole root, split into two monitors of different sizes, and a controller
// over the X server with frozen stills of both.
struct SelectionX11 : ::testing::Test {
    X11Fixture f;
    std::unique_ptr<PatternWindow> pattern;
    std::unique_ptr<TestMonitors> split;
    std::unique_ptr<AreaSelectionController> controller;
    std::shared_ptr<FrozenAreaCaptureSession> frozen;
    QImage patternImage;

    void SetUp() override {
        const QSize size = f.backend.displays().at(0).frame.size();
        patternImage = testPattern(size);
        pattern = std::make_unique<PatternWindow>(patternImage);
        pattern->setGeometry(QRect(QPoint(0, 0), size));
        pattern->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pattern.get()));
        ASSERT_TRUE(waitUntil([&] { return showsPattern(); }, 3000));
        split = std::make_unique<TestMonitors>();
        ASSERT_TRUE(split->isSet());
        ASSERT_TRUE(waitUntil([&] { return f.manager->screens().size() == 2; }, 3000));
        pattern->update();
        ASSERT_TRUE(waitUntil([&] { return showsPattern(); }, 3000))
            << "the pattern repainted after the monitor change";
        QCoro::waitFor(f.manager->checkPermission());
        // The application's wiring installs the grab; here the test does, before the live tap
        // of the system dependencies is made.
        static X11CaptureInputGrab grab;
        CaptureInputGrab::setShared(&grab);
        auto deps = AreaSelectionController::systemDependencies(*f.manager, f.defaults);
        deps.observeScreenChanges = false;
        controller = std::make_unique<AreaSelectionController>(deps);
        freeze();
        ASSERT_EQ(frozen->backdrops().size(), 2);
    }
    void freeze() {
        std::vector<FrozenDisplaySnapshot> stills;
        for (const CaptureScreen& s : f.manager->screens()) {
            auto still = f.manager->captureFastDisplaySnapshot(s.displayID, false, CaptureExclusions{}, true);
            ASSERT_TRUE(still);
            stills.push_back(*still);
        }
        frozen = FrozenAreaCaptureSession::fromSnapshots(stills);
    }
    // Whether the whole screen shows the pattern, nothing over it.
    bool showsPattern() {
        return !firstPixelOffPattern(f, patternImage, QRect(QPoint(0, 0), patternImage.size()));
    }
    // Whether every overlay is on the screen: its dimmed still covers the pattern.
    bool overlaysShown() {
        for (const auto& [id, w] : controller->windowPool())
            if (shareOffPattern(f, patternImage, w->geometry()) < 0.9)
                return false;
        return true;
    }
    void TearDown() override {
        if (controller && controller->isPresenting())
            controller->cancelSelection();
        controller.reset();
        split.reset();
    }

    std::optional<AreaSelectionResult> result;
    int calls = 0;
    void start(AreaSelectionController::SessionOptions options = {}) {
        options.backdrops = frozen->backdrops();
        controller->startSelection(SelectionMode::screenshot, std::move(options), [this](auto r) {
            ++calls;
            result = r;
        });
        for (const auto& [id, w] : controller->windowPool())
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
        ASSERT_TRUE(waitUntil([&] { return overlaysShown(); }, 3000));
    }
    void expectEndedAndFree() {
        for (const auto& [id, w] : controller->windowPool())
            EXPECT_TRUE(waitUntil([&] { return !isMapped(w.data()); }, 2000)) << "display " << id;
        // Nobody holds the pointer any more: another client can take it.
        X11CaptureInputGrab probe;
        std::vector<std::uint32_t> refused;
        EXPECT_TRUE(waitUntil(
            [&] {
                if (probe.start({}, refused) != CaptureInputGrab::StartResult::running)
                    return false;
                probe.stop();
                return true;
            },
            2000));
        // Nor the keyboard: another client's active grab is granted.
        XcbConnection other;
        ASSERT_TRUE(other.isConnected());
        EXPECT_TRUE(waitUntil(
            [&] {
                xcb_connection_t* c = other.get();
                auto grab = xcbReply(xcb_grab_keyboard_reply, c,
                                     xcb_grab_keyboard(c, 0, other.screen()->root, XCB_CURRENT_TIME,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
                if (!grab || grab->status != XCB_GRAB_STATUS_SUCCESS)
                    return false;
                xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
                xcb_flush(c);
                return true;
            },
            2000));
    }
};

} // namespace

TEST_F(SelectionX11, DragFromOneMonitorToTheOtherSelectsExactlyThoseGlobalPixels) {
    start();
    EXPECT_TRUE(controller->holdsInputGrab());
    ASSERT_TRUE(pressAndDragFromAToB());
    QTest::qWait(100);
    saveScreen(f, "area-selection-drag");
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }, 3000));
    ASSERT_TRUE(result);
    // Root pixels (1000, 300)–(1499, 399) in the y-up space of a 1080-high primary.
    EXPECT_EQ(result->rect(), QRectF(1000, 680, 500, 100));
    EXPECT_EQ(result->displayIDs.size(), 2);
    const auto crop = frozen->cropCompositeImage(*result, 1);
    ASSERT_TRUE(crop);
    const QString file = f.dir.filePath("drag.png");
    ASSERT_TRUE(crop->image.save(file));
    // The file carries the display's colour space, the pattern none: compare the pixels.
    QImage written = QImage(file).convertToFormat(QImage::Format_RGB32);
    written.setColorSpace(QColorSpace());
    EXPECT_EQ(written, patternImage.copy(1000, 300, 500, 100));
    expectEndedAndFree();
}

TEST_F(SelectionX11, ALiveSelectionFollowsThePointerThroughTheTapWithOverlaysClearOfInput) {
    ASSERT_TRUE(xdotool({"mousemove", "600", "600"}));
    controller->startSelection(SelectionMode::screenshot, {}, [this](auto r) {
        ++calls;
        result = r;
    });
    for (const auto& [id, w] : controller->windowPool())
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    QTest::qWait(200);
    ASSERT_TRUE(controller->isLivePassthroughInputActive());
    EXPECT_FALSE(controller->holdsInputGrab()) << "the tap holds the pointer, not an overlay";
    for (const auto& [id, w] : controller->windowPool())
        EXPECT_EQ(WindowSystem::inputRegion(w.data()), QList<QRect>{}) << "display " << id;
    ASSERT_TRUE(pressAndDragFromAToB());
    QTest::qWait(100);
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }, 3000));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rect(), QRectF(1000, 680, 500, 100));
    expectEndedAndFree();
}

TEST_F(SelectionX11, ClickOnAWindowPicksItsFrame) {
    TestWindowProcess::Options options;
    options.instance = "pick";
    options.windowClass = "ZrPick";
    options.title = "Pick me";
    options.geometry = QRect(200, 250, 400, 300);
    options.pattern = 2;
    // The window manager places a new window on the monitor under the pointer.
    ASSERT_TRUE(xdotool({"mousemove", "400", "400"}));
    TestWindowProcess other(options);
    const auto placed = other.waitUntilFramed();
    ASSERT_TRUE(placed);
    // The override-redirect pattern stays above every managed window the window manager raises.
    pattern->lower();
    // Qt holds the restack in its buffer until it next has reason to send; an event loop left
    // waiting for the screen to change gives it none.
    xcb_flush(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection());
    // The stills must show the window: take them again once its frame shows above the pattern.
    const QRect titleBar(placed->frame.x, placed->frame.y, placed->frame.width, placed->top);
    ASSERT_GT(titleBar.height(), 0);
    ASSERT_TRUE(waitUntil([&] { return shareOffPattern(f, patternImage, titleBar) > 0.9; }, 3000))
        << "the window never came above the pattern";
    freeze();
    AreaSelectionController::SessionOptions session;
    session.applicationConfiguration.emplace();
    session.initialInteractionMode = AreaSelectionInteractionMode::applicationWindow;
    start(std::move(session));
    ASSERT_TRUE(xdotool({"mousemove", "400", "400"}));
    // The window list arrives and the hover over it picks the window.
    AreaSelectionWindow* a = nullptr;
    for (const auto& [id, w] : controller->windowPool())
        if (w->geometry().contains(400, 400))
            a = w.data();
    ASSERT_TRUE(a);
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto& hovered = a->overlayView()->hoveredWindowCandidate;
            return hovered && hovered->target.ownerPID == other.pid();
        },
        3000));
    saveScreen(f, "area-selection-window-hover");
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }, 3000));
    ASSERT_TRUE(result && result->target.isWindow());
    const auto target = *result->target.windowTarget();
    // The window's own area in y-up points lies inside the picked frame (with its decorations).
    const QRectF client(200, 1080 - 250 - 300, 400, 300);
    EXPECT_TRUE(target.frame.contains(client)) << target.frame.x() << "," << target.frame.y();
    EXPECT_LT(target.frame.width(), 440);
    EXPECT_EQ(target.ownerPID, other.pid());
    expectEndedAndFree();
}

TEST_F(SelectionX11, MagnifierShowsTheFrozenPixelsAndCCopiesTheirColour) {
    start();
    ASSERT_TRUE(xdotool({"mousemove", "700", "500"}));
    AreaSelectionWindow* a = controller->windowPool().begin()->second.data();
    const QRgb expected = patternImage.pixel(700, 500);
    // What the loupe shows is the still, not the dimmed overlay: a grab of the overlay has the
    // pixel's colour in the loupe's marked cell.
    const auto sampledHere = [&] {
        const auto sampled = a->overlayView()->magnifier().lastSampledColor();
        return sampled && qRgb(sampled->red, sampled->green, sampled->blue) == expected;
    };
    EXPECT_TRUE(waitUntil(sampledHere, 3000));
    saveScreen(f, "area-selection-magnifier");
    ASSERT_TRUE(a->overlayView()->magnifier().isShown()) << "on by default at zoom 7";
    const auto sampled = a->overlayView()->magnifier().lastSampledColor();
    ASSERT_TRUE(sampled);
    EXPECT_EQ(qRgb(sampled->red, sampled->green, sampled->blue), expected);
    ASSERT_TRUE(xdotool({"key", "c"}));
    const QString hex = QStringLiteral("#%1%2%3")
                            .arg(qRed(expected), 2, 16, QLatin1Char('0'))
                            .arg(qGreen(expected), 2, 16, QLatin1Char('0'))
                            .arg(qBlue(expected), 2, 16, QLatin1Char('0'))
                            .toUpper();
    EXPECT_TRUE(waitUntil(
        [&] {
            return run("xclip", {"-o", "-selection", "clipboard"}).trimmed() == hex;
        },
        3000))
        << run("xclip", {"-o", "-selection", "clipboard"}).toStdString();
    EXPECT_TRUE(controller->isPresenting()) << "C copies, it does not end the session";
    const QImage shot = a->grab().toImage();
    const QRectF loupe = a->overlayView()->magnifier().containerFrame();
    // The marked cell sits at the preview's centre (y-up loupe frame → y-down widget).
    const QPoint cell(int(loupe.left() + loupe.width() / 2), int(a->height() - loupe.bottom() + 60));
    EXPECT_EQ(shot.pixel(cell.x() + 2, cell.y() + 2) & 0xffffff, expected & 0xffffff);
}

TEST_F(SelectionX11, EscapeRightClickAndALostGrabEachEndTheSession) {
    for (int way = 0; way < 3; ++way) {
        calls = 0;
        start();
        ASSERT_TRUE(xdotool({"mousemove", "600", "600"}));
        QTest::qWait(100);
        std::unique_ptr<X11CaptureInputGrab> thief;
        if (way == 0) {
            ASSERT_TRUE(xdotool({"key", "Escape"}));
        } else if (way == 1) {
            ASSERT_TRUE(xdotool({"click", "3"}));
        } else {
            // Another client unmaps the overlay that holds the grab and takes the pointer.
            AreaSelectionWindow* owner = controller->window(*controller->keyboardOwnerDisplayID());
            ASSERT_TRUE(xdotool({"windowunmap", QString::number(owner->winId())}));
            // The thief takes the pointer in the moment the unmapped overlay lost it.
            thief = std::make_unique<X11CaptureInputGrab>();
            std::vector<std::uint32_t> refused;
            ASSERT_TRUE(waitUntil(
                [&] { return thief->start({}, refused) == CaptureInputGrab::StartResult::running; }, 2000));
        }
        ASSERT_TRUE(waitUntil([&] { return calls == 1; }, 3000)) << "way " << way;
        EXPECT_FALSE(result);
        if (thief)
            thief->stop();
        expectEndedAndFree();
    }
}

TEST_F(SelectionX11, WatchdogHealsAnOverlayThatAnotherClientUnmapsOrLowers) {
    ASSERT_TRUE(xdotool({"mousemove", "100", "100"})); // the keyboard stays with monitor A
    start();
    const quint32 b = std::next(controller->windowPool().begin())->first;
    // The watchdog may make the window anew: always ask for the current one.
    auto overlay = [&] { return controller->window(b); };
    // Another override-redirect window comes up above the overlay of B and covers part of it;
    // the watchdog raises the overlay above it again.
    PatternWindow intruder(QImage(), Qt::red);
    intruder.setGeometry(QRect(1300, 100, 300, 200)); // on monitor B (640 × 480 at 1280, 0)
    intruder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&intruder));
    intruder.raise();
    EXPECT_TRUE(
        waitUntil([&] { return overlay() && stackedAbove(overlay()->winId(), intruder.winId()); }, 1500));
    bool sawOcclusion = false;
    for (const auto& e : f.logger.entries("Area selection window presentation anomaly; healing"))
        sawOcclusion |= e.context && e.context->value("issues").contains("occluded") &&
                        e.context->value("displayID") == QString::number(b);
    EXPECT_TRUE(sawOcclusion);
    intruder.hide();

    // Unmapped behind our back, it is mapped again.
    ASSERT_TRUE(xdotool({"windowunmap", QString::number(overlay()->winId())}));
    ASSERT_TRUE(waitUntil([&] { return !isMapped(overlay()); }, 1000));
    EXPECT_TRUE(waitUntil([&] { return isMapped(overlay()); }, 1200));
    EXPECT_TRUE(controller->isPresenting());
}

// With a compositor the live screen shows through: a window closed under the overlay is gone
// from the pointer's display too, not kept by the magnifier's still.
TEST_F(SelectionX11, WithACompositorAWindowClosedUnderALiveOverlayDisappears) {
    TestCompositor compositor;
    ASSERT_TRUE(compositor.isRunning());
    f.defaults.set(QStringLiteral("screenshot.showSelectionAreaOverlay"), false); // undimmed until a drag
    PatternWindow window(QImage(), Qt::red);
    window.setGeometry(QRect(300, 300, 200, 150));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect where(320, 320, 160, 110);
    ASSERT_TRUE(waitUntil([&] { return shareOffPattern(f, patternImage, where) > 0.9; }, 3000))
        << "the compositor never drew the window";
    ASSERT_TRUE(xdotool({"mousemove", "900", "700"})); // the same display, away from the window
    controller->startSelection(SelectionMode::screenshot, {}, [this](auto r) {
        ++calls;
        result = r;
    });
    for (const auto& [id, w] : controller->windowPool())
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    QTest::qWait(300);
    window.hide();
    EXPECT_TRUE(waitUntil([&] { return !firstPixelOffPattern(f, patternImage, where); }, 2000));
    saveScreen(f, "area-selection-live-compositor-closed-window");
    controller->cancelSelection();
}

// A display frozen on demand under a compositor that draws late, as on a loaded machine: the still
// is taken once the compositor has drawn the screen without the overlay, so it holds no dim pixel.
// Taken as soon as the overlay is unmapped, it would show the compositor's last frame: the dim.
TEST_F(SelectionX11, WithACompositorALazyFreezeHoldsNoDimPixel) {
    TestCompositor compositor;
    ASSERT_TRUE(compositor.isRunning());
    // Only monitor A is frozen at the start; B is dimmed live until the pointer reaches it.
    std::optional<quint32> first, second;
    for (const CaptureScreen& s : f.manager->screens())
        (s.frame.x() == 0 ? first : second) = s.displayID;
    ASSERT_TRUE(first && second);
    const QRect monitorB(1280, 0, 640, 480);
    const QImage expected = patternImage.copy(monitorB);
    // The sampled pixels of a still of B that are not the pattern's.
    const auto offPattern = [&](const QImage& still) {
        int off = 0;
        for (int y = 0; y < expected.height(); y += 2)
            for (int x = 0; x < expected.width(); x += 2)
                off += !near(still.pixel(x, y), expected.pixel(x, y));
        return off;
    };
    const int samples = (expected.width() / 2) * (expected.height() / 2);
    AreaSelectionController::SessionOptions options;
    options.backdrops.insert(*first, *frozen->backdrop(*first));
    std::optional<QImage> still;
    std::thread lateRedraw;
    options.onDisplayActivationRequested = [&](quint32 id) {
        // The compositor takes up its drawing a while after the overlay steps aside.
        if (!lateRedraw.joinable())
            lateRedraw = std::thread([&compositor] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                compositor.resume();
            });
        const auto snapshot = controller->withDisplayOverlayHidden(
            id, [&] { return f.manager->captureFastDisplaySnapshot(id, false, CaptureExclusions{}, false); });
        compositor.resume();
        if (!snapshot)
            return;
        still = snapshot->image;
        controller->applyBackdrop(AreaSelectionBackdrop{id, snapshot->image, snapshot->scaleFactor, true}, id,
                                  false);
    };
    ASSERT_TRUE(xdotool({"mousemove", "600", "600"}));
    controller->startSelection(SelectionMode::screenshot, std::move(options), [this](auto r) {
        ++calls;
        result = r;
    });
    for (const auto& [id, w] : controller->windowPool())
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    // The compositor has drawn B dimmed under its overlay before it stops.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto shown = f.backend.grabRoot(monitorB);
            return shown && offPattern(*shown) > samples * 9 / 10;
        },
        5000))
        << "monitor B never showed dimmed";
    compositor.pause();
    ASSERT_TRUE(xdotool({"mousemove", "1400", "200"}));
    const bool taken = waitUntil([&] { return still.has_value(); }, 3000);
    compositor.resume();
    if (lateRedraw.joinable())
        lateRedraw.join();
    ASSERT_TRUE(taken) << "the pointer on B froze nothing";
    ASSERT_EQ(still->size(), expected.size());
    EXPECT_EQ(offPattern(*still), 0) << "pixels of the still that are not the screen's";
}

// Without a compositor an unfrozen display shows what it showed when the session began, never
// a black overlay: window picking runs over every display.
TEST_F(SelectionX11, WithoutACompositorAFrozenWindowPickShowsTheSecondMonitor) {
    ASSERT_FALSE(WindowSystem::hasCompositingManager());
    PatternWindow window(QImage(), Qt::red); // on monitor B
    window.setGeometry(QRect(1400, 100, 200, 150));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(
        waitUntil([&] { return shareOffPattern(f, patternImage, QRect(1420, 120, 160, 110)) > 0.9; }, 3000));
    std::optional<quint32> first;
    for (const CaptureScreen& s : f.manager->screens())
        if (s.frame.x() == 0)
            first = s.displayID;
    ASSERT_TRUE(first);
    ASSERT_TRUE(xdotool({"mousemove", "600", "600"}));
    AreaSelectionController::SessionOptions options;
    options.backdrops.insert(*first, *frozen->backdrop(*first));
    options.applicationConfiguration.emplace();
    options.initialInteractionMode = AreaSelectionInteractionMode::applicationWindow;
    controller->startSelection(SelectionMode::screenshot, std::move(options), [](auto) {});
    for (const auto& [id, w] : controller->windowPool())
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    // Dimmed as the whole session is, the window shows on monitor B.
    QColor seen;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto shot = f.backend.grabRoot(QRect(1500, 175, 1, 1));
            seen = shot ? shot->pixelColor(0, 0) : QColor();
            return seen.red() > 80 && seen.green() < 30 && seen.blue() < 30;
        },
        3000));
    saveScreen(f, "area-selection-window-pick-two-monitors");
    EXPECT_GT(seen.red(), 80) << seen.name().toStdString();
    EXPECT_LT(seen.green(), 30) << seen.name().toStdString();
    EXPECT_LT(seen.blue(), 30) << seen.name().toStdString();
    controller->cancelSelection();
}

// Without a compositor, an overlay that would stay up for the mouse-up stills goes first: the
// screen outside the selection keeps its colours while they are taken.
TEST_F(SelectionX11, WithoutACompositorTheScreenKeepsItsColoursDuringTheMouseUpStills) {
    ASSERT_FALSE(WindowSystem::hasCompositingManager());
    std::optional<QPoint> offPattern{QPoint(-1, -1)};
    AreaSelectionController::SessionOptions options;
    options.dismissesAfterSelection = false;
    ASSERT_TRUE(xdotool({"mousemove", "200", "200"}));
    controller->startSelection(SelectionMode::screenshot, std::move(options), [&](auto r) {
        ++calls;
        result = r;
        offPattern = firstPixelOffPattern(f, patternImage, QRect(0, 600, 1280, 400));
    });
    for (const auto& [id, w] : controller->windowPool())
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    for (const QStringList& step : {QStringList{"mousemove", "210", "210"}, QStringList{"mousedown", "1"},
                                    QStringList{"mousemove", "300", "300"},
                                    QStringList{"mousemove", "500", "400"}, QStringList{"mouseup", "1"}}) {
        ASSERT_TRUE(xdotool(step));
        QTest::qWait(100);
    }
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }, 3000));
    ASSERT_TRUE(result);
    EXPECT_EQ(offPattern, std::nullopt);
    controller->cancelSelection();
}

// The monitor whose overlay holds the input grab goes away mid-session: the grab moves to the
// overlay of a monitor still attached and the session goes on.
TEST_F(SelectionX11, DetachingTheMonitorThatHoldsTheGrabMovesTheGrab) {
    ASSERT_TRUE(xdotool({"mousemove", "1500", "200"})); // monitor B takes the keyboard
    start();
    ASSERT_TRUE(controller->holdsInputGrab());
    ASSERT_EQ(controller->windowPool().size(), 2u);
    QProcess::execute(QStringLiteral("xrandr"), {"--delmonitor", "ZR-B"});
    ASSERT_TRUE(waitUntil([&] { return f.manager->screens().size() == 1; }, 3000));
    ASSERT_TRUE(xdotool({"mousemove", "600", "600"}));
    controller->refreshWindowPool();
    EXPECT_EQ(controller->windowPool().size(), 1u);
    EXPECT_TRUE(controller->isPresenting());
    EXPECT_TRUE(controller->holdsInputGrab());
    EXPECT_TRUE(f.logger.contains("Area selection moved its input grab to an attached display"));
    // The grab is live: Escape on the remaining overlay ends the session.
    QTest::qWait(200);
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitUntil([&] { return calls == 1; }, 3000));
}

// A press on monitor B while A's overlay holds the grab (the pointer came over faster than the
// grab followed it): the grab window hears it outside its own bounds, and the drag is taken. When
// the grab then moves to B's overlay before the press is handled, Qt hands B's moves and release
// to A's window, and they are still read where they are.
TEST_F(SelectionX11, ADragBegunOnTheMonitorWithoutTheGrabIsTaken) {
    for (const bool grabMovesBeforeThePressIsHandled : {false, true}) {
        SCOPED_TRACE(grabMovesBeforeThePressIsHandled ? "grab moved before the press is handled"
                                                      : "grab stays");
        calls = 0;
        result.reset();
        ASSERT_TRUE(xdotool({"mousemove", "600", "600"})); // monitor A takes the keyboard and the grab
        start();
        ASSERT_TRUE(controller->holdsInputGrab());
        const auto ids = controller->windowPool();
        ASSERT_EQ(ids.size(), 2u);
        AreaSelectionWindow* a = controller->window(QPointF(600, 480));
        AreaSelectionWindow* b = controller->window(QPointF(1400, 980));
        ASSERT_TRUE(a && b && a != b);
        ASSERT_EQ(controller->keyboardOwnerDisplayID(), a->displayID());
        // One call, so that no event of ours is handled between the move and the press.
        ASSERT_TRUE(xdotool({"mousemove", "1400", "100", "mousedown", "1"}));
        if (grabMovesBeforeThePressIsHandled) {
            a->windowHandle()->setMouseGrabEnabled(false);
            ASSERT_TRUE(b->windowHandle()->setMouseGrabEnabled(true));
        }
        ASSERT_TRUE(xdotool({"mousemove", "1600", "200", "mousemove", "1799", "299", "mouseup", "1"}));
        ASSERT_TRUE(waitUntil([&] { return calls == 1; }, 3000));
        ASSERT_TRUE(result);
        // Root pixels (1400, 100)–(1799, 299) in the y-up space of a 1080-high primary.
        EXPECT_EQ(result->rect(), QRectF(1400, 780, 400, 200));
        expectEndedAndFree();
    }
}
