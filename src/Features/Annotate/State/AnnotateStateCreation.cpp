/*
 * Collects tool style, crop, image bounds and the next counter number from the editor state into
 * one creation context, and builds an annotation by passing that context with the gesture's points
 * to the factory overload that takes a context.
 */
#include "Features/Annotate/State/AnnotateStateCreation.h"

#include "Features/Annotate/State/AnnotateState.h"

namespace AnnotationFactory {

CreationContext creationContext(AnnotationToolType tool, const AnnotateState& state) {
    CreationContext context;
    context.properties = state.toolStyle().annotationCreationProperties(tool);
    context.arrowStyle = state.toolStyle().arrowStyle();
    context.arrowType = state.toolStyle().arrowType();
    context.arrowBendDirection = state.toolStyle().arrowBendDirection();
    context.arrowStartHead = state.toolStyle().arrowStartHead();
    context.arrowEndHead = state.toolStyle().arrowEndHead();
    context.blurType = state.toolStyle().blurType();
    context.counterValue = state.document().nextCounterValue();
    context.watermarkText = state.toolStyle().watermarkText();
    // Without a crop the whole source image is the canvas. Normalizing turns a crop of (100, 80,
    // -40, 20) into (60, 80, 40, 20).
    context.canvasBounds = state.crop().cropRect().value_or(state.sourceImageBounds()).normalized();
    const bool inlineCapture = state.toolStyle().toolSurface() == AnnotateToolSurface::inlineCapture;
    // On other surfaces the shape keeps the context's own default.
    if (inlineCapture)
        context.highlightShape = state.toolStyle().quorDrawSettings().highlightShape;
    context.usesMosaicBrush =
        inlineCapture && state.toolStyle().quorDrawSettings().mosaicMode == AnnotateQuorMosaicMode::point;
    return context;
}

std::optional<AnnotationItem> createAnnotation(AnnotationToolType tool, QPointF from, QPointF to,
                                               const QList<QPointF>& path, const AnnotateState& state) {
    return createAnnotation(tool, from, to, path, creationContext(tool, state));
}

} // namespace AnnotationFactory
