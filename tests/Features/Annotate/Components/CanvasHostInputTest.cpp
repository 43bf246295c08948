/*
 * Tests the view that hosts the canvas: zooming, panning, tool keys, the context menu and the
 * tilted mockup display. The fixture puts a shown host on top of the shared canvas fixture, and
 * the tests call the host or send it events, then read the zoom, pan, tool or editor mode from the
 * state both work on. The tilt's spring and projection are also tested without a widget. There
 * time is passed in as a number of seconds, so an animation can be checked at exact moments
 * without waiting.
 */
#include "CanvasTestFixture.h"

#include "Features/Annotate/Components/AnnotateCanvasView.h"
#include "Features/Annotate/Components/MockupTransform.h"
#include "Features/Annotate/Services/AnnotateExporter.h"
#include "support/WaitUntil.h"

#include <QMenu>

#include <cmath>

namespace {

// A 400 × 300 image in a host of 700 × 560: fit scale 1, so zoom runs from 0.25 to 4.
class CanvasHostInputTest : public CanvasTest {
protected:
    // Built on *state, so it is created after the base SetUp has made the state and destroyed in
    // TearDown while that state still exists.
    std::unique_ptr<AnnotateCanvasView> host;

    void SetUp() override {
        CanvasTest::SetUp();
        host = std::make_unique<AnnotateCanvasView>(*state);
        host->setShortcutManager(shortcuts);
        host->resize(700, 560);
        host->show();
        settle();
    }
    void TearDown() override { host.reset(); }

    void typeOnHost(int qtKey, const QString& text, Qt::KeyboardModifiers m = {}) {
        QKeyEvent press(QEvent::KeyPress, qtKey, m, text);
        QCoreApplication::sendEvent(host.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, m, text);
        QCoreApplication::sendEvent(host.get(), &release);
        settle();
    }
    // Sends one half of a key stroke, which lets a test hold the space bar while it drags.
    void spaceKey(QEvent::Type type) {
        QKeyEvent event(type, Qt::Key_Space, {}, QStringLiteral(" "));
        QCoreApplication::sendEvent(host.get(), &event);
    }
    void editText() {
        add(AnnotationItem{QUuid::createUuid(), AnnotationType::Text{"Hi"}, QRectF(50, 50, 80, 30), {}});
        state->beginTextEditing(state->annotations().last().id, false);
        settle();
    }
};

TEST_F(CanvasHostInputTest, ZoomRequestsClampAndResetThePan) {
    ASSERT_DOUBLE_EQ(state->fitScale(), 1);
    ASSERT_DOUBLE_EQ(state->effectiveMaximumZoomLevel(), 4);
    struct Case {
        const char* name;
        double from;
        std::function<void(AnnotateCanvasView&)> request;
        double expected;
    };
    // Scrolling adds a tenth per unit, 1 + 3 * 0.1 = 1.3. The pinch is added too: 0.6 - 0.5 = 0.1
    // is raised to the minimum 0.25, whereas multiplying by 0.5 would have given 0.3 and no
    // clamping.
    const std::vector<Case> cases{
        {"zoom out at the minimum", 0.25, [](AnnotateCanvasView& h) { h.zoomOut(); }, 0.25},
        {"zoom in at the maximum", 4, [](AnnotateCanvasView& h) { h.zoomIn(); }, 4},
        {"zoom in", 1, [](AnnotateCanvasView& h) { h.zoomIn(); }, 1.25},
        {"scroll delta 3", 1, [](AnnotateCanvasView& h) { h.scrollZoom(3); }, 1.3},
        {"pinch -0.5", 0.6, [](AnnotateCanvasView& h) { h.magnifyZoom(-0.5); }, 0.25},
        {"reset", 3, [](AnnotateCanvasView& h) { h.zoomReset(); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state->setZoomLevel(c.from);
        c.request(*host);
        EXPECT_NEAR(state->zoomLevel(), c.expected, 1e-9);
    }

    state->setZoomLevel(3);
    state->pan(QSizeF(100, 50));
    // Without an offset at this point the check after the reset would pass even if the reset left
    // the pan alone.
    ASSERT_NE(state->panOffset(), QSizeF(0, 0));
    host->zoomReset();
    EXPECT_EQ(state->panOffset(), QSizeF(0, 0)) << "the canvas fits again";

    // With no image loaded there is nothing to fit or enlarge, so zoom requests must leave the
    // level at 1.
    AnnotateState empty(defaults);
    AnnotateCanvasView emptyHost(empty);
    empty.setZoomLevel(1);
    emptyHost.zoomIn();
    emptyHost.scrollZoom(5);
    EXPECT_DOUBLE_EQ(empty.zoomLevel(), 1);
}

TEST_F(CanvasHostInputTest, SpaceAndScrollPanOnlyAnOverflowingCanvasOutsideTextEditing) {
    spaceKey(QEvent::KeyPress);
    EXPECT_FALSE(host->isSpacePanning()) << "the canvas fits";

    // At zoom 3 the image measures 1200 × 900 and no longer fits the 700 × 560 host. At zoom 1 it
    // had room to spare, so the space bar did nothing.
    state->setZoomLevel(3);
    spaceKey(QEvent::KeyPress);
    EXPECT_TRUE(host->isSpacePanning());
    host->panDrag(30, -20);
    EXPECT_EQ(state->panOffset(), QSizeF(30, -20));
    spaceKey(QEvent::KeyRelease);
    EXPECT_FALSE(host->isSpacePanning());
    host->panDrag(30, 0);
    EXPECT_EQ(state->panOffset(), QSizeF(30, -20)) << "no drag panning without space or the hand tool";

    state->setCanvasPanningMode(true);
    host->panDrag(10, 0);
    EXPECT_EQ(state->panOffset(), QSizeF(40, -20));
    state->setCanvasPanningMode(false);

    // Scrolling needs neither the space bar nor the hand tool: -20 + 15 = -5.
    host->panScroll(0, 15);
    EXPECT_EQ(state->panOffset(), QSizeF(40, -5));
    // From here on the same scroll and the space bar must have no effect, although the canvas
    // still overflows, because a text is being edited.
    editText();
    host->panScroll(0, 15);
    EXPECT_EQ(state->panOffset(), QSizeF(40, -5));
    host->spaceDown();
    EXPECT_FALSE(host->isSpacePanning());
}

TEST_F(CanvasHostInputTest, TypedCharactersPickToolsButNeverWithCtrl) {
    typeOnHost(Qt::Key_O, "o");
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::oval);
    typeOnHost(Qt::Key_R, "r", Qt::ControlModifier);
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::oval);
    typeOnHost(Qt::Key_R, "R", Qt::ShiftModifier);
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::rectangle);

