/*
 * Gathers a drawing gesture between press and release and turns it into annotations. Freehand
 * tools collect every point in m_currentPath, while the two-point tools keep just the constrained
 * end there, so the path means different things depending on recordsFreehandPath. Tags and text
 * are placed by the press alone and end the gesture at once. The preview and the commit both need
 * m_dragStart, the press in image points; resetDrawingInteraction clears it, so it has to run
 * last. An undo step is recorded before the annotations change.
 */
#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"

#include "Features/Annotate/Models/AnnotationDragConstraint.h"
#include "Features/Annotate/Services/AnnotationFactory.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Features/Annotate/State/AnnotateStateCreation.h"
#include "Features/Annotate/State/AnnotateTextLayout.h"

#include <QLineF>

// The answer depends on the surface as well as the tool: a highlighter is freehand in the editor
// but runs from start to end elsewhere, and blur is freehand only for the point mosaic of inline
// capture.
bool AnnotateCanvasDrawingView::recordsFreehandPath(AnnotationToolType tool, const AnnotateState& state) {
    switch (tool) {
    case AnnotationToolType::highlighter:
        return state.toolStyle().toolSurface() == AnnotateToolSurface::editor;
    case AnnotationToolType::blur:
        return state.toolStyle().toolSurface() == AnnotateToolSurface::inlineCapture &&
               state.toolStyle().quorDrawSettings().mosaicMode == AnnotateQuorMosaicMode::point;
    case AnnotationToolType::pencil:
        return true;
    default:
        return false;
    }
}

void AnnotateCanvasDrawingView::beginDrawing(QPointF viewPoint, QPointF p) {
    AnnotateState& s = *m_state;
    const AnnotationToolType tool = s.toolStyle().selectedTool();
    s.deselectAnnotation();
    // A running text edit ends here, before a text press queues the start of a new one.
    s.textEditing().finishTextEditing();
    m_isDrawing = true;
    m_drawingStartDisplayPoint = viewPoint;
    m_drawingDragDistance = 0;
    if (recordsFreehandPath(tool, s)) {
        m_currentPath = {p};
        m_snappedHighlightSegments.clear();
    } else if (tool == AnnotationToolType::tag) {
        // The point is captured by value because the action may run after the gesture's fields are
        // cleared. The undo step comes first, so undoing removes the tag.
        defer([this, p] {
            recordUndoStep();
            m_state->placeTagAnnotation(p);
        });
        // Ends the gesture now; with m_dragStart empty, finishDrawing returns without creating a
        // second item.
        resetDrawingInteraction();
    } else if (tool == AnnotationToolType::text) {
        defer([this, p] {
            recordUndoStep();
            createTextAnnotation(p);
        });
        resetDrawingInteraction();
    } else {
        // The path stays empty until the pointer moves. The unconstrained end is kept so that a
        // change of shift can reshape the preview from it.
        m_drawingRawEndPoint = p;
    }
}

void AnnotateCanvasDrawingView::createTextAnnotation(QPointF p) {
    AnnotateState& s = *m_state;
    const AnnotationProperties props = s.toolStyle().annotationCreationProperties(AnnotationToolType::text);
    const QFont font = AnnotateTextLayout::font(std::clamp(props.fontSize, 8.0, 144.0), props.fontName);
    // Measured with an empty string, which gives the box its starting size. The font size is
    // clamped to 8 to 144 for this measurement, while the item keeps its properties as they are.
    const QRectF box =
        AnnotateTextLayout::bounds(QString(), font, QPointF(0, 0), AnnotateTextLayout::minWidth,
                                   AnnotateTextLayout::maxHeight, props.textPresentation);
    // The click is the box's top-left corner; y grows upward.
    const AnnotationItem item{QUuid::createUuid(), AnnotationType::Text{QString()},
                              QRectF(p.x(), p.y() - box.height(), box.width(), box.height()), props};
    // The item has to be in the document first, as the calls below refer to it only by its id.
    appendAnnotation(item);
    s.textEditing().useAutomaticTextWidth(item.id);
    s.prepareTextCalloutTail(item.id);
    s.document().setSelectedAnnotationId(item.id);
    // The undo step was taken before the text was made.
    s.textEditing().beginTextEditing(item.id, false);
}

