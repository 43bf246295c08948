/*
 * Drives the overlay from the mouse and keyboard down to the session, then checks the coordinator
 * that puts one panel on each frozen display. A root view turns its local pointer events into
 * session calls and lays out its canvas and control deck from the selection the session reports.
 * The coordinator hands each panel a session, returns the outcome through the callback given to
 * start, and can keep hidden panels in a pool between captures. The later tests depend on order: a
 * pool is prepared, a capture is started and cancelled, and only then are the reused or rebuilt
 * panels examined.
 */
#include "InlineAreaSessionFixture.h"

#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"
#include "Features/Annotate/InlineArea/InlineAreaAnnotateCoordinator.h"
#include "Features/Annotate/InlineArea/InlineAreaAnnotatePanel.h"
#include "Features/Annotate/InlineArea/InlineAreaAnnotateRootView.h"
#include "Features/Annotate/InlineArea/InlineAreaControlDeck.h"
#include "Features/Annotate/InlineArea/InlineAreaMagnifierHostView.h"
#include "Features/Annotate/Models/AnnotateToolPreference.h"
#include "Shared/Models/AnnotateSettings.h"
#include "support/ViewRendering.h"

#include <QTest>

namespace {

// Red runs from 40 to 219 and green from 90 to 209, wrapping every 180 columns and 120 rows, so
// the channels stay within 0 to 255 at whatever size is asked for.
QImage gradient(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor(40 + x % 180, 90 + y % 120, 160));
    return image;
}

// A coordinator over the fixture's displays that takes no grab and watches no real screens.
InlineAreaAnnotateCoordinator::Dependencies
pooledDependencies(UserDefaults& defaults, std::function<std::vector<CaptureScreen>()> screens) {
    // The defaults are passed on as a pointer, so the caller's object has to outlive the
    // coordinator; the tests pass the fixture's member, which does.
    InlineAreaAnnotateCoordinator::Dependencies deps;
    deps.defaults = &defaults;
    // Frames go through unchanged apart from growing outward to whole pixels, which lets a test
    // compare a panel's geometry directly with the frame of its screen.
    deps.rootGeometry = [](const QRectF& f) { return f.toAlignedRect(); };
    deps.takesInputGrab = false;
    deps.colorScheme = [] { return ColorScheme::light; };
    deps.observeScreenChanges = false;
    // Taken as a function and not as a list, so a test can alter its screens later and have the
    // next refresh read the new ones.
    deps.screens = std::move(screens);
    return deps;
}

} // namespace

TEST_F(InlineAreaSessionTest, TheRootViewTurnsAPressAndDragIntoASelectionAndShowsTheToolbar) {
    auto s = makeSession();
    // This is a copy: the gradient set on it reaches the view built from it, while the session's
    // own display entry keeps its empty backdrop.
    InlineAreaAnnotateDisplay a = s->displays()[0];
    a.backdropImage = gradient(1000, 800);
    InlineAreaAnnotateRootView view(*s, a, ColorScheme::light);
    view.show();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(50, 60));
    QTest::mouseMove(&view, QPoint(52, 61)); // under 4 points: still a press
    EXPECT_FALSE(s->isDraggingSelection());
    QTest::mouseMove(&view, QPoint(300, 260));
    EXPECT_TRUE(s->isDraggingSelection());
    // Both end pixels count, so the width is 449 - 50 + 1 = 400 and the height 359 - 60 + 1 = 300.
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(449, 359)); // the last pixel is in
    ASSERT_EQ(s->phase(), InlineAreaAnnotatePhase::annotating);
    EXPECT_EQ(s->selectionRect(), QRectF(50, 60, 400, 300));
    ASSERT_TRUE(view.deck());
    // Lined up with the selection's right edge at 450, a deck 738 wide would start at -288, so it
    // is held at the 16-point margin instead. Its top, 368, lies 8 points below the selection's
    // bottom edge at 360.
    EXPECT_EQ(view.deck()->geometry(), QRect(450 - 738 < 16 ? 16 : 450 - 738, 368, 738, 40));
    EXPECT_EQ(view.canvas()->geometry(), QRect(50, 60, 400, 300));
    ViewRendering::saveArtifact(ViewRendering::grab(view), "inline-area-overlay-light");
    // The canvas has the keys while drawing: a tool letter picks its tool.
    EXPECT_EQ(view.focusWidget(), view.canvas());
    QTest::keyClick(view.canvas(), Qt::Key_O);
    QCoreApplication::processEvents();
    EXPECT_EQ(s->state().toolStyle().selectedTool(), AnnotationToolType::oval);

    // The grip moves the selection; the deck follows.
    view.moveChanged(QPointF(100, 50), QPointF(200, 400));
    // The offset is added to the origin and the size is kept: 50 + 100 = 150 and 60 + 50 = 110.
    // The view already answers with the moved rectangle while the grip is still held; the
    // session's own rectangle is read once the move has ended.
    EXPECT_EQ(view.activeSelection(), QRectF(150, 110, 400, 300));
    view.moveEnded(QPointF(100, 50));
    EXPECT_EQ(s->selectionRect(), QRectF(150, 110, 400, 300));
    // The same 8-point gap under the moved selection: 110 + 300 + 8 = 418.
    EXPECT_EQ(view.deck()->y(), 418);
}

