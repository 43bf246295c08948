#pragma once

#include "Features/Annotate/Services/AnnotationFactory.h"

class AnnotateState;

// The factory's entry point for the canvas: the creation context read from the editor state.
namespace AnnotationFactory {

CreationContext creationContext(AnnotationToolType tool, const AnnotateState& state);
std::optional<AnnotationItem> createAnnotation(AnnotationToolType tool, QPointF from, QPointF to,
                                               const QList<QPointF>& path, const AnnotateState& state);

} // namespace AnnotationFactory
