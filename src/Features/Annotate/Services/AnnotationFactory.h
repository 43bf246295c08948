#pragma once

#include "Features/Annotate/Services/AnnotateTextSnapping.h"
#include "Services/Annotation/AnnotationItem.h"
#include "Services/Annotation/AnnotationProperties.h"
#include "Services/Annotation/AnnotationToolType.h"
#include "Services/Annotation/ArrowBendDirection.h"
#include "Services/Annotation/ArrowEndpointStyle.h"
#include "Services/Annotation/ArrowStyle.h"
#include "Services/Annotation/ArrowType.h"
#include "Services/Annotation/BlurType.h"
#include "Services/Annotation/HighlightShape.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

// Turns a finished creation gesture into the annotation it makes (image points, y up).
namespace AnnotationFactory {

// Everything the factory reads of the editor, so that it does not depend on the editor state.
struct CreationContext {
    AnnotationProperties properties;
    ArrowStyle arrowStyle = ArrowStyle::straight;
    ArrowType arrowType = ArrowType::tapered;
    ArrowBendDirection arrowBendDirection = ArrowBendDirection::primary;
    ArrowEndpointStyle arrowStartHead = ArrowEndpointStyle::none;
    ArrowEndpointStyle arrowEndHead = ArrowEndpointStyle::arrow;
    BlurType blurType = BlurType::pixelated;
    qint64 counterValue = 1;
    QString watermarkText;
    QRectF canvasBounds;
    std::optional<HighlightShape> highlightShape;
    bool usesMosaicBrush = false;
};

inline const QString defaultWatermarkText = QStringLiteral("Zelk Rovozizoro");

// Nothing when the gesture makes no annotation.
std::optional<AnnotationItem> createAnnotation(AnnotationToolType tool, QPointF from, QPointF to,
                                               const QList<QPointF>& path, const CreationContext& context);
// One highlighter stroke along the middle of each segment; segments that make none are left out.
QList<AnnotationItem> createTextSnappedHighlights(const QList<AnnotateTextSnapSegment>& segments,
                                                  const CreationContext& context);

// The steps, exposed for their own tests.
QRectF normalizedBounds(const QRectF& rect, double minimumDimension);
std::optional<QRectF> pathBounds(const QList<QPointF>& points);
QRectF watermarkBounds(const QRectF& drawnBounds, QPointF center, const QRectF& canvasBounds);
// A nearly horizontal hand-drawn stroke becomes a straight one from left to right.
QList<QPointF> normalizedHighlighterPath(const QList<QPointF>& points, double strokeWidth);
double medianY(const QList<QPointF>& points);

} // namespace AnnotationFactory
