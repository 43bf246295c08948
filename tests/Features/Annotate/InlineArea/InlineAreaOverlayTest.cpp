#include "InlineAreaSessionFixture.h"

#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"
#include "Features/Annotate/InlineArea/InlineAreaAnnotateCoordinator.h"
#include "Features/Annotate/InlineArea/InlineAreaAnnotatePanel.h"
#include "Features/Annotate/InlineArea/InlineAreaAnnotateRootView.h"
#include "Features/Annotate/InlineArea/InlineAreaControlDeck.h"
#include "support/ViewRendering.h"

#include <QTest>

namespace {

QImage gradient(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor(40 + x % 180, 90 + y % 120, 160));
    return image;
}

} // namespace

TEST_F(InlineAreaSessionTest, TheRootViewTurnsAPressAndDragIntoASelectionAndShowsTheToolbar) {
    auto s = makeSession();
    InlineAreaAnnotateDisplay a = s->displays()[0];
    a.backdropImage = gradient(1000, 800);
    InlineAreaAnnotateRootView view(*s, a, ColorScheme::light);
    view.show();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(50, 60));
    QTest::mouseMove(&view, QPoint(52, 61)); // under 4 points: still a press
    EXPECT_FALSE(s->isDraggingSelection());
    QTest::mouseMove(&view, QPoint(300, 260));
    EXPECT_TRUE(s->isDraggingSelection());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(450, 360));
    ASSERT_EQ(s->phase(), InlineAreaAnnotatePhase::annotating);
    EXPECT_EQ(s->selectionRect(), QRectF(50, 60, 400, 300));
    ASSERT_TRUE(view.deck());
    EXPECT_EQ(view.deck()->geometry(), QRect(450 - 738 < 16 ? 16 : 450 - 738, 368, 738, 40));
    EXPECT_EQ(view.canvas()->geometry(), QRect(50, 60, 400, 300));
    ViewRendering::saveArtifact(ViewRendering::grab(view), "inline-area-overlay-light");
    // The canvas has the keys while drawing: a tool letter picks its tool.
    EXPECT_EQ(view.focusWidget(), view.canvas());
    QTest::keyClick(view.canvas(), Qt::Key_O);
    QCoreApplication::processEvents();
    EXPECT_EQ(s->state().selectedTool(), AnnotationToolType::oval);

    // The grip moves the selection; the deck follows.
    view.moveChanged(QPointF(100, 50), QPointF(200, 400));
    EXPECT_EQ(view.activeSelection(), QRectF(150, 110, 400, 300));
    view.moveEnded(QPointF(100, 50));
    EXPECT_EQ(s->selectionRect(), QRectF(150, 110, 400, 300));
    EXPECT_EQ(view.deck()->y(), 418);
}

TEST_F(InlineAreaSessionTest, AClickWithoutDragTakesTheHoveredDisplayAndRightClickEnds) {
    auto s = makeSession();
    InlineAreaAnnotateRootView view(*s, s->displays()[1], ColorScheme::dark);
    view.show();
    QTest::mouseMove(&view, QPoint(100, 100));
    EXPECT_EQ(s->hoverHighlightRect(), QRectF(1000, 0, 800, 600));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(s->selectionRect(), QRectF(1000, 0, 800, 600));
    QTest::mouseClick(view.canvas(), Qt::RightButton, {}, QPoint(10, 10)); // empty drawing: back to selecting
    EXPECT_EQ(s->phase(), InlineAreaAnnotatePhase::selecting);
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
    InlineAreaAnnotateCoordinator coordinator(deps);
    std::vector<CaptureResult> first, second, none;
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
    EXPECT_EQ(panels[1]->displayID(), B);
    EXPECT_EQ(panels[1]->session().desktopFrameRect(), QRectF(0, 0, 1800, 800));
    EXPECT_TRUE(panels[0]->isVisible());

    coordinator.start(request(), [&](CaptureResult r) { second.push_back(r); });
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].error(), CaptureError::cancelled());
    EXPECT_EQ(coordinator.activeWindows().size(), 2);

    // Escape on a panel ends the overlay through the keyboard route.
    QTest::keyClick(coordinator.activeWindows()[0]->rootView(), Qt::Key_Escape);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].error(), CaptureError::cancelled());
    EXPECT_TRUE(coordinator.activeWindows().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(InlineAreaControlInsets, ComeFromTheVisibleFrameAndAreNeverNegative) {
    // A top bar of 28 points and a dock of 60 at the bottom, on a monitor right of the primary one.
    const QRectF frame(1920, 0, 1440, 900), visible(1920, 60, 1440, 812);
    EXPECT_EQ(InlineAreaControlInsets::from(frame, visible), (InlineAreaControlInsets{28, 0, 60, 0}));
    EXPECT_EQ(InlineAreaControlInsets::from(frame, QRectF(1900, -10, 1500, 950)), InlineAreaControlInsets{});
    EXPECT_EQ(InlineAreaControlInsets::from(frame, QRectF()), InlineAreaControlInsets{});
}
