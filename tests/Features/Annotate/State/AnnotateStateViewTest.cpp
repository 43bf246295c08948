/*
 * Works through the geometry of the view: zoom limits, panning, crop rectangles and quarter turns
 * of the image with its annotations. Most expected values are worked out by hand, and the turn of
 * each kind of annotation is checked against the basic point rotation. Coordinates have y up, so a
 * clockwise turn sends (x, y) to (y, width - x) and a counter-clockwise one to (height - y, x),
 * both with the size before the turn. Crop tests rely on the order begin, update, then apply or
 * cancel, since entering a crop records what cancelling returns to.
 */
#include "AnnotateStateFixture.h"

#include "Features/Annotate/State/AnnotateImageRotation.h"
#include "Services/Annotation/TagLabelGeometry.h"

namespace {

using ViewTest = AnnotateStateTest;

TEST_F(ViewTest, ZoomMenuFollowsTheFitScale) {
    struct Case {
        double fitScale;
        double maximum;
        QList<int> menu;
        double actualPixels;
    };
    // Actual pixels need a zoom of 1 / fitScale, capped at 16: 1 / 0.5 = 2, but 1 / 0.05 = 20
    // becomes 16. The maximum is 4 unless actual pixels need more. The menu ends at the highest
    // preset within maximum × fitScale: 4 × 0.9 is 360%, so it stops at 350, and 16 × 0.05 is 80%,
    // so it stops at 75.
    const Case cases[] = {
        {0.5, 4, {25, 50, 75, 100, 125, 150, 200}, 2},
        {0.05, 16, {25, 50, 75}, 16},
        {0.9, 4, {25, 50, 75, 100, 125, 150, 200, 300, 350}, 1 / 0.9},
        {2, 4, {25, 50, 75, 100, 125, 150, 200, 300, 400, 600, 800}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fitScale);
        auto state = makeState();
        state->updateViewportMetrics({800, 600}, {800, 600}, c.fitScale);
        EXPECT_DOUBLE_EQ(state->effectiveMaximumZoomLevel(), c.maximum);
        EXPECT_EQ(state->zoomMenuPresetPercents(), c.menu);
        EXPECT_DOUBLE_EQ(state->actualPixelZoomLevel(), c.actualPixels);
    }
    auto state = makeState();
    state->updateViewportMetrics({800, 600}, {800, 600}, 0.25);
    // A displayed percentage is relative to real size, so 100% at a fit scale of 0.25 needs zoom 1
    // / 0.25 = 4.
    EXPECT_DOUBLE_EQ(state->zoomLevelForDisplayedPercent(100), 4);
    state->updateViewportMetrics({800, 600}, {800, 600}, 0.02);
    // 1 / 0.02 = 50 lies above the cap.
    EXPECT_DOUBLE_EQ(state->zoomLevelForDisplayedPercent(100), 16);
}

TEST_F(ViewTest, PanIsClampedToTheOverflowPlusATenth) {
    auto state = makeState();
    state->updateViewportMetrics({800, 600}, {800, 600}, 1);
    state->setZoomLevel(2);
    state->setCanvasPanningMode(true);
    state->pan({1000, -1000});
    // At zoom 2 the 800 × 600 canvas shows at 1600 × 1200 and overhangs by 400 and 300 on each
    // side. A tenth of the view, 80 and 60, is added, which gives 480 and 360; the sign of the
    // request is kept.
    EXPECT_EQ(state->panOffset(), QSizeF(480, -360));
    state->setZoomLevel(1);
    // At zoom 1 nothing overhangs, so the offset goes back to zero and panning mode ends.
    state->resetPanIfNeeded();
    EXPECT_EQ(state->panOffset(), QSizeF(0, 0));
    EXPECT_FALSE(state->isCanvasPanningMode());
}

TEST_F(ViewTest, SidebarToggleIgnoredInPreview) {
    auto state = makeState();
    state->setEditorMode(AnnotateState::EditorMode::preview);
    // The sidebar is hidden at this point, so a toggle that took effect would show it.
    state->toggleSidebarVisibility();
    EXPECT_FALSE(state->showSidebar());
}

TEST_F(ViewTest, CropRatioFitsTheLargestCentredRectangle) {
    auto state = makeState(1600, 1600);
    state->beginCropInteraction();
    state->applyCropAspectRatio(CropAspectRatio::ratio16x9);
    // At full width 16:9 needs 1600 × 9 / 16 = 900 rows, centred at (1600 - 900) / 2 = 350.
    EXPECT_EQ(state->cropRect(), QRectF(0, 350, 1600, 900));
    state->toggleCropOrientation();
    EXPECT_EQ(state->cropRect(), QRectF(350, 0, 900, 1600));
    // Choosing the free ratio lifts the constraint but leaves the rectangle as it was.
    state->applyCropAspectRatio(CropAspectRatio::free);
    EXPECT_EQ(state->cropRect(), QRectF(350, 0, 900, 1600));
    state->applyCropAspectRatio(CropAspectRatio::square);
    // A square looks the same both ways: the orientation flag flips and the rectangle stays.
    state->toggleCropOrientation();
    EXPECT_TRUE(state->isCropPortraitOrientation());
    EXPECT_EQ(state->cropRect(), QRectF(0, 0, 1600, 1600));
    // The width of 5 is raised to the minimum of 20, while the height of 50 is large enough to
    // stay.
    state->updateCropRect({10, 10, 5, 50});
    EXPECT_EQ(state->cropRect(), QRectF(10, 10, 20, 50));
}

TEST_F(ViewTest, CancelRestoresTheCropFromBeforeTheFirstEntry) {
    auto state = makeState();
    state->setShowSidebar(true);
    state->beginCropInteraction();
    EXPECT_FALSE(state->showSidebar());
    state->updateCropRect({10, 10, 100, 100});
    // Entering again while a crop is open must not record the edited rectangle as the one to
    // return to.
    state->beginCropInteraction();
    state->cancelCrop();
    EXPECT_FALSE(state->cropRect());
    // The sidebar was hidden on entry, and cancelling brings it back.
    EXPECT_TRUE(state->showSidebar());
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::selection);

