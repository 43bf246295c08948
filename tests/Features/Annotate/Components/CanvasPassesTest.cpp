/*
 * Checks how the drawing view paints: selection handles, cached static layers, the live layer of a
 * drag and the spotlight. Most tests add annotations, grab the canvas without the image behind it
 * and probe single pixels, so a transparent pixel means nothing was drawn there. Grabbing also has
 * a side effect the tests depend on: painting empties the pending static-layer region, so a grab
 * before an action makes the region read afterwards belong to that action alone.
 */
#include "CanvasTestFixture.h"

#include "Services/Annotation/ArrowGeometry.h"

class CanvasPassesTest : public CanvasTest {};

namespace {
// The limits leave room for blended edges. The alpha test is needed because the grabbed canvas is
// transparent where nothing is painted.
bool isHandleWhite(const QColor& c) {
    return c.alpha() > 200 && c.red() > 230 && c.green() > 230 && c.blue() > 230;
}
// Length of the white run through `at` along the row.
int whiteRun(const QImage& image, QPoint at) {
    // Both ends are inclusive, hence the + 1 below: a run from x = 10 to x = 16 is 7 wide. A start
    // pixel that is not white gives 0, whatever its neighbours are.
    int left = at.x(), right = at.x();
    while (left > 0 && isHandleWhite(image.pixelColor(left - 1, at.y())))
        --left;
    while (right + 1 < image.width() && isHandleWhite(image.pixelColor(right + 1, at.y())))
        ++right;
    return isHandleWhite(image.pixelColor(at)) ? right - left + 1 : 0;
}
} // namespace

TEST_F(CanvasPassesTest, HandlesKeepTheirScreenSizeAtEveryZoom) {
    QList<int> runs;
    for (const double zoom : {0.25, 1.0, 4.0}) {
        // Builds a new state and canvas for each zoom, so no annotation or selection carries over
        // from the pass before.
        makeCanvas(400, 300, zoom);
        // A black stroke cannot be counted as part of the white run.
        const QUuid id = add(rectangle(QRectF(100, 100, 160, 120), Qt::black));
        state->setSelectedAnnotationId(id);
        settle();
        const QImage image = canvasOnly();
        ViewRendering::saveArtifact(image, QStringLiteral("canvas-handles-zoom-%1").arg(zoom));
        // The bottom-right handle: probe its middle row, inside the handle's blue outline.
        const QPoint corner = widgetPoint({260, 100}).toPoint();
        runs.append(whiteRun(image, corner + QPoint(0, 2)));
    }
    // A handle that scaled with the zoom would be 16 times as wide at 4 as at 0.25; the runs may
    // differ by one pixel of rounding.
    for (const int run : runs) {
        EXPECT_GE(run, 5);
        EXPECT_LE(run, 8);
    }
    EXPECT_LE(*std::max_element(runs.begin(), runs.end()) - *std::min_element(runs.begin(), runs.end()), 1);
}

TEST_F(CanvasPassesTest, ChromeFollowsTheKindAndTheNumberSelected) {
    AnnotationProperties props;
    props.strokeColor = Qt::darkGreen;
    const ArrowGeometry straight({40, 40}, {160, 100});
    const AnnotationItem arrow{QUuid::createUuid(), AnnotationType::Arrow{straight}, straight.bounds(),
                               props};
    add(arrow);
    const QUuid box = add(rectangle(QRectF(220, 150, 120, 80), Qt::darkGreen));
    // Looks for the blue of the selection outline. Both annotations are dark green, so their own
    // strokes cannot pass for it.
    auto blueAt = [&](const QImage& image, QPointF p) {
        const QColor c = pixelAt(image, p);
        return c.blue() > 180 && c.red() < 120 && c.alpha() > 100;
    };

    state->setSelectedAnnotationId(arrow.id);
    settle();
    QImage image = canvasOnly();
    ViewRendering::saveArtifact(image, "canvas-chrome-arrow");
    // Round handles at the ends, no box around the arrow.
    EXPECT_TRUE(isHandleWhite(pixelAt(image, {40, 40})));
    EXPECT_FALSE(blueAt(image, straight.bounds().topLeft() + QPointF(30, 0)));

    state->setSelectedAnnotationIds({arrow.id, box});
    settle();
    image = canvasOnly();
    ViewRendering::saveArtifact(image, "canvas-chrome-two");
    // Two selected: dashed boxes, no handles.
    EXPECT_FALSE(isHandleWhite(pixelAt(image, {40, 40})));
    // (340, 150) is the box's bottom-right corner on screen: 220 + 120 across, at its lowest y.
    EXPECT_FALSE(isHandleWhite(pixelAt(image, {340, 150})));
}