    // Changed after the host was given the shortcuts, so this also shows that the host sees later
    // settings. The disabled letter leaves the tool as it was.
    shortcuts.setShortcutEnabled(false, AnnotationToolType::line);
    typeOnHost(Qt::Key_L, "l");
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::rectangle);

    editText();
    ASSERT_TRUE(state->editingTextAnnotationId());
    // The key goes to the host and not to a text editor, so it counts as a shortcut: it ends the
    // editing, clears the selection and picks the arrow.
    typeOnHost(Qt::Key_A, "a");
    EXPECT_FALSE(state->editingTextAnnotationId()) << "the text was committed";
    EXPECT_TRUE(state->selectedAnnotationIds().isEmpty());
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::arrow);

    // A detector that never answers: entering crop may start one in the background, and a profile
    // ready before the key would crop without asking (a fast build finishes it in time).
    bool autoCropAsked = false;
    state->cropEdgeProfileDetector =
        [&](QImage, QSizeF, std::function<void(std::optional<CropEdgeProfile>)>) { autoCropAsked = true; };
    typeOnHost(Qt::Key_C, "c");
    EXPECT_TRUE(state->isCropInteractionActive()) << "the crop key enters crop interaction";
    autoCropAsked = false;
    // The same letter picked the arrow above. During a crop it asks for the automatic crop instead
    // and leaves the tool alone.
    typeOnHost(Qt::Key_A, "A", Qt::ShiftModifier);
    EXPECT_TRUE(autoCropAsked) << "\"a\" crops to the content while cropping";
    EXPECT_NE(state->selectedTool(), AnnotationToolType::arrow);
}

TEST_F(CanvasHostInputTest, TheContextMenuOffersTextExtraction) {
    // The caller owns the returned menu, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(host->makeContextMenu());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Extract Text");
    EXPECT_EQ(menu->actions()[0]->isEnabled(), state->canExtractText());
}