void AnnotateCanvasDrawingView::continueDrawing(QPointF viewPoint, QPointF p,
                                                Qt::KeyboardModifiers modifiers) {
    // Keeps the farthest distance reached, not the current one, so a stroke that returns to its
    // start still counts as a drag. The value is in view points, without the zoom.
    if (m_drawingStartDisplayPoint)
        m_drawingDragDistance =
            std::max(m_drawingDragDistance, QLineF(viewPoint, *m_drawingStartDisplayPoint).length());
    const AnnotationToolType tool = m_state->toolStyle().selectedTool();
    if (!recordsFreehandPath(tool, *m_state)) {
        m_drawingRawEndPoint = p;
        updateConstrainedDrawingPreview(modifiers & Qt::ShiftModifier);
        return;
    }
    // Appended before snapping, because resolveHighlightSnap reads the path and should see this
    // point too.
    m_currentPath.append(p);
    if (tool == AnnotationToolType::highlighter)
        m_snappedHighlightSegments = resolveHighlightSnap(p, modifiers);
    invalidateLiveLayers();
}

// Replaces the path with one constrained end instead of adding to it. finishDrawing takes that
// last point, so the committed shape matches the preview. The raw end stays untouched, which lets
// a released shift restore the free shape.
void AnnotateCanvasDrawingView::updateConstrainedDrawingPreview(bool shiftHeld) {
    if (!m_dragStart || !m_drawingRawEndPoint)
        return;
    const QPointF end = AnnotationDragConstraint::constrainedEndPoint(
        m_state->toolStyle().selectedTool(), m_state->toolStyle().arrowStyle(), *m_dragStart,
        *m_drawingRawEndPoint, shiftHeld, activeDrawingBounds());
    m_currentPath = {end};
    invalidateLiveLayers();
}

// Returns true only if a preview was rebuilt; freehand strokes ignore shift.
bool AnnotateCanvasDrawingView::handleShiftChange(bool shiftHeld) {
    // Pressing or releasing shift re-shapes the preview without moving the pointer.
    if (!m_isDrawing || recordsFreehandPath(m_state->toolStyle().selectedTool(), *m_state) || !m_dragStart ||
        !m_drawingRawEndPoint)
        return false;
    updateConstrainedDrawingPreview(shiftHeld);
    return true;
}

// An empty result means that nothing snapped and the freehand stroke stands.
QList<AnnotateTextSnapSegment>
AnnotateCanvasDrawingView::resolveHighlightSnap(QPointF current, Qt::KeyboardModifiers modifiers) const {
    const AnnotateState& s = *m_state;
    // Command (Control here) turns snapping off for this step.
    if (!s.crop().isHighlighterTextSnappingEnabled() || (modifiers & Qt::ControlModifier) ||
        !s.crop().textLineProfile() || s.crop().textLineProfile()->lines.isEmpty() || !m_dragStart)
        return {};
    // Eight screen points in image points: display scale 1 and zoom 2 give 4.
    const double tolerance = 8 / std::max(m_displayScale * s.viewport().zoomLevel(), 0.0001);
    return AnnotateTextSnapping::resolve(*m_dragStart, current, m_currentPath, *s.crop().textLineProfile(),
                                         tolerance, 1.15);
}

void AnnotateCanvasDrawingView::finishDrawing(QPointF p, Qt::KeyboardModifiers modifiers) {
    if (!m_dragStart)
        return;
    const AnnotationToolType tool = m_state->toolStyle().selectedTool();
    const QList<QPointF> path = m_currentPath;
    const bool freehand = recordsFreehandPath(tool, *m_state);
    // Two-point tools end at the previewed point, not at the raw release point; without a move
    // there is no preview and the release point serves.
    const QPointF end = freehand ? p : (path.isEmpty() ? p : path.last());
    if (tool == AnnotationToolType::highlighter &&
        m_state->toolStyle().toolSurface() == AnnotateToolSurface::editor) {
        // Resolved again with the release point and its modifiers, so holding Control on release
        // keeps the freehand stroke even if the preview had snapped.
        const auto segments = resolveHighlightSnap(p, modifiers);
        if (!segments.isEmpty()) {
            // The snapped pieces replace the freehand stroke.
            createSnappedHighlights(segments);
            resetDrawingInteraction();
            invalidateDrawing();
            return;
        }
    }
    const QPointF start = *m_dragStart;
    if (shouldCommitDrawing(tool, start, end, path))
        createAnnotation(tool, start, end, path);
    // Runs whether or not something was created, so a rejected click leaves no drawing state
    // behind.
    resetDrawingInteraction();
    invalidateDrawing();
}

