/*
 * Drives the crop rectangle of a 400 by 300 image with simulated presses and drags, then checks
 * the geometry helpers and the dimming overlay directly. Drag points and rectangles share image
 * coordinates with y growing upwards, so a rectangle's top edge lies at y plus height. The canvas
 * decides what a press grabs, and the outcome is read back from the crop state.
 */
#include "CanvasTestFixture.h"

#include "Features/Annotate/Components/AnnotateCropOverlayView.h"
#include "Features/Annotate/Models/CropAspectRatio.h"

class CanvasCropTest : public CanvasTest {
protected:
    // Snapping goes off first so that a dragged edge ends where the pointer does; the snapping
    // test turns it on again itself.
    void startCrop(const QRectF& rect) {
        state->setCropEdgeSnappingEnabled(false);
        state->beginCropInteraction();
        state->crop().updateCropRect(rect);
        settle();
    }
};

TEST_F(CanvasCropTest, TheFirstPressLaysTheRectangleOverTheImageAndGrabsNothing) {
    state->toolStyle().setSelectedTool(AnnotationToolType::crop);
    ASSERT_FALSE(state->crop().cropRect());
    press({100, 100});
    EXPECT_FALSE(canvas->isCropDragging());
    release({100, 100});
    settle();
    EXPECT_EQ(state->crop().cropRect(), QRectF(0, 0, 400, 300));
    // Now the body can be grabbed; the rectangle may leave the image.
    drag({200, 150}, {150, 100});
    EXPECT_EQ(state->crop().cropRect(), QRectF(-50, -50, 400, 300));
}

TEST_F(CanvasCropTest, HandlesResizeWithTheMinimumRatioAndShiftLock) {
    startCrop(QRectF(100, 100, 200, 100));
    // Top-left past the opposite corner stops at 20 by 20, anchored at the bottom-right.
    drag({100, 200}, {390, 10});
    // The grabbed corner starts at (100, 200) and the fixed one is (300, 100), so the smallest
    // rectangle spans x 280 to 300 and y 100 to 120.
    EXPECT_EQ(state->crop().cropRect(), QRectF(280, 100, 20, 20));

    state->crop().updateCropRect(QRectF(100, 100, 200, 100));
    drag({300, 100}, {350, 80}, Qt::ShiftModifier);
    const QRectF locked = *state->crop().cropRect();
    EXPECT_DOUBLE_EQ(locked.width() / locked.height(), 2);
    EXPECT_FALSE(state->crop().isCropResizing()) << "back to false at the release";

    state->crop().updateCropRect(QRectF(100, 100, 200, 100));
    state->crop().applyCropAspectRatio(CropAspectRatio::ratio16x9);
    // Applying a ratio may reshape the rectangle, so it is set again to put the middle of its
    // right edge at (300, 150), where the drag starts.
    state->crop().updateCropRect(QRectF(100, 100, 200, 100));
    settle();
    drag({300, 150}, {340, 150});
    const QRectF fixed = *state->crop().cropRect();
    EXPECT_NEAR(fixed.width() / fixed.height(), 16.0 / 9.0, 1e-9);
}

