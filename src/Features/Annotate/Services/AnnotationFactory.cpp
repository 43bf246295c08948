/*
 * Builds an annotation from a tool, two drag points, the drawn path and the editor settings in the
 * context. createAnnotation switches on the tool, turns away gestures too small or short for
 * certain tools, and chooses the bounds to suit the type: the drag rectangle, the path's box, the
 * arrow's own box or a square around the start point. Snapped text bars are turned into two-point
 * paths and sent through the same function, so they meet the same checks as a freehand highlight.
 */
#include "Features/Annotate/Services/AnnotationFactory.h"

#include "Services/Annotation/CanvasGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace AnnotationFactory {

namespace {

QRectF spanRect(QPointF from, QPointF to) {
    return {std::min(from.x(), to.x()), std::min(from.y(), to.y()), std::abs(to.x() - from.x()),
            std::abs(to.y() - from.y())};
}

// Only `alternate` changes anything: it swaps the two curved styles, while a straight arrow has no
// other side to bend to.
ArrowStyle bentStyle(ArrowStyle style, ArrowBendDirection direction) {
    if (direction != ArrowBendDirection::alternate)
        return style;
    switch (style) {
    case ArrowStyle::curvedRight:
        return ArrowStyle::curvedLeft;
    case ArrowStyle::curvedLeft:
        return ArrowStyle::curvedRight;
    case ArrowStyle::straight:
        break;
    }
    return style;
}

// Each call gives the item a new id and its own copy of the context's properties.
AnnotationItem made(AnnotationType type, const QRectF& bounds, const CreationContext& context) {
    return AnnotationItem{QUuid::createUuid(), std::move(type), bounds, context.properties};
}

} // namespace

QRectF normalizedBounds(const QRectF& rect, double minimumDimension) {
    return CanvasGeometry::normalizedBounds(rect, minimumDimension);
}

// The minimum of 1 matters for a straightened highlight, whose two points share a y and so span no
// height.
std::optional<QRectF> pathBounds(const QList<QPointF>& points) {
    const auto box = CanvasGeometry::bounds(points);
    if (!box)
        return std::nullopt;
    return normalizedBounds(*box, 1);
}

QRectF watermarkBounds(const QRectF& drawnBounds, QPointF center, const QRectF& canvasBounds) {
    const QRectF drawn = drawnBounds.normalized();
    // A drag of at least 24 both ways is kept as drawn. A click or a smaller drag gets a default
    // box centred on `center`.
    if (drawn.width() >= 24 && drawn.height() >= 24)
        return drawn;
    const QRectF& canvas = canvasBounds;
    // A canvas 1000 by 500 gives a box 420 by 90. On a canvas 200 wide the floor of 220 would not
    // fit, so the width is cut to 200.
    const double w = std::min(std::max(canvas.width(), 1.0), std::max(canvas.width() * 0.42, 220.0));
    const double h = std::min(std::max(canvas.height(), 1.0), std::max(canvas.height() * 0.18, 72.0));
    // Pushes the box back inside the canvas. With a canvas from 0 to 1000, a width of 420 and a
    // click at x 950, the centred left edge would be 740, so it becomes 580.
    const double x =
        std::min(std::max(canvas.left(), canvas.right() - w), std::max(canvas.left(), center.x() - w / 2));
    const double y =
        std::min(std::max(canvas.top(), canvas.bottom() - h), std::max(canvas.top(), center.y() - h / 2));
    return {x, y, w, h};
}

// The median lets a few stray points at the start or end of a stroke leave the result alone. An
// even count averages the middle two.
double medianY(const QList<QPointF>& points) {
    if (points.isEmpty())
        return 0;
    std::vector<double> ys;
    ys.reserve(points.size());
    for (const QPointF& p : points)
        ys.push_back(p.y());
    std::sort(ys.begin(), ys.end());
    const size_t n = ys.size();
    return n % 2 == 1 ? ys[n / 2] : (ys[n / 2 - 1] + ys[n / 2]) / 2;
}

QList<QPointF> normalizedHighlighterPath(const QList<QPointF>& points, double strokeWidth) {
    // Paths of two points come back unchanged, which includes the ones made from snapped bars.
    if (points.size() < 3)
        return points;
    const QPointF first = points.front();
    const QPointF last = points.back();
    const double dx = last.x() - first.x();
    const double dy = last.y() - first.y();
    if (std::hypot(dx, dy) < 24 || std::abs(dx) < 24)
        return points;
    const double a = std::abs(std::atan2(dy, dx));
    // Measures the tilt from either horizontal direction, so a stroke drawn from right to left at
    // 175 degrees counts as 5. The limit is 10 degrees, in radians.
    if (std::min(a, std::abs(std::numbers::pi - a)) > 0.17453292519943295)
        return points;
    const QRectF box = *CanvasGeometry::bounds(points);
    // Small tilt alone is not enough, as a wavy stroke can end level with its start. The points
    // may spread over 60 percent of the painted width, which is three times strokeWidth: 18 for a
    // width of 10, and never less than 8.
    if (box.height() > std::max(strokeWidth * 3 * 0.6, 8.0))
        return points;
    if (box.width() < 24)
        return points;
    const double m = medianY(points);
    return {QPointF(box.left(), m), QPointF(box.right(), m)};
}