TEST_F(CanvasPassesTest, DraggingOneAnnotationLeavesTheStaticLayersAlone) {
    QList<QUuid> ids;
    for (int i = 0; i < 3; ++i)
        ids.append(add(rectangle(QRectF(50 + 100 * i, 100, 60, 60))));
    settle();
    // Paints once so that the static layers are up to date before the press.
    canvasOnly();
    press({160, 130});
    settle();
    // The pressed box is the middle one of three, so one item stays beneath it and one on top, and
    // the stacking order survives the drag.
    const auto parts = canvas->partitionedDisplayItems();
    ASSERT_EQ(parts.dragged.size(), 1);
    EXPECT_EQ(parts.below.size(), 1);
    EXPECT_EQ(parts.above.size(), 1);
    // Repaints the static layers without the dragged box. The move that follows then has to leave
    // them untouched.
    canvasOnly();
    moveTo({170, 150});
    EXPECT_TRUE(canvas->pendingStaticLayerRegion().isEmpty());
    // The live repaint covers the moved box, not the canvas.
    EXPECT_LT(canvas->liveContentRect().width(), 150);
    const QImage during = canvasOnly();
    ViewRendering::saveArtifact(during, "canvas-drag-live");
    // The move is (10, 20), so the left edge goes from x = 150 to x = 160. At y = 145 both the old
    // and the new edge would be crossed, which makes the two probes comparable.
    EXPECT_GT(pixelAt(during, {160, 145}).alpha(), 0) << "the working copy is drawn";
    EXPECT_EQ(pixelAt(during, {150, 145}).alpha(), 0) << "and nothing where it was";
    release({170, 150});
    settle();

    // Two at once: no split, everything below.
    state->setSelectedAnnotationIds({ids[0], ids[1]});
    press({52, 130});
    moveTo({57, 130});
    const auto both = canvas->partitionedDisplayItems();
    EXPECT_EQ(both.below.size(), 3);
    EXPECT_FALSE(canvas->pendingStaticLayerRegion().isEmpty());
    release({57, 130});
}

TEST_F(CanvasPassesTest, PropertyEditsRedrawTheirRectangleAndAFarOneRedrawsAll) {
    const QUuid id = add(rectangle(QRectF(50, 50, 40, 40)));
    canvasOnly();
    ASSERT_TRUE(canvas->pendingStaticLayerRegion().isEmpty());
    state->setSelectedAnnotationId(id);
    state->updateAnnotationProperties(id, {.strokeWidth = 8}, true);
    settle();
    const QRect dirty = canvas->pendingStaticLayerRegion().boundingRect();
    EXPECT_FALSE(dirty.isEmpty());
    EXPECT_LT(dirty.width(), 200);
    canvasOnly();
    canvas->invalidateDisplay(QRectF(5000, 5000, 10, 10));
    // The rectangle lies far outside the canvas, and the view answers by marking its full area
    // rather than nothing.
    EXPECT_EQ(canvas->pendingStaticLayerRegion().boundingRect(), canvas->rect());
}

TEST_F(CanvasPassesTest, SpotlightDimsTheImageOutsideItsRegion) {
    state->activateTool(AnnotationToolType::spotlight);
    drag({100, 100}, {200, 200});
    const QImage image = rendered();
    ViewRendering::saveArtifact(image, "canvas-spotlight");
    // The source image is white, so a lower red value outside the dragged square comes from the
    // dimming.
    EXPECT_LT(pixelAt(image, {20, 20}).red(), 200);
    EXPECT_GT(pixelAt(image, {150, 150}).red(), 240);
}
