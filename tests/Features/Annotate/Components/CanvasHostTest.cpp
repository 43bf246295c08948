/*
 * Checks the canvas host's layout arithmetic, then the widget itself. The first three tests change
 * the state and read the static computeGeometry, so they need no host widget. The last shows a
 * host, sends mouse events to its inner drawing view and compares the document, the reported
 * viewport and grabbed pixels. Image y grows upwards and widget y downwards, so image points go
 * through the view's transform before they serve as widget positions.
 */
#include "CanvasTestFixture.h"

#include "Features/Annotate/Components/AnnotateCanvasView.h"
#include "Features/Annotate/Components/AnnotateCropOverlayView.h"
#include "Features/Annotate/Components/AnnotateTextEditOverlay.h"
#include "Shared/Models/GradientPreset.h"

class CanvasHostTest : public CanvasTest {};

TEST_F(CanvasHostTest, FitsTheImageWithoutEnlargingItAndSurvivesTinyContainers) {
    makeCanvas(800, 600);
    auto g = AnnotateCanvasView::computeGeometry(*state, QSizeF(1000, 800));
    EXPECT_DOUBLE_EQ(g.fitScale, 1) << "a small image is shown at its own size";
    // The expected sizes fit a reserve of 80 per axis: 480 - 80 = 400, and 400 / 800 = 0.5.
    g = AnnotateCanvasView::computeGeometry(*state, QSizeF(480, 380));
    EXPECT_DOUBLE_EQ(g.fitScale, 0.5);
    EXPECT_EQ(g.displayContentSize, QSizeF(400, 300));
    // 50 is less than that reserve, so the available size is held at 1 × 1 instead of going
    // negative, and the scale stays above zero.
    g = AnnotateCanvasView::computeGeometry(*state, QSizeF(50, 50));
    EXPECT_EQ(g.availableSize, QSizeF(1, 1));
    EXPECT_GT(g.fitScale, 0);
}

TEST_F(CanvasHostTest, AlignmentAddsSpaceAndMovesTheContentToItsEdge) {
    auto effects = state->canvasEffects().canvasEffectsSnapshot();
    effects.imageAlignment = ImageAlignment::top;
    effects.aspectRatio = AspectRatioOption::free;
    effects.padding = 20;
    state->canvasEffects().applyCanvasEffects(effects);
    const auto g = AnnotateCanvasView::computeGeometry(*state, QSizeF(2000, 2000));
    // Padding of 20 on two sides gives the first 40, the alignment the second. The canvas is then
    // 380 high around a 300 high image, so moving from the centre to the top edge takes (380 -
    // 300) / 2 = 40, upwards.
    EXPECT_EQ(g.canvasSize, QSizeF(400 + 40 + 40, 300 + 40 + 40));
    EXPECT_EQ(g.contentOffset, QPointF(0, -40));
}

TEST_F(CanvasHostTest, CroppingKeepsTheWholeImageFitAndShowsTheWorkspace) {
    state->crop().setCropRect(QRectF(100, 100, 100, 50));
    auto g = AnnotateCanvasView::computeGeometry(*state, QSizeF(480, 380));
    EXPECT_EQ(g.contentRect, QRectF(100, 100, 100, 50)) << "a committed crop is what is shown";
    state->crop().setCropActive(true);
    g = AnnotateCanvasView::computeGeometry(*state, QSizeF(480, 380));
    // Fitting uses the full 400 × 300 image again, not the 100 × 50 crop, which would allow a
    // larger scale.
    EXPECT_DOUBLE_EQ(g.fitScale, 1);
    EXPECT_GE(g.contentRect.width(), 3 * 400);
    EXPECT_EQ(g.contentRect.center(), QPointF(200, 150));
}

TEST_F(CanvasHostTest, DrawsTheFramedImageWithItsLayersAndReportsTheViewport) {
    auto effects = state->canvasEffects().canvasEffectsSnapshot();
    effects.backgroundStyle = BackgroundStyle::Gradient{GradientPreset::bluePurple};
    effects.padding = 40;
    effects.aspectRatio = AspectRatioOption::free;
    effects.cornerRadius = 12;
    state->canvasEffects().applyCanvasEffects(effects);
    AnnotateCanvasView host(*state);
    host.resize(700, 560);
    host.show();
    QApplication::setActiveWindow(&host);
    settle();
    // Padding of 40 on both sides: 400 + 80 by 300 + 80.
    EXPECT_EQ(state->viewport().baseCanvasDisplaySize(), QSizeF(480, 380));
    EXPECT_DOUBLE_EQ(state->viewport().fitScale(), 1);

    // A rectangle drawn through the host lands where the image shows it.
    state->activateTool(AnnotationToolType::rectangle);
    AnnotateCanvasDrawingView& view = *host.drawingView();
    const QTransform toWidget = view.imageToWidgetTransform();
    auto send = [&](QEvent::Type type, QPointF image, ulong t) {
        const QPointF at = toWidget.map(image);
        QMouseEvent e(type, at, view.mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        e.setTimestamp(t);
        QCoreApplication::sendEvent(&view, &e);
    };
    send(QEvent::MouseButtonPress, {50, 50}, 1000);
    send(QEvent::MouseMove, {150, 120}, 1016);
    send(QEvent::MouseButtonRelease, {150, 120}, 1032);
    settle();
    ASSERT_EQ(state->document().annotations().size(), 1);
    EXPECT_EQ(state->document().annotations()[0].bounds, QRectF(50, 50, 100, 70));
    // Image point (0, 300) is the content's top-left corner: centred in the host.
    EXPECT_EQ(toWidget.map(QPointF(0, 300)), host.zoomedContentRect().topLeft());
    // Centred in 700 × 560: (700 - 400) / 2 = 150 and (560 - 300) / 2 = 130.
    EXPECT_EQ(host.zoomedContentRect(), QRectF(150, 130, 400, 300));

    const QImage image = ViewRendering::grab(host);
    ViewRendering::saveArtifact(image, "canvas-host");
    // The padded frame starts at (110, 90), so (160, 120) lies in it just above the image, while
    // (5, 5) lies outside it.
    EXPECT_NE(image.pixelColor(160, 120), image.pixelColor(5, 5)) << "the gradient frames the image";
    EXPECT_EQ(image.pixelColor(350, 280), QColor(Qt::white)) << "the image";
}
