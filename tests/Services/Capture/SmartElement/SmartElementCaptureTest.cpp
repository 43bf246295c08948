/*
 * Runs the picking of a screen element from start to capture or cancellation, with fakes in place
 * of queries, windows, keyboard and performer. The controller opens an overlay per display, passes
 * detected rectangles to them, and on a click closes them before the rectangle goes to the
 * performer. The harness owns the fakes and keeps the windows, so their state can be read after
 * the controller has let go of them. The later tests take the real overlay view, window and
 * performer by themselves, mainly for their coordinates and event relaying.
 */
#include "../CaptureScreens.h"
#include "Services/Capture/SmartElement/SmartElementCaptureController.h"
#include "Services/Capture/SmartElement/SmartElementCapturePerformer.h"
#include "Services/Capture/SmartElement/SmartElementOverlayWindow.h"
#include "support/FakeKeyboard.h"
#include "support/RecordingLogger.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records what the controller asks for and lets a test play the detector through emitRect. One
// receiver is kept, so a second subscription would replace the first.
struct FakeQueries : SmartElementQueryProviding {
    bool permission = true;
    std::vector<std::optional<qint32>> locations;
    int cancels = 0;
    std::function<void(std::optional<QRectF>)> receiver;
    QPointer<QObject> context;
    bool ensureAccessibilityPermission() override { return permission; }
    void updateMouseLocation(std::optional<qint32> pid) override { locations.push_back(pid); }
    void cancelPendingQueries() override { ++cancels; }
    QMetaObject::Connection
    subscribeToElementDetected(QObject* ctx, std::function<void(std::optional<QRectF>)> r) override {
        context = ctx;
        receiver = std::move(r);
        // An empty connection: there is no signal behind it, and disconnecting it would not stop
        // emitRect.
        return {};
    }
    void emitRect(std::optional<QRectF> rect) {
        // The context is a QPointer and turns null when its object dies, so a late rectangle does
        // not reach a receiver whose owner is gone.
        if (receiver && context)
            receiver(rect);
    }
};

// Keeps shown and closed apart, so a test can tell a window that was only hidden from one that was
// closed.
struct FakeWindow : SmartElementOverlayWindowProviding {
    std::optional<QRectF> bounds, highlight;
    bool shown = false, key = false, closed = false;
    void updateBounds(const QRectF& f) override { bounds = f; }
    void updateHighlight(std::optional<QRectF> r) override { highlight = r; }
    std::optional<QRectF> currentHighlightRect() const override { return highlight; }
    void orderFrontRegardless() override { shown = true; }
    void makeKey() override { key = true; }
    void orderOut() override { shown = false; }
    void close() override { closed = true; }
};

struct FakePerformer : SmartElementCapturePerforming {
    std::vector<QRectF> captured;
    // Called in the middle of the capture, which lets a test look at the state of the windows at
    // that very moment.
    std::function<void()> during;
    QCoro::Task<void> captureRect(QRectF rect) override {
        captured.push_back(rect);
        if (during)
            during();
        co_return;
    }
};

// Gives the same answer for any point and notes the points, so a test decides the owner and still
// sees what was asked.
struct FixedOwner : SmartElementWindowOwnerResolving {
    std::optional<SmartElementWindowOwner> owner;
    std::vector<QPointF> asked;
    std::optional<SmartElementWindowOwner> resolveOwner(QPointF p) override {
        asked.push_back(p);
        return owner;
    }
};

// Two displays side by side, the primary 1000 × 800 on the left, and a third without an id.
struct Harness {
    FakeQueries queries;
    FixedOwner owner;
    FakePerformer performer;
    FakeKeyEventMonitor keys;
    // The display with id 0 must not get a window, so tests count two windows from three screens.
    std::vector<CaptureScreen> screens{screen(1, {0, 0, 1000, 800}), screen(2, {1000, 0, 800, 600}),
                                       screen(0, {1800, 0, 100, 100})};
    // Shares ownership with the controller. Without it a window would be gone once the controller
    // drops it, and its closed flag could not be checked.
    std::vector<std::shared_ptr<FakeWindow>> made;
    // Lies on the second display, which spans x from 1000 to 1800, so the window to be keyed is
    // not simply the first one.
    QPointF mouse{1200, 300};
    std::vector<quint32> activated;
    // Declared last and so destroyed first, while the fakes it points to are still alive.
    std::unique_ptr<SmartElementCaptureController> controller;

