/*
 * Works out the geometry of a single annotation: how it moves, resizes, is outlined when selected
 * and is hit by a point, plus the order a list of them is drawn in. An item stores a rectangle as
 * well as a payload, and for strokes, lines and arrows the payload's points are what counts, so
 * edits must keep both in step. Moving and resizing return a changed copy and leave the original
 * alone. Resizing maps from resizeBounds to the new rectangle, and the selection rectangles are
 * built on that same box.
 */
#include "Services/Annotation/AnnotationItem.h"

#include "Platform/Geometry/CGRectMath.h"
#include "Services/Annotation/CanvasGeometry.h"
#include "Services/Annotation/TagLabelGeometry.h"
#include "Services/Annotation/TextBubbleGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

using Kind = AnnotationType::Kind;
using CanvasGeometry::grown;
using CanvasGeometry::normalizedBounds;
using CanvasGeometry::unionOf;

namespace {

// The size comes from the stroke width alone; a counter has no free width and height.
QRectF counterBounds(const QPointF& centre, const AnnotationProperties& properties) {
    const double d = AnnotationProperties::counterDiameter(properties.strokeWidth);
    return {centre.x() - d / 2, centre.y() - d / 2, d, d};
}

// Tests for exactly zero, unlike QRectF::isEmpty, which also calls a negative size empty.
bool isEmptyRect(const QRectF& r) {
    return r.width() == 0 || r.height() == 0;
}

// Pads the stroke's box, more vertically than sideways, then enforces a minimum size about the
// centre. With sw 1 both paddings are 6, so a box 2 high grows to 14 and is raised to 16. With sw
// 4 the paddings are 6 and 10.
QRectF highlighterSelectionBounds(const QList<QPointF>& points, double sw, const QRectF& fallback) {
    QRectF r = normalizedBounds(CanvasGeometry::bounds(points).value_or(fallback), 1);
    const double o = std::max(1.5 * sw, 1.0);
    const double gx = std::max(o, 6.0), gy = std::max(o + 4, 6.0);
    r.adjust(-gx, -gy, gx, gy);
    const double minHeight = std::max(3 * sw + 8, 16.0);
    if (r.height() < minHeight) {
        const double cy = r.center().y();
        r = QRectF(r.left(), cy - minHeight / 2, r.width(), minHeight);
    }
    const double minWidth = std::max(3 * sw, 16.0);
    if (r.width() < minWidth) {
        const double cx = r.center().x();
        r = QRectF(cx - minWidth / 2, r.top(), minWidth, r.height());
    }
    return r.normalized();
}

bool pointInEllipse(const QPointF& p, const QRectF& r) {
    const double a = r.width() / 2, b = r.height() / 2;
    // Avoids dividing by zero; a flat or unnormalised rectangle with negative size contains no
    // point.
    if (a <= 0 || b <= 0)
        return false;
    const double x = (p.x() - r.center().x()) / a, y = (p.y() - r.center().y()) / b;
    return x * x + y * y <= 1;
}

// Projects p onto the line and clamps to the ends, so beyond an end the distance is to that end
// point. From (0,0) to (10,0) with p at (13,4), t is 1.3, clamped to 1, and the distance is 5.
double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF d = b - a;
    const double l2 = CanvasGeometry::dot(d, d);
    // Both ends coincide: the division below would be by zero, so the segment is treated as a
    // point.
    if (l2 == 0)
        return CanvasGeometry::length(p - a);
    const double t = std::clamp(CanvasGeometry::dot(p - a, d) / l2, 0.0, 1.0);
    return CanvasGeometry::length(p - (a + d * t));
}

// Infinity for no points makes a "distance <= limit" test fail, so an empty stroke cannot be hit.
// A single point counts as a dot.
double distanceToPolyline(const QPointF& p, const QList<QPointF>& points) {
    if (points.isEmpty())
        return std::numeric_limits<double>::infinity();
    if (points.size() == 1)
        return CanvasGeometry::length(p - points.front());
    double best = std::numeric_limits<double>::infinity();
    for (qsizetype i = 1; i < points.size(); ++i)
        best = std::min(best, distanceToSegment(p, points[i - 1], points[i]));
    return best;
}

QList<QPointF> offsetAll(const QList<QPointF>& points, const QPointF& delta) {
    QList<QPointF> out;
    out.reserve(points.size());
    for (const QPointF& p : points)
        out.append(p + delta);
    return out;
}

