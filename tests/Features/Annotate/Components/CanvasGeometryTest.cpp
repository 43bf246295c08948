/*
 * Checks the canvas without pointer gestures: how it converts coordinates, sizes its handles and
 * hit areas, and reacts to keys. The geometry tests set a configuration or a zoom level and read
 * the computed value straight back. The key tests send events to the canvas and then look at the
 * shared document state, or at the event's accepted flag where it matters whether the key travels
 * on. Image coordinates have y growing upwards, so "top" in a handle's name means the larger y,
 * while QRectF::top() is the smaller one.
 */
#include "CanvasTestFixture.h"

#include "Services/Annotation/ArrowGeometry.h"

class CanvasGeometryTest : public CanvasTest {};

TEST_F(CanvasGeometryTest, MapsBetweenImageAndViewAndFallsBackToTheImageBounds) {
    // The drawing area's origin is subtracted before scaling: (110 - 100) * 2 = 20 and (60 - 50) *
    // 2 = 20. The second check runs the same numbers backwards.
    canvas->applyConfiguration({state.get(), 2, QRectF(100, 50, 400, 300), true, nullptr});
    EXPECT_EQ(canvas->imageToDisplay(QPointF(110, 60)), QPointF(20, 20));
    EXPECT_EQ(canvas->displayToImage(QPointF(20, 20)), QPointF(110, 60));

    // A drawing area without width is unusable, so the origin becomes that of the image bounds,
    // (0, 0), and (10, 10) is merely doubled. Keeping the origin (100, 50) would give (-180, -80).
    canvas->applyConfiguration({state.get(), 2, QRectF(100, 50, 0, 300), true, nullptr});
    EXPECT_EQ(canvas->imageToDisplay(QPointF(10, 10)), QPointF(20, 20));

    // A scale of 0 leaves points as they are instead of dividing by it.
    canvas->applyConfiguration({state.get(), 0, QRectF(0, 0, 400, 300), true, nullptr});
    EXPECT_EQ(canvas->displayToImage(QPointF(7, 9)), QPointF(7, 9));
}

TEST_F(CanvasGeometryTest, ChromeLengthsFollowScaleAndZoom) {
    canvas->applyConfiguration({state.get(), 2, QRectF(0, 0, 400, 300), true, nullptr});
    state->setZoomLevel(0.5);
    // The tolerance is 6 points on screen, divided by scale times zoom: 6 / (2 * 0.5) = 6 here and
    // 6 / (2 * 3) = 1 below. Annotations are thus equally easy to hit at any zoom.
    EXPECT_DOUBLE_EQ(canvas->annotationHitToleranceInImagePoints(), 6);
    state->setZoomLevel(3);
    EXPECT_DOUBLE_EQ(canvas->annotationHitToleranceInImagePoints(), 1);

    state->setZoomLevel(1);
    // Handles measure 8 points on screen. Display space is divided by the zoom alone, 8 / 2 = 4,
    // while image space is divided by the scale as well, 8 / (2 * 2) = 2.
    EXPECT_DOUBLE_EQ(canvas->handleRect({0, 0}, ResizeHandleCoordinateSpace::display).width(), 8);
    state->setZoomLevel(2);
    EXPECT_DOUBLE_EQ(canvas->handleRect({0, 0}, ResizeHandleCoordinateSpace::display).width(), 4);
    EXPECT_DOUBLE_EQ(canvas->handleRect({0, 0}, ResizeHandleCoordinateSpace::image).width(), 2);
}