// Keeps a plain click from leaving a tiny shape. Tools that need no drag, such as the pencil, pass
// at once; the others must have left the start and gone at least the threshold.
bool AnnotateCanvasDrawingView::shouldCommitDrawing(AnnotationToolType tool, QPointF start, QPointF end,
                                                    const QList<QPointF>& path) const {
    bool mustDrag = false;
    switch (tool) {
    case AnnotationToolType::rectangle:
    case AnnotationToolType::filledRectangle:
    case AnnotationToolType::oval:
    case AnnotationToolType::arrow:
    case AnnotationToolType::line:
    case AnnotationToolType::blur:
    case AnnotationToolType::spotlight:
    case AnnotationToolType::watermark:
        mustDrag = true;
        break;
    case AnnotationToolType::highlighter:
        // The highlighter is freehand in the editor, where a click may commit, but on inline
        // capture it is drawn from start to end and needs a drag.
        mustDrag = m_state->toolStyle().toolSurface() == AnnotateToolSurface::inlineCapture;
        break;
    default:
        break;
    }
    if (!mustDrag)
        return true;
    // The farthest pointer distance alone would not do: an arrow pulled out and brought back
    // exactly to its start has gone far enough, yet has no length, and is dropped here.
    const bool moved =
        std::any_of(path.cbegin(), path.cend(), [&](QPointF q) { return q != start; }) || end != start;
    if (!moved)
        return false;
    return maxDrawingDistance(start, end, path) >= drawingCommitDragThreshold;
}

// Takes the largest of three distances: path points, end point and the tracked pointer travel.
double AnnotateCanvasDrawingView::maxDrawingDistance(QPointF start, QPointF end,
                                                     const QList<QPointF>& path) const {
    const double z = std::max(m_state->viewport().zoomLevel(), 0.0001);
    // Image points need both display scale and zoom, while m_drawingDragDistance already includes
    // the display scale and takes the zoom alone. At display scale 1 and zoom 0.5, 3 image points
    // count as 1.5 and miss the threshold of 2.
    const double k = std::max(z * m_displayScale, 0.0001);
    double m = 0;
    for (const QPointF& q : path)
        m = std::max(m, k * QLineF(q, start).length());
    m = std::max(m, k * QLineF(end, start).length());
    // Screen points, so the threshold holds at every zoom.
    return std::max(m, z * m_drawingDragDistance);
}

void AnnotateCanvasDrawingView::createAnnotation(AnnotationToolType tool, QPointF from, QPointF to,
                                                 const QList<QPointF>& path) {
    const auto item = AnnotationFactory::createAnnotation(tool, from, to, path, *m_state);
    // Leaving before the undo step avoids an undo entry that changes nothing.
    if (!item)
        return;
    recordUndoStep();
    appendAnnotation(*item);
    const auto kind = item->type.kind();
    // Highlights and blur strokes are left unselected; any other new item becomes the selection.
    if (kind == AnnotationType::Kind::highlight || kind == AnnotationType::Kind::blurStroke) {
        m_state->deselectAnnotation();
        m_state->textEditing().finishTextEditing();
    } else {
        m_state->document().setSelectedAnnotationId(item->id);
    }
}

void AnnotateCanvasDrawingView::createSnappedHighlights(const QList<AnnotateTextSnapSegment>& segments) {
    AnnotateState& s = *m_state;
    AnnotationFactory::CreationContext context;
    context.properties = s.toolStyle().annotationCreationProperties(AnnotationToolType::highlighter);
    context.arrowStyle = s.toolStyle().arrowStyle();
    context.blurType = s.toolStyle().blurType();
    context.watermarkText = s.toolStyle().watermarkText();
    // Without a crop, the whole source image is the canvas.
    context.canvasBounds = s.crop().cropRect().value_or(s.sourceImageBounds()).normalized();
    context.arrowType = ArrowType::tapered;
    context.arrowBendDirection = ArrowBendDirection::primary;
    context.arrowStartHead = ArrowEndpointStyle::none;
    context.arrowEndHead = ArrowEndpointStyle::arrow;
    context.counterValue = 0;
    context.highlightShape.reset();
    context.usesMosaicBrush = false;
    const QList<AnnotationItem> items = AnnotationFactory::createTextSnappedHighlights(segments, context);
    if (items.isEmpty())
        return;
    // One undo step and one setAnnotations call cover all pieces, so a highlight across several
    // lines is undone as a whole.
    recordUndoStep();
    QList<AnnotationItem> list = s.document().annotations();
    list.append(items);
    s.document().setAnnotations(std::move(list));
    s.document().setHasUnsavedChanges(true);
    s.deselectAnnotation();
    s.textEditing().finishTextEditing();
}

// Wipes the start point and the path, so callers must first copy or use what they still need, as
// finishDrawing does.
void AnnotateCanvasDrawingView::resetDrawingInteraction() {
    m_isDrawing = false;
    m_dragStart.reset();
    m_drawingRawEndPoint.reset();
    m_drawingStartDisplayPoint.reset();
    m_drawingDragDistance = 0;
    m_currentPath.clear();
    m_snappedHighlightSegments.clear();
    clearGestureState();
}