TEST_F(CanvasHostInputTest, ARotationInTheMockupPageTiltsTheCanvasAndLeavesEditing) {
    state->setEditorMode(AnnotateEditorMode::mockup);
    settle();
    EXPECT_FALSE(host->showsMockupTransforms());
    EXPECT_TRUE(host->drawingView()->isVisible()) << "no rotation: the plain, editable canvas";
    state->mockup().setMockupRotationY(20);
    settle();
    EXPECT_TRUE(host->showsMockupTransforms());
    EXPECT_FALSE(host->drawingView()->isVisible());
    const QImage shown = ViewRendering::grab(*host);
    // The turned content's right edge moves away: its centre column is still the image's white.
    const QPointF centre = host->zoomedContentRect().center();
    EXPECT_EQ(shown.pixelColor(centre.toPoint()), QColor(Qt::white));
    // The rotation of 20 degrees is still set. Leaving the mockup page is enough to bring back the
    // untilted canvas.
    state->setEditorMode(AnnotateEditorMode::annotate);
    settle();
    EXPECT_FALSE(host->showsMockupTransforms());
}

TEST(MockupTransformTiltSpring, RotationsSpringWhileRadiusAndTheFirstLookShowAtOnce) {
    using MockupTransform::Values;
    MockupTransform::TiltSpring tilt;
    // The second value is rotationY and the fourth the perspective. The first target is shown
    // without motion, as there is no earlier picture to spring from.
    const Values first{0, 20, 0, 0.5, 0.4, 12};
    tilt.setTarget(first, 1.0);
    EXPECT_EQ(tilt.current(1.0).rotationY, 20) << "the first look";
    EXPECT_FALSE(tilt.isMoving(1.0));

    Values turned = first;
    turned.rotationY = 40;
    turned.perspective = 0.8;
    tilt.setTarget(turned, 2.0);
    // At the moment of the change the picture must not jump: it still shows 20 and moves towards
    // 40 from there.
    EXPECT_EQ(tilt.current(2.0).rotationY, 20);
    const Values midway = tilt.current(2.05);
    EXPECT_GT(midway.rotationY, 20);
    EXPECT_LT(midway.rotationY, 40);
    EXPECT_GT(midway.perspective, 0.5);
    EXPECT_TRUE(tilt.isMoving(2.05));
    // Retargeted mid-way, it goes on from where the picture is.
    Values back = turned;
    back.rotationY = 0;
    // The new target arrives while the spring is at rest nowhere, between 20 and 40. Starting
    // again from either end would make the picture leap.
    tilt.setTarget(back, 2.05);
    EXPECT_DOUBLE_EQ(tilt.current(2.05).rotationY, midway.rotationY);
    EXPECT_FALSE(tilt.isMoving(5.0));
    EXPECT_EQ(tilt.current(5.0).rotationY, 0);

    Values rounder = back;
    rounder.cornerRadius = 30;
    rounder.shadowIntensity = 1;
    // The rotations equal the previous target, so nothing is left to animate. The radius is 30 in
    // the same instant.
    tilt.setTarget(rounder, 6.0);
    EXPECT_FALSE(tilt.isMoving(6.0)) << "neither radius nor shadow springs";
    EXPECT_EQ(tilt.current(6.0).cornerRadius, 30);

    tilt.reset();
    tilt.setTarget(first, 7.0);
    EXPECT_EQ(tilt.current(7.0).rotationY, 20) << "shown again after a reset: a first look";
}

TEST_F(CanvasHostInputTest, ATiltChangeSpringsOnScreen) {
    state->setEditorMode(AnnotateEditorMode::mockup);
    state->mockup().setMockupRotationY(20);
    settle();
    ASSERT_TRUE(host->showsMockupTransforms());
    EXPECT_EQ(host->displayedTilt().rotationY, 20);
    state->mockup().setMockupRotationY(40);
    settle();
    // On a slow machine settling may outlast the whole spring, so having arrived already is
    // accepted as well as still moving.
    EXPECT_TRUE(host->isTiltMoving() || host->displayedTilt().rotationY == 40);
    ASSERT_TRUE(waitUntil([&] { return !host->isTiltMoving(); }, 5000));
    EXPECT_EQ(host->displayedTilt().rotationY, 40);
}