    state->beginCropInteraction();
    state->updateCropRect({10, 10, 100, 100});
    state->applyCrop();
    state->restoreContextAfterCropInteraction();
    state->beginCropInteraction();
    // The applied crop is now the starting point, so cancelling returns to it and not to the whole
    // image.
    EXPECT_EQ(state->originalCropRect(), QRectF(10, 10, 100, 100));
    state->updateCropRect({0, 0, 50, 50});
    state->cancelCrop();
    EXPECT_EQ(state->cropRect(), QRectF(10, 10, 100, 100));
}

TEST_F(ViewTest, QuarterTurnRules) {
    namespace R = AnnotateImageRotation;
    const QSizeF size(400, 300);
    EXPECT_EQ(R::rotatePoint({10, 20}, size, true), QPointF(20, 390));
    EXPECT_EQ(R::rotatePoint({10, 20}, size, false), QPointF(280, 10));
    // The turned rectangle starts at the old y, 20, and at 400 - 10 - 100 = 290, where the old
    // right edge lands.
    EXPECT_EQ(R::rotateRect({10, 20, 100, 50}, size, true), QRectF(20, 290, 50, 100));
    EXPECT_EQ(R::rotateRect({10, 20, 100, 50}, size, false), QRectF(230, 10, 50, 100));
    // Here the centre turns and the size stays: (100, 100) goes to (100, 300), and a 120 × 40 box
    // around that starts at (40, 280).
    EXPECT_EQ(R::rotateLayoutRectPreservingSize({40, 80, 120, 40}, size, true), QRectF(40, 280, 120, 40));
}

TEST_F(ViewTest, EveryKindTurnsWithTheImage) {
    const QSizeF old(1280, 720);
    const auto turn = [&](const AnnotationItem& item) {
        return AnnotateState::rotateAnnotation(item, old, true);
    };
    const auto R = [&](QPointF p) { return AnnotateImageRotation::rotatePoint(p, old, true); };

    EXPECT_EQ(turn(rectangleAt({100, 50, 200, 100})).bounds, QRectF(50, 980, 100, 200));
    EXPECT_EQ(AnnotateState::rotateAnnotation(rectangleAt({100, 50, 200, 100}), old, false).bounds,
              QRectF(570, 100, 100, 200));

    AnnotationItem path{
        QUuid::createUuid(), AnnotationType::Path{{{0, 720}, {10, 20}}}, {0, 20, 10, 700}, {}};
    // The points themselves turn, not just the bounds: (0, 720) goes to (720, 1280 - 0).
    EXPECT_EQ(turn(path).type.as<AnnotationType::Path>()->points, (QList<QPointF>{{720, 1280}, {20, 1270}}));

    AnnotationItem line{QUuid::createUuid(), AnnotationType::Line{{0, 0}, {10, 20}}, {0, 0, 10, 20}, {}};
    const auto lineAfter = turn(line);
    const auto* turnedLine = lineAfter.type.as<AnnotationType::Line>();
    EXPECT_EQ(turnedLine->start, R({0, 0}));
    EXPECT_EQ(turnedLine->end, R({10, 20}));

    const ArrowGeometry curved({0, 0}, {100, 0}, ArrowStyle::curvedLeft);
    AnnotationItem arrow{QUuid::createUuid(), AnnotationType::Arrow{curved}, curved.bounds(), {}};
    const auto arrowAfter = turn(arrow);
    const auto* turnedArrow = arrowAfter.type.as<AnnotationType::Arrow>();
    // The control point must turn with the ends, or the curve would bend to the wrong side.
    EXPECT_EQ(turnedArrow->geometry.controlPoint(), R(*curved.resolvedControlPoint()));

    const auto text = turn(textAt({100, 100, 300, 40}, "t"));
    // Text stays upright and keeps its 300 × 40 size; its centre (250, 120) moves to (120, 1030).
    EXPECT_EQ(text.bounds.size(), QSizeF(300, 40));
    EXPECT_EQ(text.bounds.center(), R({250, 120}));

    auto callout = textAt({100, 100, 300, 40}, "c");
    callout.properties.textPresentation = TextPresentation::callout;
    callout.properties.calloutTailTarget = QPointF(50, 50);
    EXPECT_EQ(turn(callout).properties.calloutTailTarget, R({50, 50}));

    auto tag = textAt(TagLabelGeometry::labelBounds({60, 24}, {500, 300}, true, 16), "");
    tag.properties.textPresentation = TextPresentation::tag;
    tag.properties.calloutTailTarget = QPointF(500, 300);
    const auto turnedTag = turn(tag);
    EXPECT_EQ(turnedTag.properties.calloutTailTarget, R({500, 300}));
    // The tag is laid out anew from its turned tip, (300, 780), instead of turning its old bounds.
    EXPECT_EQ(turnedTag.bounds, TagLabelGeometry::labelBounds({60, 24}, R({500, 300}), true, 16));
}