QList<QPointF> remapAll(const QList<QPointF>& points, const QRectF& from, const QRectF& to) {
    QList<QPointF> out;
    out.reserve(points.size());
    for (const QPointF& p : points)
        out.append(CanvasGeometry::remap(p, from, to));
    return out;
}

bool inRect(const QRectF& r, const QPointF& p) {
    return CGRectMath::containsPoint(r, p);
}

} // namespace

std::optional<QPointF> AnnotationItem::tagAnchor() const {
    if (type.kind() == Kind::text && properties.textPresentation == TextPresentation::tag)
        return properties.calloutTailTarget;
    return std::nullopt;
}

// Keeps the id, so the result is the same annotation in a new place; duplicatedBy gives the copy a
// fresh one. Kinds without a branch below are placed by their bounds and need nothing more than
// the first shift, apart from the tail target, which moves along for callouts and tags.
AnnotationItem AnnotationItem::translatedBy(double dx, double dy) const {
    const QPointF delta(dx, dy);
    AnnotationItem moved = *this;
    moved.bounds.translate(delta);
    if (moved.properties.calloutTailTarget)
        *moved.properties.calloutTailTarget += delta;
    auto& payload = moved.type.payload();
    if (auto* p = std::get_if<AnnotationType::Path>(&payload))
        p->points = offsetAll(p->points, delta);
    else if (auto* h = std::get_if<AnnotationType::Highlight>(&payload))
        h->points = offsetAll(h->points, delta);
    else if (auto* s = std::get_if<AnnotationType::BlurStroke>(&payload))
        s->points = offsetAll(s->points, delta);
    else if (auto* l = std::get_if<AnnotationType::Line>(&payload)) {
        l->start += delta;
        l->end += delta;
    } else if (auto* a = std::get_if<AnnotationType::Arrow>(&payload)) {
        a->geometry = a->geometry.translatedBy(dx, dy);
        // Taken from the moved geometry, replacing the shifted bounds, so that the two agree.
        moved.bounds = a->geometry.bounds();
    }
    return moved;
}

AnnotationItem AnnotationItem::duplicatedBy(double dx, double dy) const {
    AnnotationItem copy = translatedBy(dx, dy);
    copy.id = QUuid::createUuid();
    return copy;
}

// Only answers the question: applyingResizeBounds does not check it and also handles freehand
// strokes and tags.
bool AnnotationItem::supportsResize() const {
    switch (type.kind()) {
    case Kind::path:
    case Kind::highlight:
    case Kind::blurStroke:
        return false;
    case Kind::text:
        return properties.textPresentation != TextPresentation::tag;
    default:
        return true;
    }
}

// The box that resizing maps from. Strokes, lines and arrows derive it from their points; the
// stored bounds serve as a fallback for a stroke whose points give no box.
QRectF AnnotationItem::resizeBounds() const {
    const auto& payload = type.payload();
    if (const auto* p = std::get_if<AnnotationType::Path>(&payload))
        return normalizedBounds(CanvasGeometry::bounds(p->points).value_or(bounds), 1);
    if (const auto* h = std::get_if<AnnotationType::Highlight>(&payload))
        return normalizedBounds(CanvasGeometry::bounds(h->points).value_or(bounds), 1);
    if (const auto* a = std::get_if<AnnotationType::Arrow>(&payload))
        return a->geometry.bounds();
    if (const auto* l = std::get_if<AnnotationType::Line>(&payload))
        return normalizedBounds(QRectF(l->start, l->end), 1);
    if (const auto* s = std::get_if<AnnotationType::BlurStroke>(&payload))
        return normalizedBounds(AnnotationProperties::mosaicStrokeBounds(s->points).value_or(bounds), 1);
    // A counter with zero width or height holds its centre in the top left corner of its bounds,
    // so the box is built around that point.
    if (type.kind() == Kind::counter && isEmptyRect(bounds))
        return normalizedBounds(counterBounds(bounds.topLeft(), properties), 1);
    return normalizedBounds(bounds, 1);
}

