/*
 * Drives the canvas with synthetic mouse and key events and checks what each gesture leaves in the
 * document, its selection and its undo history. A gesture runs from press through moves to
 * release: during the drag the canvas keeps a local preview, and the release writes the result to
 * the state as one undo step. The tests therefore read the undo depth before a gesture and compare
 * it afterwards, and some look at the preview while the button is still held. Points are given in
 * image coordinates with y growing upwards.
 */
#include "CanvasTestFixture.h"

#include "Services/Annotation/ArrowGeometry.h"

class CanvasGestureTest : public CanvasTest {};

TEST_F(CanvasGestureTest, EachToolMakesItsAnnotationWithOneUndoStep) {
    // One row per tool. The highlighter is the one whose result is not left selected, and the last
    // three tools place their annotation by a click instead of a drag.
    struct Case {
        AnnotationToolType tool;
        AnnotationType::Kind kind;
        bool staysSelected;
        bool byClick;
    };
    using T = AnnotationToolType;
    using K = AnnotationType::Kind;
    const Case cases[] = {
        {T::rectangle, K::rectangle, true, false},
        {T::filledRectangle, K::filledRectangle, true, false},
        {T::oval, K::oval, true, false},
        {T::arrow, K::arrow, true, false},
        {T::line, K::line, true, false},
        {T::pencil, K::path, true, false},
        {T::highlighter, K::highlight, false, false},
        {T::blur, K::blur, true, false},
        {T::spotlight, K::spotlight, true, false},
        {T::watermark, K::watermark, true, false},
        {T::counter, K::counter, true, true},
        {T::text, K::text, true, true},
        {T::tag, K::text, true, true},
    };
    // Rows are 21 points apart and a drag climbs 15, so neighbouring annotations leave a gap of 6.
    // The thirteenth row starts at 20 + 12 * 21 = 272, still inside the image's height of 300.
    double y = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.tool).toStdString());
        state->activateTool(c.tool);
        // Count and depth are read anew for each tool, because committing an empty text in an
        // earlier round may have changed both.
        const auto count = state->annotations().size();
        const auto depth = state->undoDepth();
        if (c.byClick)
            click({40, y});
        else
            dragPath({{30, y}, {60, y + 5}, {90, y + 12}, {140, y + 15}});
        settle();
        ASSERT_EQ(state->annotations().size(), count + 1);
        EXPECT_EQ(state->annotations().last().type.kind(), c.kind);
        EXPECT_EQ(state->undoDepth(), depth + 1);
        EXPECT_EQ(state->selectedAnnotationId() == state->annotations().last().id, c.staysSelected);
        // Text tools open the editor at once. It has to be closed before the next tool, since a
        // press during editing is spent on committing the text and draws nothing.
        if (c.tool == T::text || c.tool == T::tag) {
            EXPECT_EQ(state->editingTextAnnotationId(), state->annotations().last().id);
            state->commitTextEditing();
        }
        y += 21;
    }
    state->deselectAnnotation();
    settle();
    const QImage image = rendered();
    ViewRendering::saveArtifact(image, "canvas-each-tool");
    // The rectangle's red stroke is on screen, and the filled rectangle is filled.
    EXPECT_GT(pixelAt(image, {30, 20}).red(), 150);
    // The second row spans y from 41 to 56, so (85, 51) lies well within the filled rectangle and
    // away from its edges. A mere outline would show the light image there, with a high green
    // value.
    EXPECT_LT(pixelAt(image, {85, 51}).green(), 150);
}

TEST_F(CanvasGestureTest, TextByClickOpensAnEmptyBoxBelowTheClick) {
    state->activateTool(AnnotationToolType::text);
    click({100, 200});
    ASSERT_EQ(state->annotations().size(), 1);
    const AnnotationItem text = state->annotations().first();
    EXPECT_EQ(text.bounds.left(), 100);
    // QRectF::bottom() is the larger y and hence the upper edge on screen, so the box hangs down
    // from the clicked point.
    EXPECT_DOUBLE_EQ(text.bounds.bottom(), 200);
    EXPECT_EQ(state->editingTextAnnotationId(), text.id);
    // A press while editing commits (the empty text goes) and starts nothing.
    click({300, 100});
    EXPECT_TRUE(state->annotations().isEmpty());
    EXPECT_FALSE(state->editingTextAnnotationId());
}