std::optional<AnnotationItem> createAnnotation(AnnotationToolType tool, QPointF from, QPointF to,
                                               const QList<QPointF>& path, const CreationContext& context) {
    const QRectF span = spanRect(from, to);
    const double adx = std::abs(to.x() - from.x());
    const double ady = std::abs(to.y() - from.y());
    switch (tool) {
    case AnnotationToolType::selection:
    case AnnotationToolType::crop:
    case AnnotationToolType::text:
    case AnnotationToolType::mockup:
    case AnnotationToolType::tag:
        return std::nullopt;
    case AnnotationToolType::rectangle:
        return made(AnnotationType::Rectangle{}, span, context);
    case AnnotationToolType::filledRectangle:
        return made(AnnotationType::FilledRectangle{}, span, context);
    case AnnotationToolType::oval:
        return made(AnnotationType::Oval{}, span, context);
    case AnnotationToolType::arrow: {
        const ArrowGeometry geometry(from, to, bentStyle(context.arrowStyle, context.arrowBendDirection),
                                     context.arrowBendDirection, std::nullopt, context.arrowType,
                                     context.arrowStartHead, context.arrowEndHead);
        // The box comes from the geometry, because a curve can leave the rectangle between its two
        // ends.
        return made(AnnotationType::Arrow{geometry}, geometry.bounds(), context);
    }
    case AnnotationToolType::line:
        return made(AnnotationType::Line{from, to}, span, context);
    case AnnotationToolType::highlighter:
        if (context.highlightShape) {
            if (adx < 2 || ady < 2)
                return std::nullopt;
            return made(AnnotationType::HighlightShapeFill{*context.highlightShape}, span, context);
        } else {
            if (path.size() < 2)
                return std::nullopt;
            const QList<QPointF> points = normalizedHighlighterPath(path, context.properties.strokeWidth);
            // The path has at least two points here and straightening keeps at least two, so there
            // is something to bound.
            return made(AnnotationType::Highlight{points}, *pathBounds(points), context);
        }
    case AnnotationToolType::blur:
        if (context.usesMosaicBrush) {
            if (path.size() < 2)
                return std::nullopt;
            return made(AnnotationType::BlurStroke{context.blurType, path},
                        *AnnotationProperties::mosaicStrokeBounds(path), context);
        }
        return made(AnnotationType::Blur{context.blurType}, span, context);
    case AnnotationToolType::spotlight:
        if (adx < 8 || ady < 8)
            return std::nullopt;
        return made(AnnotationType::Spotlight{}, span, context);
    case AnnotationToolType::counter: {
        // The badge is centred on the point where the gesture began; where it ended plays no part.
        const double d = AnnotationProperties::counterDiameter(context.properties.strokeWidth);
        return made(AnnotationType::Counter{context.counterValue},
                    QRectF(from.x() - d / 2, from.y() - d / 2, d, d), context);
    }
    case AnnotationToolType::watermark: {
        QString text = context.watermarkText.trimmed();
        if (text.isEmpty())
            text = defaultWatermarkText;
        return made(AnnotationType::Watermark{text}, watermarkBounds(span, from, context.canvasBounds),
                    context);
    }
    case AnnotationToolType::pencil:
        if (path.size() < 2)
            return std::nullopt;
        return made(AnnotationType::Path{path}, span, context);
    }
    return std::nullopt;
}

QList<AnnotationItem> createTextSnappedHighlights(const QList<AnnotateTextSnapSegment>& segments,
                                                  const CreationContext& context) {
    QList<AnnotationItem> items;
    for (const AnnotateTextSnapSegment& segment : segments) {
        const QRectF& r = segment.rect;
        CreationContext copy = context;
        // A highlight is painted three times as wide as its stroke width, so a bar 18 high needs
        // 6. Working on a copy gives each bar its own width and leaves the caller's context alone.
        copy.properties.strokeWidth = std::max(r.height() / 3, 0.5);
        const double inset = std::min(r.width() / 2, r.height() / 2);
        const double middle = r.top() + r.height() / 2;
        const QPointF from(r.left() + inset, middle);
        const QPointF to(r.right() - inset, middle);
        // Both points share a y, so the context must have no highlightShape: the shape branch
        // requires some height and would turn every segment away.
        if (auto item = createAnnotation(AnnotationToolType::highlighter, from, to, {from, to}, copy))
            items.append(std::move(*item));
    }
    return items;
}

} // namespace AnnotationFactory