// Returns a copy fitted to the given rectangle. The old box is taken first, because the points,
// the tail and the tag anchor are placed relative to it.
AnnotationItem AnnotationItem::applyingResizeBounds(const QRectF& r) const {
    const QRectF old = resizeBounds();
    // A rectangle dragged past its opposite edge is turned upright, so the content is not
    // mirrored: x 10 with width -30 becomes x -20 with width 30.
    const QRectF fitted = r.normalized();
    AnnotationItem out = *this;
    const bool isText = type.kind() == Kind::text;

    if (isText && properties.textPresentation == TextPresentation::callout && properties.calloutTailTarget) {
        QPointF& p = *out.properties.calloutTailTarget;
        // A tail still in its default place is worked out again for the new box. One placed by
        // hand moves only if the size is unchanged, that is a plain move; in a real resize it
        // keeps pointing where it did.
        if (TextBubbleGeometry::isDefaultTail(p, old, properties.fontSize))
            p = TextBubbleGeometry::defaultTailTarget(fitted, properties.fontSize);
        else if (fitted.width() == old.width() && fitted.height() == old.height())
            p += QPointF(fitted.left() - old.left(), fitted.top() - old.top());
    }
    if (isText && properties.textPresentation == TextPresentation::tag && properties.calloutTailTarget) {
        QPointF& a = *out.properties.calloutTailTarget;
        // The anchor follows the edge on its own side. If a box from 100 to 200 is widened to 260,
        // an anchor at 90 stays and one at 220 moves to 280; vertically it follows the centre.
        const double dx =
            a.x() <= old.center().x() ? fitted.left() - old.left() : fitted.right() - old.right();
        a += QPointF(dx, fitted.center().y() - old.center().y());
    }
    // Provisional for arrows and counters, whose branches below replace it with bounds worked out
    // from their own geometry.
    out.bounds = fitted;

    auto& payload = out.type.payload();
    if (auto* p = std::get_if<AnnotationType::Path>(&payload))
        p->points = remapAll(p->points, old, fitted);
    else if (auto* h = std::get_if<AnnotationType::Highlight>(&payload))
        h->points = remapAll(h->points, old, fitted);
    else if (auto* s = std::get_if<AnnotationType::BlurStroke>(&payload))
        s->points = remapAll(s->points, old, fitted);
    else if (auto* l = std::get_if<AnnotationType::Line>(&payload)) {
        l->start = CanvasGeometry::remap(l->start, old, fitted);
        l->end = CanvasGeometry::remap(l->end, old, fitted);
    } else if (auto* a = std::get_if<AnnotationType::Arrow>(&payload)) {
        a->geometry = a->geometry.remapped(old, fitted);
        out.bounds = a->geometry.bounds();
    } else if (type.kind() == Kind::counter) {
        // A counter stays circular and its size snaps to the counter rule.
        const double v =
            AnnotationProperties::controlValueForCounterDiameter(std::max(fitted.width(), fitted.height()));
        // Must be stored before the next line, which reads the new stroke width to size the
        // circle.
        out.properties.strokeWidth = v;
        out.bounds = counterBounds(fitted.center(), out.properties);
    }
    return out;
}

// The outline box without the extra padding of selectionBounds, except for a highlight, whose
// padding is already included. A tag's box also takes in its dot.
QRectF AnnotationItem::selectionDecorationBounds() const {
    if (const auto* h = type.as<AnnotationType::Highlight>())
        return highlighterSelectionBounds(h->points, properties.strokeWidth, resizeBounds());
    if (const auto anchor = tagAnchor())
        return unionOf(resizeBounds(), TagLabelGeometry::dotRect(*anchor, properties.fontSize));
    return resizeBounds();
}

QRectF AnnotationItem::selectionBounds() const {
    // Returned as it is, since padding it again would make the outline too large.
    if (type.kind() == Kind::highlight)
        return selectionDecorationBounds();
    const double sw = properties.strokeWidth;
    // With a stroke width of 4 an arrow gets 16 and other kinds 6; with 20 they get 60 and 10.
    const double pad = type.kind() == Kind::arrow ? std::max(16.0, 3 * sw) : std::max(6.0, 0.5 * sw);
    QRectF r = grown(resizeBounds(), pad);
    if (const auto* a = type.as<AnnotationType::Arrow>()) {
        // A curve's control point can lie outside the curve's own box, so a padded square around
        // it is added.
        if (const auto c = a->geometry.resolvedControlPoint())
            r = unionOf(r, QRectF(c->x() - pad, c->y() - pad, 2 * pad, 2 * pad));
    }
    if (type.kind() == Kind::text && properties.textPresentation == TextPresentation::callout &&
        properties.calloutTailTarget) {
        const auto tail = CanvasGeometry::boundingBox(TextBubbleGeometry::tailPath(
            bounds.normalized(), *properties.calloutTailTarget, properties.fontSize));
        if (tail)
            r = unionOf(r, grown(*tail, pad));
    }
    if (const auto anchor = tagAnchor())
        r = unionOf(r, grown(TagLabelGeometry::dotRect(*anchor, properties.fontSize), pad));
    return r;
}