    Harness() {
        SmartElementCaptureController::Dependencies d;
        d.snapshotProvider = &queries;
        d.ownerResolver = &owner;
        d.capturePerformer = &performer;
        d.windowFactory = [this](const CaptureScreen&) {
            made.push_back(std::make_shared<FakeWindow>());
            return made.back();
        };
        // Reads the members at each call, so a test can change the screens or the pointer after
        // the controller is built.
        d.screens = [this] { return screens; };
        d.mouseLocation = [this] { return mouse; };
        d.globalKeyMonitor = &keys;
        // Window 77 stands for the one in front before the capture. It is expected back in
        // activated once the capture has ended.
        d.frontmostWindow = [] { return std::optional<quint32>(77); };
        d.activateWindow = [this](quint32 w) { activated.push_back(w); };
        // Tests call refreshWindowPool themselves, so real screen changes cannot disturb them.
        d.observeScreenChanges = false;
        controller = std::make_unique<SmartElementCaptureController>(std::move(d));
    }
    // The cast holds because the factory makes nothing but FakeWindow. An id without a window
    // makes at() throw.
    FakeWindow& window(quint32 id) { return static_cast<FakeWindow&>(*controller->windows().at(id)); }
};

} // namespace

TEST(SmartElementCaptureController, StartsOneShownWindowPerIdentifiedDisplayKeyedUnderThePointer) {
    RecordingLogger log;
    Harness h;
    // A refused permission stops the start before any window is made, and the same controller can
    // be started later.
    h.queries.permission = false;
    h.controller->startCapture();
    EXPECT_FALSE(h.controller->isActive());
    EXPECT_TRUE(h.made.empty());

    h.queries.permission = true;
    h.controller->startCapture();
    ASSERT_TRUE(h.controller->isActive());
    ASSERT_EQ(h.controller->windows().size(), 2u);
    EXPECT_EQ(h.window(2).bounds, QRectF(1000, 0, 800, 600));
    EXPECT_TRUE(h.window(1).shown && h.window(2).shown);
    EXPECT_FALSE(h.window(1).key);
    EXPECT_TRUE(h.window(2).key);
    const auto started = log.entries(QStringLiteral("Smart element capture started"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].context->value(QStringLiteral("screenCount")), QStringLiteral("2"));

    // A start while running is ignored: no further windows, and the first two are kept.
    h.controller->startCapture(); // running already
    EXPECT_EQ(h.made.size(), 2u);
    h.controller->cancel();

    // A pointer on no display keys the primary one.
    Harness off;
    off.mouse = {-50, -50};
    off.controller->startCapture();
    EXPECT_TRUE(off.window(1).key);
    EXPECT_FALSE(off.window(2).key);
}

TEST(SmartElementCaptureController, RoutesHighlightsAndPointerOwners) {
    Harness h;
    h.controller->startCapture();
    const QRectF element(900, 100, 300, 200); // straddles both displays
    h.queries.emitRect(element);
    // Both windows get the whole global rectangle, from x 900 to 1200, not their share of it.
    // Cutting it to the display is left to the view.
    EXPECT_EQ(h.window(1).highlight, element);
    EXPECT_EQ(h.window(2).highlight, element);

    h.owner.owner = SmartElementWindowOwner{4242};
    h.controller->smartElementOverlayWindowMouseMovedAt(&h.window(1), {950, 150});
    h.owner.owner.reset();
    // With no owner under the pointer the query is still updated, with an empty process id, so the
    // earlier 4242 does not linger.
    h.controller->smartElementOverlayWindowMouseMovedAt(&h.window(1), {10, 10});
    EXPECT_EQ(h.owner.asked, (std::vector<QPointF>{{950, 150}, {10, 10}}));
    EXPECT_EQ(h.queries.locations, (std::vector<std::optional<qint32>>{4242, std::nullopt}));
}