TEST_F(CanvasGeometryTest, HandleListsPerKind) {
    auto handles = [&](const AnnotationItem& item) {
        QList<ResizeHandle> list;
        for (const auto& [h, r] : canvas->resizeHandleRects(item, ResizeHandleCoordinateSpace::image))
            list.append(h);
        return list;
    };
    AnnotationProperties props;
    const AnnotationItem straight{
        QUuid::createUuid(), AnnotationType::Arrow{ArrowGeometry({10, 10}, {100, 60}, ArrowStyle::straight)},
        QRectF(10, 10, 90, 50), props};
    const AnnotationItem curved{
        QUuid::createUuid(),
        AnnotationType::Arrow{ArrowGeometry({10, 10}, {100, 60}, ArrowStyle::curvedRight)},
        QRectF(10, 10, 90, 50), props};
    // The lists are compared in order, so a change in the order of the handles fails here too. A
    // straight arrow has no bend to drag and therefore no control handle.
    EXPECT_EQ(handles(straight), (QList{ResizeHandle::lineStart, ResizeHandle::lineEnd}));
    EXPECT_EQ(handles(curved),
              (QList{ResizeHandle::arrowControl, ResizeHandle::lineStart, ResizeHandle::lineEnd}));

    AnnotationProperties callout;
    callout.textPresentation = TextPresentation::callout;
    AnnotationItem text{QUuid::createUuid(), AnnotationType::Text{"Hi"}, QRectF(50, 50, 80, 30), callout};
    // The callout style alone adds no handle. The fifth one appears once a tail target is set, and
    // it comes after the corners.
    EXPECT_EQ(handles(text).size(), 4);
    text.properties.calloutTailTarget = QPointF(40, 20);
    EXPECT_EQ(handles(text).last(), ResizeHandle::textCalloutTail);

    // Corners: top is the larger y.
    const auto rects =
        canvas->resizeHandleRects(rectangle(QRectF(10, 20, 100, 50)), ResizeHandleCoordinateSpace::image);
    EXPECT_EQ(rects[0].first, ResizeHandle::topLeft);
    // 20 + 50 = 70 is the upper edge. The bottom-right corner below sits at x = 10 + 100 = 110 and
    // the lower y, 20.
    EXPECT_EQ(rects[0].second.center(), QPointF(10, 70));
    EXPECT_EQ(rects[3].first, ResizeHandle::bottomRight);
    EXPECT_EQ(rects[3].second.center(), QPointF(110, 20));
}

TEST_F(CanvasGeometryTest, InteractionPointsAreClampedExceptForCrop) {
    // Each coordinate is clamped on its own, first to the 400 × 300 image and then, once a crop is
    // set, to the crop rectangle.
    EXPECT_EQ(canvas->interactionPoint({-50, 500}), QPointF(0, 300));
    state->setCropRect(QRectF(100, 100, 50, 50));
    EXPECT_EQ(canvas->interactionPoint({0, 0}), QPointF(100, 100));
    state->setSelectedTool(AnnotationToolType::crop);
    // With the crop tool the point stays outside both the image and the crop, so a crop edge can
    // be pulled past them.
    EXPECT_EQ(canvas->interactionPoint({-50, 500}), QPointF(-50, 500));
}

TEST_F(CanvasGeometryTest, HitTestPrefersWhatIsDrawnOnTop) {
    // The rectangle's left edge runs through the tested point (60, 100), which also lies inside
    // the image added next. Going by list order alone would return the image.
    const QUuid box = add(rectangle(QRectF(60, 60, 80, 80)));
    // Listed after the rectangle, the image is still drawn first.
    state->addEmbeddedImage(canvasTestImage(50, 50, Qt::blue), QByteArray(), QRectF(50, 50, 100, 100));
    const auto hit = canvas->hitTestAnnotation({60, 100});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id, box);
    EXPECT_FALSE(canvas->hitTestAnnotation({300, 250}));
}

class CanvasKeyTest : public CanvasTest {};

TEST_F(CanvasKeyTest, ArrowsNudgeTheSelectionAsOneStepAndShiftMovesTen) {
    const QUuid a = add(rectangle(QRectF(50, 50, 40, 40)));
    const QUuid b = add(rectangle(QRectF(150, 50, 40, 40)));
    state->setSelectedAnnotationIds({a, b});
    // Taken after both rectangles were added, so the difference of 1 below counts the nudge of two
    // annotations and nothing else.
    const auto depth = state->undoDepth();
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(state->annotation(a)->bounds.left(), 40);
    EXPECT_EQ(state->annotation(b)->bounds.left(), 140);
    EXPECT_EQ(state->undoDepth(), depth + 1);
    // Up raises y, hence 50 becomes 51, and without Shift the step is one point.
    key(Qt::Key_Up);
    EXPECT_EQ(state->annotation(a)->bounds.top(), 51);

    // While a text is edited the key is consumed and nothing moves.
    state->setEditingTextAnnotationId(a);
    key(Qt::Key_Right);
    EXPECT_EQ(state->annotation(a)->bounds.left(), 40);
}

