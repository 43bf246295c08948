#include "Features/Annotate/State/AnnotateStateCreation.h"

#include "Features/Annotate/State/AnnotateState.h"

namespace AnnotationFactory {

CreationContext creationContext(AnnotationToolType tool, const AnnotateState& state) {
    CreationContext context;
    context.properties = state.annotationCreationProperties(tool);
    context.arrowStyle = state.arrowStyle();
    context.arrowType = state.arrowType();
    context.arrowBendDirection = state.arrowBendDirection();
    context.arrowStartHead = state.arrowStartHead();
    context.arrowEndHead = state.arrowEndHead();
    context.blurType = state.blurType();
    context.counterValue = state.document().nextCounterValue();
    context.watermarkText = state.watermarkText();
    context.canvasBounds = state.crop().cropRect().value_or(state.sourceImageBounds()).normalized();
    const bool inlineCapture = state.toolSurface() == AnnotateToolSurface::inlineCapture;
    if (inlineCapture)
        context.highlightShape = state.quorDrawSettings().highlightShape;
    context.usesMosaicBrush =
        inlineCapture && state.quorDrawSettings().mosaicMode == AnnotateQuorMosaicMode::point;
    return context;
}

std::optional<AnnotationItem> createAnnotation(AnnotationToolType tool, QPointF from, QPointF to,
                                               const QList<QPointF>& path, const AnnotateState& state) {
    return createAnnotation(tool, from, to, path, creationContext(tool, state));
}

} // namespace AnnotationFactory