TEST_F(ViewTest, RotationIsOneUndoStepForImageAnnotationsAndCrop) {
    auto state = makeState();
    const auto image = state->sourceImage();
    const auto id = add(*state, rectangleAt({100, 50, 200, 100}));
    state->beginCropInteraction();
    state->applyCropAspectRatio(CropAspectRatio::ratio16x9);
    // Rotation is refused while a crop is being edited and works again after it has been applied
    // and left.
    EXPECT_FALSE(state->canRotateImage());
    state->applyCrop();
    state->restoreContextAfterCropInteraction();
    // Taken before the turn, as the value that the rotation must turn and that undo must bring
    // back.
    const auto crop = state->cropRect();

    state->rotateImage(true);
    EXPECT_EQ(state->sourceImage()->size(), QSize(720, 1280));
    EXPECT_EQ(state->annotation(id)->bounds, QRectF(50, 980, 100, 200));
    EXPECT_TRUE(state->isCropPortraitOrientation());
    EXPECT_EQ(state->cropRect(), AnnotateImageRotation::rotateRect(*crop, {1280, 720}, true));

    // A single undo has to restore image, annotation, crop and orientation together, because they
    // describe the same picture.
    state->undo();
    EXPECT_EQ(state->sourceImage(), image);
    EXPECT_EQ(state->annotation(id)->bounds, QRectF(100, 50, 200, 100));
    EXPECT_EQ(state->cropRect(), crop);
    EXPECT_FALSE(state->isCropPortraitOrientation());
    state->redo();
    EXPECT_EQ(state->sourceImage()->size(), QSize(720, 1280));
}

TEST_F(ViewTest, RotatedImageTurnsItsPixels) {
    QImage image(2, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    const auto turned = AnnotateState::rotated90(std::make_shared<const QImage>(image), true);
    ASSERT_EQ(turned->size(), QSize(1, 2));
    // Clockwise: the left pixel goes to the top.
    EXPECT_EQ(turned->pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(turned->pixel(0, 1), qRgb(0, 0, 255));
}

TEST_F(ViewTest, RotatedImageSwapsItsPointSizeAndTurnsBack) {
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    // Red holds x and green holds y, so each pixel has its own colour and a misplaced one shows
    // up.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            image.setPixel(x, y, qRgb(x, y, (x * y) % 256));
    image.setDevicePixelRatio(2);
    const auto source = std::make_shared<const QImage>(image);
    const auto once = AnnotateState::rotated90(source, true);
    ASSERT_TRUE(once);
    EXPECT_EQ(once->size(), QSize(100, 200));
    // 200 × 100 pixels at ratio 2 are 100 × 50 points; the turn swaps them and keeps the ratio.
    EXPECT_EQ(once->deviceIndependentSize(), QSizeF(50, 100));
    auto turned = once;
    // Three more turns make a full circle.
    for (int i = 0; i < 3; ++i)
        turned = AnnotateState::rotated90(turned, true);
    // Converted first, since images of different formats do not compare equal and the turn may use
    // another one.
    EXPECT_EQ(turned->convertToFormat(image.format()), image);
    EXPECT_EQ(AnnotateState::rotated90(once, false)->convertToFormat(image.format()), image);
    // An image without pixels gives no result rather than an empty image.
    EXPECT_FALSE(AnnotateState::rotated90(std::make_shared<const QImage>(), true));
}

} // namespace