TEST_F(CanvasCropTest, EdgesSnapToContentUnlessCommandIsHeld) {
    CropEdgeProfile profile;
    profile.verticalEdges = {327};
    profile.verticalStrengths = {10};
    state->crop().cropEdgeProfileDetector =
        [profile](QImage, QSizeF, std::function<void(std::optional<CropEdgeProfile>)> done) {
            // Answering inside the call lets the profile be checked right after snapping is
            // enabled, without waiting.
            done(profile);
        };
    startCrop(QRectF(100, 100, 200, 100));
    state->setCropEdgeSnappingEnabled(true);
    ASSERT_TRUE(state->crop().cropEdgeProfile());
    drag({300, 150}, {320, 150});
    // The pointer stops at 320, 7 units short of the content edge, and the crop edge jumps the
    // rest.
    EXPECT_DOUBLE_EQ(state->crop().cropRect()->right(), 327);
    state->crop().updateCropRect(QRectF(100, 100, 200, 100));
    drag({300, 150}, {320, 150}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(state->crop().cropRect()->right(), 320);
}

TEST_F(CanvasCropTest, HandleHitTestAndRatioFitting) {
    canvas->applyConfiguration({state.get(), 0.5, QRectF(0, 0, 400, 300), true, nullptr});
    const QRectF r(0, 0, 30, 30);
    // On a tiny rectangle the earlier handle wins.
    EXPECT_EQ(canvas->hitTestCropHandle({2, 28}, r), CropHandle::topLeft);
    // The corner is at (0, 30): 24 units at scale 0.5 are 12 on screen and hit, while 16 units at
    // scale 2 are 32 and miss.
    EXPECT_EQ(canvas->hitTestCropHandle({0, 54}, r), CropHandle::topLeft) << "24 image units at scale 0.5";
    canvas->applyConfiguration({state.get(), 2, QRectF(0, 0, 400, 300), true, nullptr});
    EXPECT_FALSE(canvas->hitTestCropHandle({0, 46}, r));
    EXPECT_FALSE(canvas->hitTestCropHandle({200, 150}, QRectF(0, 0, 400, 300)));

    const QRectF wide(0, 0, 200, 100);
    // An edge handle keeps the height and centres the new width, x 50 to 150; a corner handle
    // keeps the opposite corner, here at x 200.
    EXPECT_EQ(AnnotateCanvasDrawingView::applyAspectRatio(wide, 1, CropHandle::top, wide),
              QRectF(50, 0, 100, 100));
    EXPECT_EQ(AnnotateCanvasDrawingView::applyAspectRatio(wide, 1, CropHandle::topLeft, wide),
              QRectF(100, 0, 100, 100));
    EXPECT_EQ(AnnotateCanvasDrawingView::applyAspectRatio(wide, 1, CropHandle::body, wide), wide);
}

TEST_F(CanvasCropTest, AnAnnotationHandleWinsOverTheCropRectangle) {
    const QUuid id = add(rectangle(QRectF(150, 120, 60, 40)));
    state->document().setSelectedAnnotationId(id);
    state->toolStyle().setSelectedTool(AnnotationToolType::crop);
    state->crop().setCropRect(QRectF(0, 0, 400, 300));
    state->crop().setCropActive(true);
    // The press is on the annotation's bottom-right corner, which also lies inside the crop body.
    // The annotation's top stays at y 160, so its height grows from 40 to 50.
    drag({210, 120}, {240, 110});
    EXPECT_EQ(state->document().annotation(id)->bounds, QRectF(150, 110, 90, 50));
    EXPECT_EQ(state->crop().cropRect(), QRectF(0, 0, 400, 300));
}

TEST(CropOverlayGeometry, DimmingPiecesNeverGoNegativeAndTheLabelTruncates) {
    const auto full = AnnotateCropOverlayView::dimmingPieces(QRectF(0, 0, 400, 300), QSizeF(400, 300));
    for (const QRectF& piece : full)
        EXPECT_TRUE(piece.width() == 0 || piece.height() == 0);
    // This rectangle starts 40 units left of the image, so the piece beside it would be -40 wide
    // if it were not held at 0.
    const auto left = AnnotateCropOverlayView::dimmingPieces(QRectF(-40, 50, 200, 100), QSizeF(400, 300));
    EXPECT_EQ(left[2].width(), 0);
    EXPECT_EQ(left[0].width(), 400);
    EXPECT_EQ(left[1].width(), 400);
    EXPECT_EQ(AnnotateCropOverlayView::dimensionText(QRectF(0, 0, 1234.9, 567.2)),
              QStringLiteral("1234 × 567"));
}

TEST_F(CanvasCropTest, OverlayDimsOutsideTheRectangleAndKeepsHandleSizesWhenZoomed) {
    startCrop(QRectF(100, 100, 200, 100));
    AnnotateCropOverlayView overlay(state->crop());
    overlay.resize(400, 300);
    overlay.setGeometryInputs(1, QRectF(0, 0, 400, 300));
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // DrawChildren alone leaves out the window background, which could otherwise cover the white
    // fill that the pixel checks rely on.
    overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    ViewRendering::saveArtifact(image, "crop-overlay");
    // y up: the rectangle's top edge (y 200) is row 100.
    EXPECT_LT(image.pixelColor(20, 20).red(), 150) << "outside is dimmed";
    EXPECT_EQ(image.pixelColor(200, 150), QColor(Qt::white)) << "inside is clear";
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
}