TEST(SmartElementCaptureController, ClickInsideTheHighlightCommitsOnceAfterTheWindowsAreGone) {
    RecordingLogger log;
    Harness h;
    h.controller->startCapture();
    const QRectF element(900, 100, 300, 200);
    h.queries.emitRect(element);
    // The windows are made in screen order, so the first belongs to display 1 and the second to
    // display 2. The copies outlive the controller's own.
    auto left = h.made[0];
    auto right = h.made[1];
    bool windowsGoneAtCapture = false;
    // Records the window state from inside the capture. Checked afterwards, it would prove nothing
    // about the order, and an overlay still open could end up in the picture.
    h.performer.during = [&] { windowsGoneAtCapture = left->closed && right->closed && !left->shown; };

    // A click on the other display's part of the element commits the whole rectangle.
    h.controller->smartElementOverlayWindowMouseDownAt(right.get(), {1100, 150});
    // A double click delivers a second press. The first has already ended the session, so only one
    // capture may follow.
    h.controller->smartElementOverlayWindowMouseDownAt(right.get(), {1100, 150});
    EXPECT_FALSE(h.controller->isActive());
    EXPECT_TRUE(h.controller->isCommitting());
    EXPECT_TRUE(h.controller->windows().empty());
    // The delegate is taken off the closed window, so a late event from it cannot reach the
    // controller.
    EXPECT_EQ(left->eventDelegate, nullptr);
    EXPECT_FALSE(h.keys.isRunning());
    // The capture goes on after the click has returned, so the test waits for the final step,
    // handing the focus back to window 77.
    ASSERT_TRUE(waitUntil([&] { return !h.activated.empty(); }));
    EXPECT_EQ(h.performer.captured, std::vector<QRectF>{element});
    EXPECT_TRUE(windowsGoneAtCapture);
    EXPECT_EQ(h.activated, std::vector<quint32>{77});
    // Committing is not cancelling: neither the query cancellation nor the cancel log entry may
    // occur on this path.
    EXPECT_EQ(h.queries.cancels, 0);
    EXPECT_FALSE(log.contains(QStringLiteral("Smart element capture cancelled")));

    // The next start is accepted and clears the commit mark.
    h.controller->startCapture();
    EXPECT_TRUE(h.controller->isActive());
    EXPECT_FALSE(h.controller->isCommitting());
}