TEST(MockupTransformGeometry, ProjectionAndShadow) {
    using MockupTransform::Values;
    const QSizeF size(200, 100);
    struct Case {
        const char* name;
        Values values;
        QPointF topLeft;
    };
    // Where the content's top-left corner lands.
    const std::vector<Case> corners{
        {"no rotation", {}, {0, 0}},
        {"in-plane quarter turn", {0, 0, 90, 1}, {150, -50}},
        {"orthographic turn about the vertical axis", {0, 60, 0, 0}, {50, 0}},
        {"orthographic tilt about the horizontal axis", {60, 0, 0, 0}, {0, 25}},
    };
    for (const auto& c : corners) {
        SCOPED_TRACE(c.name);
        const auto t = MockupTransform::projection(size, c.values);
        ASSERT_TRUE(t);
        const QPointF p = t->map(QPointF(0, 0));
        EXPECT_NEAR(p.x(), c.topLeft.x(), 1e-6);
        EXPECT_NEAR(p.y(), c.topLeft.y(), 1e-6);
    }
    // With perspective the edge that turns away shrinks.
    const auto turned = MockupTransform::projection(size, {0, 30, 0, 1});
    ASSERT_TRUE(turned);
    // Edge lengths are compared rather than single points: both edges are 100 high before the
    // turn, and a projection without perspective would keep them equal.
    const double left = turned->map(QPointF(0, 100)).y() - turned->map(QPointF(0, 0)).y();
    const double right = turned->map(QPointF(200, 100)).y() - turned->map(QPointF(200, 0)).y();
    EXPECT_LT(right, left);
    // At 90 degrees the content has no visible width, so no projection is returned, and callers
    // have to handle the empty result. A size without width gives the same.
    EXPECT_FALSE(MockupTransform::projection(size, {0, 90, 0, 0})) << "edge-on";
    EXPECT_FALSE(MockupTransform::projection(QSizeF(0, 10), {}));

    const auto plain = MockupTransform::shadow({0, 0, 0, 0.5, 0.4, 8});
    EXPECT_EQ(plain.offset, QPointF(0, 8));
    EXPECT_DOUBLE_EQ(plain.opacity, 0.4);
    // The blur shrinks as perspective grows and rises with the intensity: 0.6 * 20 * 0.4 * 2 =
    // 9.6. Intensity 0 and perspective 1.1 each bring it to 0, as checked below.
    EXPECT_NEAR(plain.radius, (1.1 - 0.5) * 20 * 0.4 * 2, 1e-9);
    // Turning about the vertical axis pushes the shadow sideways by 16 and leaves its vertical
    // offset at 8.
    EXPECT_EQ(MockupTransform::shadow({0, 20, 0, 0.5, 0.4, 8}).offset, QPointF(16, 8));
    EXPECT_DOUBLE_EQ(MockupTransform::shadow({0, 0, 0, 0.5, 0, 8}).radius, 0);
    EXPECT_NEAR(MockupTransform::shadow({0, 0, 0, 1.1, 0.9, 8}).radius, 0, 1e-9);

    // The exported mockup draws the tilted image, not only its background.
    QImage flat(200, 100, QImage::Format_ARGB32_Premultiplied);
    flat.fill(Qt::red);
    AnnotateRenderSnapshot snapshot;
    snapshot.mockupRotationY = 20;
    snapshot.mockupPerspective = 1;
    const auto exported = AnnotateExporter::compositeMockupImage(flat, snapshot);
    ASSERT_TRUE(exported);
    // The centre is sampled because the turn does not move it, and the flat red cannot be mistaken
    // for the backdrop.
    EXPECT_EQ(exported->pixelColor(exported->width() / 2, exported->height() / 2), QColor(Qt::red));

    EXPECT_FALSE(MockupTransform::shouldShow(AnnotateEditorMode::annotate, {0, 20, 0, 1}));
    // Perspective without any rotation changes nothing visible, so it does not count as a tilt.
    // The preview below shows one as the mockup page does.
    EXPECT_FALSE(MockupTransform::shouldShow(AnnotateEditorMode::mockup, {0, 0, 0, 1}));
    EXPECT_TRUE(MockupTransform::shouldShow(AnnotateEditorMode::preview, {5, 0, 0, 1}));
}

} // namespace