TEST_F(CanvasGestureTest, DragsBelowTwoScreenPointsMakeNothingAtAnyZoom) {
    for (const double zoom : {0.25, 1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        // Each zoom level begins with a fresh document, which the counts below rely on.
        makeCanvas(400, 300, zoom);
        state->activateTool(AnnotationToolType::rectangle);
        // At zoom 0.25 this is 6 image points and at zoom 4 it is 0.375. A limit measured in image
        // points would accept the first and refuse the second.
        const double onePoint = 1.5 / zoom; // 1.5 screen points in image points
        drag({100, 100}, {100 + onePoint, 100});
        EXPECT_TRUE(state->annotations().isEmpty());
        // 2.5 screen points pass the limit of two. The drag has no height at all, so it is the
        // distance that decides and not the area.
        drag({100, 100}, {100 + 2.5 / zoom, 100});
        EXPECT_EQ(state->annotations().size(), 1);
        // Out and back counts the distance reached; ending on the start commits nothing.
        dragPath({{200, 200}, {230, 230}, {201, 201}});
        EXPECT_EQ(state->annotations().size(), 2);
        dragPath({{200, 100}, {230, 130}, {200, 100}});
        EXPECT_EQ(state->annotations().size(), 2);
        click({50, 50});
        EXPECT_EQ(state->annotations().size(), 2);
    }
}

TEST_F(CanvasGestureTest, ShiftMakesASquareAndRepliesToShiftAlone) {
    state->activateTool(AnnotationToolType::rectangle);
    press({100, 100});
    moveTo({180, 140});
    // Without Shift the preview follows the pointer, 80 wide and 40 high, so the equal sides
    // checked next can come from the key alone.
    EXPECT_EQ(canvas->currentPath().last(), QPointF(180, 140));
    // Shift alone re-shapes the preview without moving the pointer.
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::sendEvent(canvas.get(), &shiftDown);
    const QPointF squared = canvas->currentPath().last();
    EXPECT_DOUBLE_EQ(std::abs(squared.x() - 100), std::abs(squared.y() - 100));
    // Move and release carry the modifier as well, because each mouse event reports its own
    // modifiers and one without Shift would bring back the free shape.
    moveTo({180, 140}, Qt::ShiftModifier);
    release({180, 140}, Qt::ShiftModifier);
    settle();
    ASSERT_EQ(state->annotations().size(), 1);
    EXPECT_DOUBLE_EQ(state->annotations()[0].bounds.width(), state->annotations()[0].bounds.height());
}

TEST_F(CanvasGestureTest, StrokesEndOnTheEdgeOfTheDrawingArea) {
    state->setCropRect(QRectF(50, 50, 200, 100));
    state->activateTool(AnnotationToolType::line);
    drag({100, 100}, {390, 290});
    ASSERT_EQ(state->annotations().size(), 1);
    const auto* line = state->annotations()[0].type.as<AnnotationType::Line>();
    ASSERT_TRUE(line);
    // Each coordinate is clamped separately: x from 390 to 50 + 200 = 250 and y from 290 to 50 +
    // 100 = 150. The line thus ends in the corner and changes its slope, where cutting it at the
    // edge would have kept its direction.
    EXPECT_EQ(line->end, QPointF(250, 150));
}

TEST_F(CanvasGestureTest, MovingTheSelectionTakesOneUndoStepAndAPlainClickNone) {
    const QUuid a = add(rectangle(QRectF(50, 50, 40, 40)));
    const QUuid b = add(rectangle(QRectF(150, 50, 40, 40)));
    const QUuid c = add(rectangle(QRectF(250, 50, 40, 40)));
    state->setSelectedAnnotationIds({a, b});
    const auto depth = state->undoDepth();
    click({52, 70});
    EXPECT_EQ(state->undoDepth(), depth) << "a press that moves nothing records nothing";

    // The selection is set again so that the drag starts with both rectangles, whatever the click
    // left selected.
    state->setSelectedAnnotationIds({a, b});
    // The total offset counts, from (52, 70) to (72, 100), which is (20, 30): a goes from (50, 50)
    // to (70, 80) and b from (150, 50) to (170, 80).
    dragPath({{52, 70}, {60, 80}, {72, 100}});
    EXPECT_EQ(state->undoDepth(), depth + 1);
    EXPECT_EQ(state->annotation(a)->bounds, QRectF(70, 80, 40, 40));
    EXPECT_EQ(state->annotation(b)->bounds, QRectF(170, 80, 40, 40));
    EXPECT_EQ(state->annotation(c)->bounds, QRectF(250, 50, 40, 40));

    // Pressing one outside the selection selects and moves only it.
    dragPath({{252, 70}, {262, 60}});
    EXPECT_EQ(state->selectedAnnotationIds(), QSet<QUuid>{c});
    EXPECT_EQ(state->annotation(c)->bounds, QRectF(260, 40, 40, 40));
    EXPECT_EQ(state->annotation(a)->bounds, QRectF(70, 80, 40, 40));

    // The first undo takes back the move of c, the second that of a and b together. A single redo
    // then returns the pair.
    state->undo();
    state->undo();
    EXPECT_EQ(state->annotation(a)->bounds, QRectF(50, 50, 40, 40));
    state->redo();
    EXPECT_EQ(state->annotation(b)->bounds, QRectF(170, 80, 40, 40));
}

TEST_F(CanvasGestureTest, AMoveWritesNothingUntilTheRelease) {
    const QUuid a = add(rectangle(QRectF(50, 50, 40, 40)));
    press({60, 60});
    moveTo({100, 80});
    EXPECT_EQ(state->annotation(a)->bounds, QRectF(50, 50, 40, 40));
    // The preview is offset by (100 - 60, 80 - 60) = (40, 20), while the document still holds the
    // old bounds.
    EXPECT_EQ(canvas->gestureLocalItems().constFind(a)->bounds, QRectF(90, 70, 40, 40));
    // The drag stops following a pointer that leaves the image.
    moveTo({500, 80});
    // The pointer is clamped to x = 400, so the offset is 400 - 60 = 340 and the left edge lands
    // on 50 + 340 = 390. The rectangle itself may reach beyond the image, here to 430.
    EXPECT_EQ(canvas->gestureLocalItems().constFind(a)->bounds.left(), 390);
    release({500, 80});
    EXPECT_EQ(state->annotation(a)->bounds.left(), 390);
}

// Undo and redo wait for the release: the history always matches the document.
TEST_F(CanvasGestureTest, UndoDuringAHeldDragChangesNothing) {
    const QUuid a = add(rectangle(QRectF(50, 50, 40, 40)));
    add(rectangle(QRectF(250, 50, 40, 40)));
    // Leaves one step to undo and one to redo, so either key would have something to act on if it
    // were not held back during the drag.
    state->undo();
    ASSERT_EQ(state->redoDepth(), 1);
    const auto depth = state->undoDepth();
    for (const Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                          Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
        SCOPED_TRACE(m == Qt::ControlModifier ? "undo" : "redo");
        press({60, 60});
        moveTo({80, 70});
        key(Qt::Key_Z, m);
        moveTo({100, 80});
        release({100, 80});
        settle();
        // The drag carries on after the key: the offset is still measured from the press, (100 -
        // 60, 80 - 60) = (40, 20).
        EXPECT_EQ(state->annotation(a)->bounds, QRectF(90, 70, 40, 40));
        EXPECT_EQ(state->undoDepth(), depth + 1);
        // Recording the move drops the step that could be redone before, as any new edit does.
        EXPECT_EQ(state->redoDepth(), 0);
        state->undo();
        EXPECT_EQ(state->annotation(a)->bounds, QRectF(50, 50, 40, 40));
        state->redo();
        EXPECT_EQ(state->annotation(a)->bounds, QRectF(90, 70, 40, 40));
        EXPECT_EQ(state->redoDepth(), 0);
        // Takes the move back, which restores the undo depth and leaves one redo step, so the
        // second round starts under the same conditions as the first.
        state->undo();
    }
    // Once released, the key works again.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state->undoDepth(), depth - 1);
}

TEST_F(CanvasGestureTest, CornerHandlesResizeWithTheMinimumAndShiftKeepsTheRatio) {
    struct Case {
        QPointF handle;
        QPointF to;
        QRectF expected;
    };
    // Bounds (100, 100, 100, 50): top-left handle at (100, 150), bottom-right at (200, 100).
    const Case cases[] = {
        {{100, 150}, {80, 170}, QRectF(80, 100, 120, 70)},   // top-left out
        {{200, 150}, {250, 160}, QRectF(100, 100, 150, 60)}, // top-right out
        {{100, 100}, {90, 80}, QRectF(90, 80, 110, 70)},     // bottom-left out
        {{200, 100}, {220, 90}, QRectF(100, 90, 120, 60)},   // bottom-right out
        {{100, 150}, {300, 0}, QRectF(180, 100, 20, 20)},    // top-left past the far corner stops at 20
    };
    // The corner opposite the dragged one stays fixed. In the first case the right edge 200 and
    // lower edge 100 remain, and the handle at (80, 170) gives a width of 120 and a height of 70.
    // In the last the pointer crosses both fixed edges, and the box stops at 20 by 20 against them
    // instead of flipping over.
    for (const Case& c : cases) {
        const QUuid id = add(rectangle(QRectF(100, 100, 100, 50)));
        state->setSelectedAnnotationId(id);
        drag(c.handle, c.to);
        EXPECT_EQ(state->annotation(id)->bounds, c.expected) << c.handle.x() << "," << c.handle.y();
        // Removed so that the next case does not find a second rectangle with handles in the same
        // place.
        state->setAnnotations({});
    }
    const QUuid id = add(rectangle(QRectF(100, 100, 100, 50)));
    state->setSelectedAnnotationId(id);
    const auto depth = state->undoDepth();
    // Freely resized this would be 200 by 60. Shift holds the original ratio of 100 to 50, and the
    // anchor is the top-left corner at (100, 150), which QRectF reports as left() and bottom().
    drag({200, 100}, {300, 90}, Qt::ShiftModifier);
    const QRectF r = state->annotation(id)->bounds;
    EXPECT_DOUBLE_EQ(r.width() / r.height(), 2);
    EXPECT_DOUBLE_EQ(r.left(), 100);
    EXPECT_DOUBLE_EQ(r.bottom(), 150) << "the opposite corner stays";
    EXPECT_EQ(state->undoDepth(), depth + 1);
}

TEST_F(CanvasGestureTest, LineEndsArrowBendAndCalloutTailHandles) {
    AnnotationProperties props;
    props.strokeColor = Qt::blue;
    const AnnotationItem line{QUuid::createUuid(), AnnotationType::Line{{50, 50}, {150, 50}},
                              QRectF(50, 50, 100, 0), props};
    add(line);
    state->setSelectedAnnotationId(line.id);
    // Comparing the whole type also proves that the other end stays at (50, 50).
    drag({150, 50}, {180, 120});
    EXPECT_EQ(state->annotation(line.id)->type, AnnotationType(AnnotationType::Line{{50, 50}, {180, 120}}));

    const ArrowGeometry curved({50, 200}, {250, 200}, ArrowStyle::curvedRight);
    const AnnotationItem arrow{QUuid::createUuid(), AnnotationType::Arrow{curved}, curved.bounds(), props};
    add(arrow);
    state->setSelectedAnnotationId(arrow.id);
    // The arrow is made without a control point of its own, so the place to grab is the one worked
    // out from its ends and style. After the drag the geometry stores the point explicitly.
    const QPointF control = *curved.resolvedControlPoint();
    drag(control, {150, 280});
    const auto bentItem = state->annotation(arrow.id);
    const auto* bent = bentItem->type.as<AnnotationType::Arrow>();
    ASSERT_TRUE(bent);
    EXPECT_EQ(bent->geometry.controlPoint(), QPointF(150, 280));

    AnnotationProperties calloutProps = props;
    calloutProps.textPresentation = TextPresentation::callout;
    calloutProps.calloutTailTarget = QPointF(320, 100);
    const AnnotationItem callout{QUuid::createUuid(), AnnotationType::Text{"Hi"}, QRectF(300, 120, 60, 30),
                                 calloutProps};
    add(callout);
    state->setSelectedAnnotationId(callout.id);
    // The tail tip lies 20 points below the box, so the press can reach it by its handle and not
    // through the text's own area.
    drag({320, 100}, {340, 60});
    EXPECT_EQ(state->annotation(callout.id)->properties.calloutTailTarget, QPointF(340, 60));
}

TEST_F(CanvasGestureTest, MarqueeSelectsWhatItTouchesAndASmallOneClears) {
    const QUuid a = add(rectangle(QRectF(50, 50, 40, 40)));
    const QUuid b = add(rectangle(QRectF(150, 50, 40, 40)));
    add(rectangle(QRectF(250, 200, 40, 40)));
    // The marquee ends at x = 160 and covers just 10 of b's 40 points. Touching is enough, and the
    // third rectangle at (250, 200) stays out.
    drag({20, 20}, {160, 100});
    EXPECT_EQ(state->selectedAnnotationIds(), (QSet<QUuid>{a, b}));
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::selection);
    drag({20, 20}, {22, 21});
    EXPECT_TRUE(state->selectedAnnotationIds().isEmpty());
    state->setSelectedAnnotationIds({a});
    drag({20, 20}, {30, 20});
    EXPECT_TRUE(state->selectedAnnotationIds().isEmpty()) << "no height, no selection";
}