TEST(SmartElementCaptureController, EveryOtherEndCancelsWithoutCapturing) {
    // Each case ends a running session in its own way. The checks after it are shared, so all of
    // them must leave the same traces.
    struct Case {
        const char* name;
        std::optional<QRectF> highlight;
        std::function<void(Harness&)> end;
    };
    const QRectF element(100, 100, 200, 200);
    const std::vector<Case> cases{
        {"click with nothing highlighted", std::nullopt,
         [](Harness& h) {
             h.controller->smartElementOverlayWindowMouseDownAt(&h.window(1), {150, 150});
         }},
        {"click outside the highlight", element,
         [](Harness& h) {
             h.controller->smartElementOverlayWindowMouseDownAt(&h.window(1), {500, 500});
         }},
        {"click on the maximum edge", element,
         [](Harness& h) {
             // The highlight runs from x 100 to 300, and 300 itself counts as outside.
             // QRectF::contains would include that edge, so the test needs a half-open range of
             // its own.
             h.controller->smartElementOverlayWindowMouseDownAt(&h.window(1), {300, 150});
         }},
        {"the window's cancel", element,
         [](Harness& h) { h.controller->smartElementOverlayWindowDidCancel(&h.window(2)); }},
        {"Escape in another application", element,
         [](Harness& h) {
             KeyEvent other;
             other.keyCode = 0; // A
             // Another key is tried first, and events are processed after it, so that a deferred
             // cancellation would have had its chance to run.
             h.keys.deliver(other);
             QCoreApplication::processEvents();
             EXPECT_TRUE(h.controller->isActive());
             KeyEvent escape;
             escape.keyCode = 53;
             h.keys.deliver(escape);
             EXPECT_TRUE(h.controller->isActive()); // after the monitor's callback returned
             // Escape only takes effect when the event loop turns, so the cancellation has to be
             // let through here before the shared checks.
             QCoreApplication::processEvents();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLogger log;
        Harness h;
        h.controller->startCapture();
        h.queries.emitRect(c.highlight);
        // Held here because the controller drops its windows when the session ends.
        auto first = h.made[0];
        c.end(h);
        EXPECT_FALSE(h.controller->isActive());
        EXPECT_TRUE(first->closed);
        EXPECT_TRUE(h.performer.captured.empty());
        EXPECT_EQ(h.queries.cancels, 1);
        // Cancelling gives the focus back to the earlier window too, just as a commit does.
        EXPECT_EQ(h.activated, std::vector<quint32>{77});
        EXPECT_EQ(log.entries(QStringLiteral("Smart element capture cancelled")).size(), 1u);
        h.controller->cancel(); // not running: nothing, nothing logged
        EXPECT_EQ(log.entries(QStringLiteral("Smart element capture cancelled")).size(), 1u);
    }
}

TEST(SmartElementCaptureController, ScreenChangesAddAndCloseWindowsAndKeepTheHighlight) {
    Harness h;
    // Without a session a refresh must not open overlays.
    h.controller->refreshWindowPool(); // not running
    EXPECT_TRUE(h.made.empty());
    h.controller->startCapture();
    const QRectF element(100, 100, 50, 50);
    h.queries.emitRect(element);
    auto right = h.made[1];
    // Display 1 grows to 1280, display 2 disappears and display 3 is new, so one refresh has to
    // resize, close and add.
    h.screens = {screen(1, {0, 0, 1280, 800}), screen(3, {0, 800, 640, 480})};
    h.controller->refreshWindowPool();
    ASSERT_EQ(h.controller->windows().size(), 2u);
    EXPECT_TRUE(right->closed);
    EXPECT_EQ(h.window(1).bounds, QRectF(0, 0, 1280, 800));
    // The detector has sent nothing since, so the highlight must survive the resizing of its
    // window.
    EXPECT_EQ(h.window(1).highlight, element);
    EXPECT_TRUE(h.window(3).shown);
    EXPECT_EQ(h.window(3).eventDelegate, h.controller.get());
    // The pointer was on display 2 at the start, so window 1 was never keyed, and the loss of
    // display 2 does not change that.
    EXPECT_FALSE(h.window(1).key); // a refresh does not move the keyboard
}

TEST(SmartElementOverlayView, DimsTheDisplayAndCutsOutItsPartOfTheElement) {
    // A display 200 × 100 whose frame starts at (1000, 50) in the global y-up space.
    struct Case {
        const char* name;
        std::optional<QRectF> highlight;
        std::optional<QRectF> local; // y-up view points
    };
    // Local values are the global ones less the origin (1000, 50), so (1050, 70) becomes (50, 20).
    // Fractions widen outwards: x from 50.4 to 89.6 becomes 50 to 90. The straddling element is
    // cut at the left edge, so of 900 to 1050 only 0 to 50 remains.
    const std::vector<Case> cases{
        {"nothing highlighted", std::nullopt, std::nullopt},
        {"an element on another display", QRectF(0, 0, 300, 300), std::nullopt},
        {"inside", QRectF(1050, 70, 40, 20), QRectF(50, 20, 40, 20)},
        {"fractional, widened", QRectF(1050.4, 70.6, 39.2, 19.1), QRectF(50, 20, 40, 20)},
        {"straddling the left edge", QRectF(900, 60, 150, 30), QRectF(0, 10, 50, 30)},
    };
    SmartElementOverlayView view;
    // Supplies the window's frame directly, as the view is rendered here without an overlay window
    // around it.
    view.windowFrame = [] { return std::optional<QRectF>(QRectF(1000, 50, 200, 100)); };
    view.updateBounds(QRectF(1000, 50, 200, 100));
    const QColor dim = SmartElementOverlayView::dimColor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.updateHighlight(c.highlight);
        // The view hands back the rectangle as it was given, global and uncut. Only the local one
        // is clipped and widened.
        EXPECT_EQ(view.currentHighlightRect(), c.highlight);
        EXPECT_EQ(view.localHighlightRect(), c.local);
        // Starts fully transparent, so the alpha read afterwards is what the view painted.
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image);
        image = image.convertToFormat(QImage::Format_ARGB32);
        auto alphaAt = [&](int x, int yDown) { return qAlpha(image.pixel(x, yDown)); };
        if (!c.local) {
            EXPECT_NEAR(alphaAt(5, 5), dim.alpha(), 2);
            EXPECT_NEAR(alphaAt(100, 50), dim.alpha(), 2);
            continue;
        }
        // y-up (50, 20, 40, 20) is y-down rows 60..79.
        const QRect hole(int(c.local->x()), 100 - int(c.local->y() + c.local->height()),
                         int(c.local->width()), int(c.local->height()));
        EXPECT_LE(alphaAt(hole.center().x(), hole.center().y()), 2) << "the hole is undimmed";
        // The border is drawn within the hole, in its first row, so it is opaque white there while
        // the centre stays clear.
        EXPECT_EQ(image.pixel(hole.center().x(), hole.top()), qRgb(255, 255, 255)) << "the border";
        EXPECT_NEAR(alphaAt(hole.right() + 5, hole.center().y()), dim.alpha(), 2);
    }
}