// False for items other than tags and for tags without an anchor. The distance is measured from
// the dot's centre, so the tolerance widens the dot evenly.
bool AnnotationItem::tagDotContains(const QPointF& p, double tolerance) const {
    const auto anchor = tagAnchor();
    if (!anchor)
        return false;
    return CanvasGeometry::length(p - *anchor) <=
           TagLabelGeometry::dotRadius(properties.fontSize) + tolerance;
}

// Hit test with tolerance t, which widens strokes, lines, arrows, counters and text tails, while
// plain shapes and the text box use their bounds as they are. The std::get calls need kind() to
// agree with the payload held, as a mismatch throws.
bool AnnotationItem::containsPoint(const QPointF& p, double t) const {
    const double sw = properties.strokeWidth;
    const auto& payload = type.payload();
    switch (type.kind()) {
    case Kind::path:
        return distanceToPolyline(p, std::get<AnnotationType::Path>(payload).points) <= sw / 2 + t;
    case Kind::highlight:
        // Three times the reach of a path, tolerance included: with width 4 and t 2 a path reaches
        // 4 and a highlight 12.
        return distanceToPolyline(p, std::get<AnnotationType::Highlight>(payload).points) <= 3 * (sw / 2 + t);
    case Kind::arrow:
        // The curve is tested as a polyline of sampled points. For a stroke width of 4 the reach
        // is 11.2 * 1.2 / 2 = 6.72, plus t.
        return distanceToPolyline(p, std::get<AnnotationType::Arrow>(payload).geometry.sampledPoints(16)) <=
               (2 * sw + 3.2) * 1.2 / 2 + t;
    case Kind::line: {
        const auto& l = std::get<AnnotationType::Line>(payload);
        return distanceToSegment(p, l.start, l.end) <= sw / 2 + t;
    }
    case Kind::text: {
        if (inRect(bounds, p))
            return true;
        const double fs = properties.fontSize;
        const auto& target = properties.calloutTailTarget;
        if (properties.textPresentation == TextPresentation::callout && target) {
            const auto tail =
                CanvasGeometry::boundingBox(TextBubbleGeometry::tailPath(bounds.normalized(), *target, fs));
            // Tests one rectangle around both the box and the padded tail, so points in the gaps
            // between them also count as hits.
            return tail && inRect(unionOf(bounds, grown(*tail, sw / 2 + t)), p);
        }
        if (properties.textPresentation == TextPresentation::tag) {
            if (tagDotContains(p, t))
                return true;
            if (!target)
                return false;
            const auto tail =
                CanvasGeometry::boundingBox(TextBubbleGeometry::tailPath(bounds.normalized(), *target, fs));
            // Only the tail's own padded box is tested here; the text box and the dot were tried
            // above.
            return tail && inRect(grown(*tail, t), p);
        }
        return false;
    }
    case Kind::highlightShape:
        if (std::get<AnnotationType::HighlightShapeFill>(payload).shape == HighlightShape::ellipse)
            return pointInEllipse(p, bounds);
        return inRect(bounds, p);
    case Kind::blurStroke:
        return distanceToPolyline(p, std::get<AnnotationType::BlurStroke>(payload).points) <=
               AnnotationProperties::mosaicBrushWidth / 2 + t;
    case Kind::counter: {
        // Same rule as in resizeBounds for a counter whose bounds hold just its centre.
        const QRectF r = isEmptyRect(bounds) ? counterBounds(bounds.topLeft(), properties) : bounds;
        return pointInEllipse(p, grown(r, t));
    }
    case Kind::oval:
        return pointInEllipse(p, bounds);
    case Kind::blur:
    case Kind::watermark:
    case Kind::embeddedImage:
    case Kind::rectangle:
    case Kind::filledRectangle:
    case Kind::spotlight:
        // The whole inside counts, for an outlined rectangle as well as a filled one.
        return inRect(bounds, p);
    }
    return false;
}

// Sorts into three groups and keeps the given order within them, so that drawing from first to
// last puts blurs over embedded images and the remaining kinds over both. Text, blur, image, arrow
// becomes image, blur, text, arrow.
QList<AnnotationItem> renderOrdered(const QList<AnnotationItem>& items) {
    QList<AnnotationItem> images, blurs, rest;
    for (const AnnotationItem& item : items) {
        switch (item.type.kind()) {
        case Kind::embeddedImage:
            images.append(item);
            break;
        case Kind::blur:
        case Kind::blurStroke:
            blurs.append(item);
            break;
        default:
            rest.append(item);
            break;
        }
    }
    return images + blurs + rest;
}