TEST_F(InlineAreaSessionTest, AClickWithoutDragTakesTheHoveredDisplayAndRightClickEnds) {
    auto s = makeSession();
    // The view sits on B, so its events are local to that display while the session works in
    // desktop coordinates: local (100, 100) is desktop (1100, 100), and the rectangles expected
    // below start at x 1000.
    InlineAreaAnnotateRootView view(*s, s->displays()[1], ColorScheme::dark);
    view.show();
    QTest::mouseMove(&view, QPoint(100, 100));
    EXPECT_EQ(s->hoverHighlightRect(), QRectF(1000, 0, 800, 600));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(s->selectionRect(), QRectF(1000, 0, 800, 600));
    QTest::mouseClick(view.canvas(), Qt::RightButton, {}, QPoint(10, 10)); // empty drawing: back to selecting
    EXPECT_EQ(s->phase(), InlineAreaAnnotatePhase::selecting);
    // With no selection left to give up, the same button now ends the session, and that is the
    // first result it reports; the step back before it reported none.
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(100, 100));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].error(), CaptureError::cancelled());
}

TEST_F(InlineAreaSessionTest, CoordinatorShowsOnePanelPerFrozenDisplayAndReplacesAnOldOverlay) {
    InlineAreaAnnotateCoordinator::Dependencies deps;
    deps.defaults = &defaults;
    deps.rootGeometry = [](const QRectF& f) { return f.toAlignedRect(); };
    deps.takesInputGrab = false;
    deps.colorScheme = [] { return ColorScheme::light; };
    // The quick-access stack keeps still while an overlay is up, paired across a replacement.
    int suspended = 0, resumed = 0;
    deps.suspendQuickAccess = [&] { ++suspended; };
    deps.resumeQuickAccess = [&] { ++resumed; };
    InlineAreaAnnotateCoordinator coordinator(deps);
    std::vector<CaptureResult> first, second, none;
    // This request names a screen but carries neither a backdrop nor a frozen session, so there is
    // nothing to show. The failure arrives through the callback before start returns, which is why
    // it can be checked without waiting.
    InlineAreaAnnotateRequest empty;
    empty.screens = {CaptureScreen{A, frameA, 1, {}, {}}};
    coordinator.start(empty, [&](CaptureResult r) { none.push_back(r); });
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].error(), CaptureError::noDisplayFound());

    auto request = [&] {
        InlineAreaAnnotateRequest r;
        r.screens = {CaptureScreen{A, frameA, 1, {}, {}}, CaptureScreen{B, frameB, 1, {}, {}},
                     CaptureScreen{3, {5000, 0, 10, 10}, 1, {}, {}}};
        r.primaryDisplayID = B;
        r.backdrops = {{A, {A, filled(1000, 800, Qt::red), 1, true}},
                       {B, {B, filled(800, 600, Qt::blue), 1, true}}};
        r.frozenSession = FrozenAreaCaptureSession::fromSnapshots({
            FrozenDisplaySnapshot{A, frameA, 1, std::nullopt, filled(1000, 800, Qt::red)},
            FrozenDisplaySnapshot{B, frameB, 1, std::nullopt, filled(800, 600, Qt::blue)},
        });
        return r;
    };
    coordinator.start(request(), [&](CaptureResult r) { first.push_back(r); });
    const auto panels = coordinator.activeWindows();
    ASSERT_EQ(panels.size(), 2); // the screen without a backdrop gets none
    // Panels follow the order of the request's screens, A and then B, even though B is named as
    // the primary display.
    EXPECT_EQ(panels[1]->displayID(), B);
    // The desktop is the union of the displays that got a panel: 1000 + 800 = 1800 wide. The
    // screen at x 5000 does not stretch it.
    EXPECT_EQ(panels[1]->session().desktopFrameRect(), QRectF(0, 0, 1800, 800));
    EXPECT_TRUE(panels[0]->isVisible());
    // The difference is compared and not the two counts, because a replacement may suspend and
    // resume once more; what has to hold is that exactly one suspension is open while an overlay
    // is up.
    EXPECT_EQ(suspended - resumed, 1);

    // Starting over a running overlay cancels the old one first: its callback gets a single
    // cancelled result within this call, and the new request then has two panels of its own.
    coordinator.start(request(), [&](CaptureResult r) { second.push_back(r); });
    EXPECT_EQ(suspended - resumed, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].error(), CaptureError::cancelled());
    EXPECT_EQ(coordinator.activeWindows().size(), 2);

    // Escape on a panel ends the overlay through the keyboard route.
    QTest::keyClick(coordinator.activeWindows()[0]->rootView(), Qt::Key_Escape);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].error(), CaptureError::cancelled());
    EXPECT_TRUE(coordinator.activeWindows().isEmpty());
    EXPECT_EQ(suspended, resumed);
    EXPECT_GE(suspended, 2);
    // Objects handed to deleteLater are normally freed by a running event loop, and a test body
    // has none, so the pending deletions are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(InlineAreaControlInsets, ComeFromTheVisibleFrameAndAreNeverNegative) {
    // A top bar of 28 points and a dock of 60 at the bottom, on a monitor right of the primary one.
    const QRectF frame(1920, 0, 1440, 900), visible(1920, 60, 1440, 812);
    // Screen coordinates run upward. The visible part spans y 60 to 872 of 900, which leaves 60 at
    // the bottom and 900 - 872 = 28 at the top. The monitor's offset of 1920 drops out because the
    // edges are compared with their own frame.
    EXPECT_EQ(InlineAreaControlInsets::from(frame, visible), (InlineAreaControlInsets{28, 0, 60, 0}));
    // This rectangle sticks out on every side, by 20, 10, 40 and 40 points; the differences would
    // be negative and are held at zero.
    EXPECT_EQ(InlineAreaControlInsets::from(frame, QRectF(1900, -10, 1500, 950)), InlineAreaControlInsets{});
    // An empty visible frame means no insets, where plain subtraction would report the whole
    // height of the monitor as covered.
    EXPECT_EQ(InlineAreaControlInsets::from(frame, QRectF()), InlineAreaControlInsets{});
}