TEST(SmartElementOverlayWindow, KeepsItsSizePinnedAndRelaysTheViewsEvents) {
    const CaptureScreen display = screen(5, {0, 0, 640, 480});
    // The mapping from global frame to window geometry is passed in. Here it only rounds outwards
    // and does not flip y.
    SmartElementOverlayWindow window(display, [](const QRectF& f) { return f.toAlignedRect(); });
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    window.updateBounds(QRectF(0, 0, 1024, 768));
    // Equal minimum and maximum sizes leave a window manager no room to resize the overlay away
    // from its display.
    EXPECT_EQ(window.minimumSize(), QSize(1024, 768));
    EXPECT_EQ(window.maximumSize(), QSize(1024, 768));
    EXPECT_EQ(window.size(), QSize(1024, 768));
    EXPECT_EQ(window.overlayView()->geometry(), QRect(0, 0, 1024, 768));

    struct Recorder : SmartElementOverlayWindowDelegate {
        std::vector<QPointF> moves, downs;
        int cancels = 0;
        void smartElementOverlayWindowMouseMovedAt(SmartElementOverlayWindowProviding*, QPointF p) override {
            moves.push_back(p);
        }
        void smartElementOverlayWindowMouseDownAt(SmartElementOverlayWindowProviding*, QPointF p) override {
            downs.push_back(p);
        }
        void smartElementOverlayWindowDidCancel(SmartElementOverlayWindowProviding*) override { ++cancels; }
    } recorder;
    SmartElementOverlayView* view = window.overlayView();
    // Without a delegate the events are dropped.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
    window.eventDelegate = &recorder;
    // The event position counts down from the top, so row 8 of 768 is reported as 768 - 8 = 760.
    // The earlier click left no trace, and so one press is expected in all.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 8));
    // Built by hand with no button held, so it is a plain hover. Its y of 760 comes out as 768 -
    // 760 = 8.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 760), QPointF(20, 760), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    // An ordinary key must not cancel. Together with Escape it has to leave a count of exactly 1.
    QTest::keyClick(view, Qt::Key_A);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(recorder.downs, std::vector<QPointF>{QPointF(10, 760)}); // y up from the display's bottom
    ASSERT_FALSE(recorder.moves.empty());
    EXPECT_EQ(recorder.moves.back(), QPointF(20, 8));
    EXPECT_EQ(recorder.cancels, 1);
    window.updateHighlight(QRectF(1, 2, 3, 4));
    EXPECT_EQ(window.currentHighlightRect(), QRectF(1, 2, 3, 4));
}

TEST(SmartElementCapturePerformer, CapturesThroughTheViewModelOrLogsWhenThereIsNone) {
    struct ViewModel : SmartElementRectCapturing {
        std::vector<QRectF> rects;
        QCoro::Task<void> captureSmartElement(QRectF rect) override {
            rects.push_back(rect);
            co_return;
        }
    } viewModel;
    RecordingLogger log;
    // The view model is looked up through a function that may return null. The capture then still
    // completes, so a caller awaiting it is not left hanging.
    SmartElementCapturePerformer none([]() -> SmartElementRectCapturing* { return nullptr; });
    QCoro::waitFor(none.captureRect(QRectF(1, 2, 3, 4)));
    EXPECT_EQ(
        log.entries(QStringLiteral("Smart element capture skipped: screen capture view model unavailable"))
            .size(),
        1u);
    SmartElementCapturePerformer some([&] { return &viewModel; });
    // The fraction in 1.5 shows that the rectangle is passed on without rounding.
    QCoro::waitFor(some.captureRect(QRectF(1.5, 2, 3, 4)));
    EXPECT_EQ(viewModel.rects, std::vector<QRectF>{QRectF(1.5, 2, 3, 4)});
}