TEST_F(CanvasGestureTest, DrawingToolsDrawOverAnnotationsAndDoubleClicksEditText) {
    const QUuid box = add(rectangle(QRectF(50, 50, 100, 100)));
    state->setSelectedAnnotationId(box);
    // Activating a drawing tool changes what a press on the selected box means: it starts an oval
    // there instead of moving the box.
    state->activateTool(AnnotationToolType::oval);
    drag({90, 90}, {120, 120});
    EXPECT_EQ(state->annotations().size(), 2);
    EXPECT_EQ(state->annotation(box)->bounds, QRectF(50, 50, 100, 100));

    state->activateTool(AnnotationToolType::selection);
    const QUuid text =
        add(AnnotationItem{QUuid::createUuid(), AnnotationType::Text{"Hello"}, QRectF(200, 200, 80, 30), {}});
    press({220, 210});
    release({220, 210});
    // The second press is one point off the first and still completes a double click. Further
    // down, 8 points apart is too far.
    press({221, 210}, {}, 100);
    release({221, 210});
    settle();
    EXPECT_EQ(state->editingTextAnnotationId(), text);

    state->finishTextEditing();
    int doubleClicks = 0;
    // The callback is for double clicks on empty canvas. (300, 50) touches neither the box, the
    // oval nor the text.
    state->onCanvasDoubleClick = [&] { ++doubleClicks; };
    press({300, 50});
    release({300, 50});
    press({300, 50}, {}, 100);
    release({300, 50});
    EXPECT_EQ(doubleClicks, 1);
    // Far apart is no confirmed double click.
    press({300, 50});
    release({300, 50});
    press({308, 50}, {}, 100);
    release({308, 50});
    settle();
    EXPECT_EQ(doubleClicks, 1);
}

// The canvas holds its state weakly: once the document is gone, input and painting do nothing.
TEST_F(CanvasGestureTest, ACanvasOutlivingItsStateStaysInert) {
    add(rectangle(QRectF(50, 50, 40, 40)));
    // The rectangle lay under the press point and could be undone, so any use of the released
    // document would have had something to work on.
    state.reset();
    for (const QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}) {
        // The release reports no held buttons, as Qt does, since buttons() describes the state
        // after the event.
        QMouseEvent event(type, QPointF(60, 60), canvas->mapToGlobal(QPointF(60, 60)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QCoreApplication::sendEvent(canvas.get(), &event);
    }
    QKeyEvent z(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendEvent(canvas.get(), &z);
    settle();
    EXPECT_FALSE(canvas->grab().isNull());
}