// The panels outlive their captures: the next capture gets the same windows with nothing of the
// last one (selection, drawing, tool, text editor, hover, loupe, cursor) and its own frozen image.
TEST_F(InlineAreaSessionTest, KeptPanelsStartTheNextCaptureClean) {
    // Switched off because the first capture picks the arrow tool. With remembering on, the arrow
    // could rightly return, and the check for the selection tool at the end would prove nothing.
    defaults.set(AnnotateSettings::rememberLastTool.name(), false);
    InlineAreaAnnotateCoordinator coordinator(pooledDependencies(defaults, [&] {
        return std::vector{CaptureScreen{A, frameA, 1, {}, {}}, CaptureScreen{B, frameB, 1, {}, {}}};
    }));
    coordinator.prepareWindowPool();
    const auto pool = coordinator.windowPool();
    ASSERT_EQ(pool.size(), 2);
    EXPECT_FALSE(pool[0]->isVisible());

    // Backdrop and snapshot share one colour and each capture uses another, so a single pixel
    // tells which capture an image belongs to.
    auto request = [&](QColor color) {
        InlineAreaAnnotateRequest r;
        r.screens = {CaptureScreen{A, frameA, 1, {}, {}}, CaptureScreen{B, frameB, 1, {}, {}}};
        r.primaryDisplayID = A;
        r.backdrops = {{A, {A, filled(1000, 800, color), 1, true}},
                       {B, {B, filled(800, 600, color), 1, true}}};
        r.frozenSession = FrozenAreaCaptureSession::fromSnapshots({
            FrozenDisplaySnapshot{A, frameA, 1, std::nullopt, filled(1000, 800, color)},
            FrozenDisplaySnapshot{B, frameB, 1, std::nullopt, filled(800, 600, color)},
        });
        return r;
    };
    std::vector<CaptureResult> ended;
    coordinator.start(request(Qt::red), [&](CaptureResult r) { ended.push_back(r); });
    ASSERT_EQ(coordinator.activeWindows(), pool);
    InlineAreaAnnotatePanel* panel = pool[0];
    // A guarded pointer becomes null when its view is destroyed, which lets the test notice that
    // later. The panel can be held by a plain pointer since it stays in the pool.
    QPointer<InlineAreaAnnotateRootView> firstView = panel->rootView();
    InlineAreaAnnotateSession& first = panel->session();
    // From here to the move, each step leaves something behind in the session or the view that the
    // second capture is then checked for.
    first.updatePointer({600, 500});
    firstView->magnifierHost()->magnifier().handleScroll(3, false);
    drag(first, {100, 100}, {300, 300});
    first.state().activateTool(AnnotationToolType::arrow);
    AnnotationProperties props;
    const QUuid text = QUuid::createUuid();
    // The annotation is a rectangle, not a text: its id only has to give the text editor something
    // to be left editing.
    first.state().document().addAnnotation(
        {text, AnnotationType::Rectangle{}, QRectF(20, 30, 40, 40), props});
    first.state().textEditing().setEditingTextAnnotationId(text);
    firstView->moveChanged({10, 10}, {150, 150}); // the move crosshair blanks the cursor
    ASSERT_TRUE(firstView->deck());
    // The dimming leaves the selection clear and the rest half dark.
    const QImage drawn = ViewRendering::grab(*firstView);
    // The unfinished move has shifted the selection by 10, to (110, 110) with a size of 200 × 200.
    // So (200, 200) lies inside it, (50, 50) above and to the left, and (200, 500) below. Half of
    // red's 255 is 127.
    EXPECT_EQ(drawn.pixelColor(200, 200), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(50, 50), QColor(127, 0, 0));
    EXPECT_EQ(drawn.pixelColor(200, 500), QColor(127, 0, 0));
    first.cancel();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->hasSession());
    EXPECT_EQ(coordinator.windowPool(), pool); // hidden, not destroyed
    EXPECT_TRUE(coordinator.activeWindows().isEmpty());

    coordinator.start(request(Qt::green), [&](CaptureResult r) { ended.push_back(r); });
    // The view's deletion may still be queued; it has to be carried out before the guarded pointer
    // is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(firstView); // the last capture's view has gone
    ASSERT_EQ(coordinator.activeWindows(), pool);
    EXPECT_TRUE(panel->isVisible());
    InlineAreaAnnotateSession& second = panel->session();
    InlineAreaAnnotateRootView* view = panel->rootView();
    EXPECT_NE(&second, &first);
    EXPECT_EQ(second.phase(), InlineAreaAnnotatePhase::selecting);
    EXPECT_FALSE(second.selectionRect());
    EXPECT_FALSE(second.hoverHighlightRect());
    EXPECT_TRUE(second.state().document().annotations().isEmpty());
    EXPECT_FALSE(second.state().textEditing().editingTextAnnotationId());
    EXPECT_FALSE(view->deck());
    EXPECT_FALSE(view->canvas()->isVisible());
    EXPECT_FALSE(view->magnifierHost()->lastPoint());
    EXPECT_EQ(view->magnifierHost()->magnifier().zoom, 7);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    // Nothing is selected yet, so this point is dimmed too: green 255 becomes 127, with no trace
    // of the first capture's red.
    EXPECT_EQ(ViewRendering::grab(*view).pixelColor(50, 50), QColor(0, 127, 0)); // its own frozen image
    drag(second, {100, 100}, {300, 300});
    EXPECT_EQ(second.state().toolStyle().selectedTool(), AnnotationToolType::selection);
    EXPECT_EQ(second.state().sourceImage()->pixelColor(5, 5), QColor(Qt::green));
    second.cancel();
    // Each start ended exactly once, so the shared list holds one result per capture.
    EXPECT_EQ(ended.size(), 2u);
}