TEST_F(CanvasKeyTest, UndoRedoDeleteEscapeAndToolLetters) {
    const QUuid a = add(rectangle(QRectF(50, 50, 40, 40)));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(state->annotations().isEmpty());
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(state->annotations().size(), 1);
    // The event is built here so that its accepted flag can be read after sending. The letter
    // alone must undo nothing and still not reach the parent widget.
    QKeyEvent plainZ(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z");
    QCoreApplication::sendEvent(canvas.get(), &plainZ);
    EXPECT_TRUE(plainZ.isAccepted()) << "Z alone is consumed";

    state->setSelectedAnnotationIds({a});
    key(Qt::Key_Backspace);
    EXPECT_TRUE(state->annotations().isEmpty());

    key(Qt::Key_O, {}, "o");
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::oval);
    // Shift turns the typed text into a capital, which must pick the same tool as the small
    // letter.
    key(Qt::Key_R, Qt::ShiftModifier, "R");
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::rectangle);
    // Command-letter belongs to the window, not to the tool keys.
    QKeyEvent commandO(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier, "o");
    QCoreApplication::sendEvent(canvas.get(), &commandO);
    EXPECT_FALSE(commandO.isAccepted());
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::rectangle);

    key(Qt::Key_C, {}, "c");
    EXPECT_TRUE(state->isCropInteractionActive());
    key(Qt::Key_Escape);
    EXPECT_FALSE(state->isCropActive());
}

// A press that follows a tool's key before the key's work has run (both in one batch of input on
// a busy machine) draws with that tool, as the order of the input says.
TEST_F(CanvasKeyTest, APressRightAfterAToolKeyDrawsWithThatTool) {
    // Starting from another drawing tool makes a late switch visible: the drag would then leave an
    // arrow instead of a rectangle.
    state->setSelectedTool(AnnotationToolType::arrow);
    settle();
    QKeyEvent r(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, "r");
    QCoreApplication::sendEvent(canvas.get(), &r);
    drag({60, 60}, {160, 140}); // no event loop in between
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::rectangle);
    ASSERT_EQ(state->annotations().size(), 1);
    EXPECT_EQ(state->annotations().first().type.kind(), AnnotationType::Kind::rectangle);
}

TEST_F(CanvasKeyTest, InPlaceSurfacePassesOnToolsItDoesNotOffer) {
    state->setToolSurface(AnnotateToolSurface::inlineCapture);
    state->setSelectedTool(AnnotationToolType::rectangle);
    QKeyEvent spotlight(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s");
    QCoreApplication::sendEvent(canvas.get(), &spotlight);
    settle();
    EXPECT_FALSE(spotlight.isAccepted());
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::rectangle);
}

TEST_F(CanvasKeyTest, TheAKeyAutoCropsOnlyDuringACropAndCommandAIsPassedOn) {
    bool detected = false;
    // This detector answers at once and finds no edges, so the test sees that it was asked without
    // any crop being applied.
    state->cropEdgeProfileDetector = [&](QImage, QSizeF,
                                         std::function<void(std::optional<CropEdgeProfile>)> done) {
        detected = true;
        done(std::nullopt);
    };
    state->beginCropInteraction();
    settle();
    // Entering the crop may already have run the detector. Clearing the flag ties the next check
    // to the key.
    detected = false;
    key(Qt::Key_A, Qt::ShiftModifier, "A");
    EXPECT_TRUE(detected);
    QKeyEvent commandA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
    QCoreApplication::sendEvent(canvas.get(), &commandA);
    EXPECT_FALSE(commandA.isAccepted());
}