// A display that moved or went away gets its panel made again, or none; with an overlay up the
// change waits until it has closed.
TEST_F(InlineAreaSessionTest, AScreenChangeMakesThePanelPoolAgain) {
    std::vector<CaptureScreen> screens{CaptureScreen{A, frameA, 1, {}, {}},
                                       CaptureScreen{B, frameB, 1, {}, {}}};
    InlineAreaAnnotateCoordinator coordinator(pooledDependencies(defaults, [&] { return screens; }));
    coordinator.prepareWindowPool();
    const auto before = coordinator.windowPool();
    ASSERT_EQ(before.size(), 2);
    QPointer<InlineAreaAnnotatePanel> oldA = before[0], oldB = before[1];

    // The provider reads this vector by reference, so the edit is what the next refresh sees. The
    // refresh is called by hand because these dependencies watch no screens.
    screens[1].frame = QRectF(1000, 0, 1200, 800); // B grows
    coordinator.refreshWindowPool();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto after = coordinator.windowPool();
    ASSERT_EQ(after.size(), 2);
    // A's frame is unchanged and its very panel is kept, while B's is destroyed and a new one made
    // at the larger size.
    EXPECT_EQ(after[0], oldA.data());
    EXPECT_FALSE(oldB);
    EXPECT_EQ(after[1]->geometry(), QRect(1000, 0, 1200, 800));

    // During a capture the pool waits; B unplugged leaves it once the overlay is gone.
    InlineAreaAnnotateRequest r;
    // Only A takes part in this capture, so B's panel stays idle in the pool and the active list
    // is shorter than the pool.
    r.screens = {screens[0]};
    r.primaryDisplayID = A;
    r.backdrops = {{A, {A, filled(1000, 800, Qt::red), 1, true}}};
    r.frozenSession = FrozenAreaCaptureSession::fromSnapshots(
        {FrozenDisplaySnapshot{A, frameA, 1, std::nullopt, filled(1000, 800, Qt::red)}});
    coordinator.start(r, [](CaptureResult) {});
    ASSERT_EQ(coordinator.activeWindows(), QList<InlineAreaAnnotatePanel*>{oldA.data()});
    screens.pop_back();
    coordinator.refreshWindowPool();
    // Still two, although the provider now lists only A: a refresh under an open overlay is put
    // off and does not touch the pool.
    EXPECT_EQ(coordinator.windowPool().size(), 2);
    oldA->session().cancel();
    // The postponed refresh runs from the event queue after the overlay closes, and the panel it
    // discards is deleted by the call after it. In the other order that panel could still be
    // waiting for deletion.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(coordinator.windowPool(), QList<InlineAreaAnnotatePanel*>{oldA.data()});
}
