/*
 * Models an arrow as a straight segment or a quadratic curve with one control point, and derives
 * its samples, bounds, end angles and drawable paths. The object is treated as a value: the
 * with..., translatedBy and remapped methods return a new arrow, and their changes pass through
 * rebuilt() and the constructor. That constructor keeps the central rule that a straight arrow has
 * no control point and a curved one has one. Readers go through resolvedControlPoint(), where an
 * empty result means straight.
 */
#include "Services/Annotation/ArrowGeometry.h"

#include "Services/Annotation/CanvasGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using CanvasGeometry::dot;
using CanvasGeometry::length;

namespace {

// Straight falls under primary as well, so a bend direction alone does not tell whether an arrow
// is curved.
ArrowBendDirection bendOf(ArrowStyle style) {
    return style == ArrowStyle::curvedRight ? ArrowBendDirection::alternate : ArrowBendDirection::primary;
}

// Bézier point at t, with weights that add up to 1. With a = (0,0), c = (50,40), b = (100,0) and t
// = 0.5 it gives (50,20): the curve reaches only half the control point's height.
QPointF quadratic(QPointF a, QPointF c, QPointF b, double t) {
    const double u = 1 - t;
    return a * (u * u) + c * (2 * t * u) + b * (t * t);
}

// A quarter turn that keeps the length: (1,0) becomes (0,1).
QPointF normalLeft(QPointF v) {
    return {-v.y(), v.x()};
}

} // namespace

// The bend argument is unnamed because the style alone decides the side. A control point passed
// with the straight style is dropped, and a curved style without one gets the default.
ArrowGeometry::ArrowGeometry(QPointF start, QPointF end, ArrowStyle style, ArrowBendDirection,
                             std::optional<QPointF> controlPoint, ArrowType arrowType,
                             ArrowEndpointStyle startHead, ArrowEndpointStyle endHead)
    : m_start(start), m_end(end), m_style(style), m_arrowType(arrowType), m_startHead(startHead),
      m_endHead(endHead) {
    if (style == ArrowStyle::straight)
        m_controlPoint = std::nullopt;
    else
        m_controlPoint = controlPoint ? *controlPoint : defaultCurveControlPoint(start, end, bendOf(style));
}

ArrowBendDirection ArrowGeometry::bendDirection() const {
    return bendOf(m_style);
}

std::optional<QPointF> ArrowGeometry::resolvedControlPoint() const {
    if (m_style == ArrowStyle::straight)
        return std::nullopt;
    return m_controlPoint ? *m_controlPoint : defaultCurveControlPoint(m_start, m_end, bendDirection());
}

QPointF ArrowGeometry::defaultCurveControlPoint(QPointF start, QPointF end,
                                                ArrowBendDirection bendDirection) {
    const QPointF d = end - start;
    // The floor of 1 prevents a division by zero when both ends coincide; the result is then the
    // shared point itself.
    const double l = std::max(length(d), 1.0);
    // The bow grows with the chord but stays between 18 and 72. From (0,0) to (200,0) the offset
    // is 44, giving a control point of (100,44), or (100,-44) for the alternate bend.
    double offset = std::clamp(0.22 * l, 18.0, 72.0);
    if (bendDirection == ArrowBendDirection::alternate)
        offset = -offset;
    const QPointF m = (start + end) / 2;
    return {m.x() - d.y() / l * offset, m.y() + d.x() / l * offset};
}

QList<QPointF> ArrowGeometry::sampledPoints(int curveSegments) const {
    QList<QPointF> raw;
    const auto c = resolvedControlPoint();
    if (!c) {
        raw = {m_start, m_end};
    } else {
        // A negative count is treated as 0, and the n == 0 test below then yields just the start
        // point instead of dividing 0 by 0. A straight arrow ignores the count.
        const int n = std::max(curveSegments, 0);
        raw.reserve(n + 1);
        for (int i = 0; i <= n; ++i)
            raw.append(n == 0 ? m_start : quadratic(m_start, *c, m_end, double(i) / n));
    }
    QList<QPointF> out;
    out.reserve(raw.size());
    // Drops neighbours that coincide, so an arrow collapsed to a point leaves a single sample.
    // isRenderable() relies on this when it asks for at least two.
    for (const QPointF& p : raw)
        if (out.isEmpty() || !CanvasGeometry::same(out.back(), p))
            out.append(p);
    return out;
}

bool ArrowGeometry::isRenderable() const {
    return sampledPoints(16).size() >= 2;
}

// Boxes samples of the curve, not the control point, which can lie well outside it. Stroke width
// and heads are not added.
QRectF ArrowGeometry::bounds() const {
    const auto box = CanvasGeometry::bounds(sampledPoints(16));
    return CanvasGeometry::normalizedBounds(box.value_or(QRectF(m_start, QSizeF(0, 0))), 1);
}

// A quadratic curve leaves its control point's direction at the end, so the angle runs from
// control point to end. If those two coincide that direction vanishes and the start is used. With
// control (100,44) and end (200,0) the angle is about -0.41 radians.
double ArrowGeometry::tangentAngleAtEnd() const {
    const auto c = resolvedControlPoint();
    const QPointF from = c && !CanvasGeometry::same(*c, m_end) ? *c : m_start;
    return std::atan2(m_end.y() - from.y(), m_end.x() - from.x());
}

// Points outward, away from the body, so a start head can be drawn like an end head: a straight
// arrow from (0,0) to (200,0) gives pi.
double ArrowGeometry::tangentAngleAtStart() const {
    const auto c = resolvedControlPoint();
    const QPointF from = c && !CanvasGeometry::same(*c, m_start) ? *c : m_end;
    return std::atan2(m_start.y() - from.y(), m_start.x() - from.x());
}

QPainterPath ArrowGeometry::path() const {
    QPainterPath p;
    p.moveTo(m_start);
    if (const auto c = resolvedControlPoint())
        p.quadTo(*c, m_end);
    else
        p.lineTo(m_end);
    return p;
}

QPainterPath ArrowGeometry::taperedArrowPath(double strokeWidth) const {
    const QPointF chord = m_end - m_start;
    const double l = length(chord);
    // Such a short chord gives an empty path, even if the curve itself bows far out, so callers
    // must cope with an empty result.
    if (l <= 1)
        return {};

    // Sizes follow chord length and stroke width. With a chord of 180 and a stroke of 4 the scale
    // is 1, the shaft 9.6 wide, the tail 4.8, and the head 19.2 wide and 17.8 long.
    const double s = std::clamp(l / 180, 0.75, 1.08);
    const double w = std::max(strokeWidth, 1.0);
    const double shaftWidth = (1.75 * w + 2.6) * s;
    const double tailWidth = shaftWidth * 0.5;
    const double headWidth = std::max(2 * shaftWidth, shaftWidth + 5.5 * s);
    // The cap at 32% of the chord leaves room for a shaft on short arrows: a chord of 20 allows a
    // head of 6.4 at most.
    const double headLength = std::min(0.32 * l, std::max((2.2 * w + 9) * s, 1.1 * shaftWidth));
    const double headInset = headLength * 0.1;

    constexpr int count = 49;
    const auto c = resolvedControlPoint();
    QPointF p[count], t[count];
    for (int k = 0; k < count; ++k) {
        const double u = double(k) / (count - 1);
        QPointF derivative;
        if (c) {
            p[k] = quadratic(m_start, *c, m_end, u);
            derivative = (*c - m_start) * (2 * (1 - u)) + (m_end - *c) * (2 * u);
        } else {
            p[k] = m_start + chord * u;
            derivative = chord;
        }
        const double dl = length(derivative);
        // The derivative vanishes at an end that coincides with the control point. Reusing the
        // previous tangent, or the chord at the first sample, keeps every t[k] a unit vector for
        // the normals below.
        if (dl > 0.0001)
            t[k] = derivative / dl;
        else
            t[k] = k > 0 ? t[k - 1] : chord / l;
    }

    int j = 1;
    double walked = 0;
    // Walks back from the tip along the samples until the head length is covered; j is where the
    // shaft ends. For the 180 chord, samples are 3.75 apart, so five steps reach 18.75 and j is
    // 43. It stays at least 1 because the taper divides by j.
    for (int k = count - 2; k >= 0; --k) {
        walked += length(p[k + 1] - p[k]);
        if (walked >= headLength) {
            j = std::max(k, 1);
            break;
        }
    }

    // The barbs sit slightly behind the shaft's end, so the rear edges of the head sweep back.
    const QPointF base = p[j] - t[j] * headInset;
    const QPointF n = normalLeft(t[j]);
    const QPointF a = base + n * (headWidth / 2);
    const QPointF b = base - n * (headWidth / 2);

    QList<QPointF> left, right;
    for (int k = 0; k <= j; ++k) {
        const double u = double(k) / j;
        // Smoothstep taper from tail to shaft width, flat at both ends. With widths 4.8 and 9.6
        // the half width is 2.4 at the tail, 3.6 midway and 4.8 at the head.
        const double h = (tailWidth + (shaftWidth - tailWidth) * u * u * (3 - 2 * u)) / 2;
        const QPointF nk = normalLeft(t[k]);
        left.append(p[k] + nk * h);
        right.append(p[k] - nk * h);
    }

    // One closed outline in a fixed order: tip, left barb, left side back to the tail, round cap,
    // right side forward, right barb. The left side is walked in reverse to keep the edge from
    // crossing itself.
    QPainterPath outline;
    outline.moveTo(m_end);
    outline.lineTo(a);
    for (int k = j; k >= 0; --k)
        outline.lineTo(left[k]);
    // This is the angle of the left normal at the tail, so the arc begins at left[0]; half a turn
    // later it ends at right[0], with a radius equal to the taper's first half width.
    const double startAngle = std::atan2(t[0].x(), -t[0].y());
    CanvasGeometry::appendArc(outline, m_start, tailWidth / 2, startAngle, startAngle + std::numbers::pi,
                              false);
    for (int k = 0; k <= j; ++k)
        outline.lineTo(right[k]);
    outline.lineTo(b);
    outline.closeSubpath();
    return outline;
}

// Carries over type and heads from this object, so methods that change one of those set it on a
// copy first and call rebuilt() on the copy.
ArrowGeometry ArrowGeometry::rebuilt(QPointF start, QPointF end, ArrowStyle style,
                                     std::optional<QPointF> controlPoint) const {
    return ArrowGeometry(start, end, style, bendOf(style), controlPoint, m_arrowType, m_startHead, m_endHead);
}

ArrowGeometry ArrowGeometry::withEndpoints(QPointF start, QPointF end) const {
    if (m_style == ArrowStyle::straight)
        return rebuilt(start, end, m_style, std::nullopt);
    const QPointF c =
        controlPointPreservingRelativeShape(*resolvedControlPoint(), m_start, m_end, start, end);
    return rebuilt(start, end, m_style, c);
}

// Dragging the control point across the chord switches the curved style, keeping style and visible
// bend in agreement.
ArrowGeometry ArrowGeometry::withControlPoint(QPointF p) const {
    if (m_style == ArrowStyle::straight)
        return *this;
    const QPointF d = m_end - m_start;
    const double l = length(d);
    ArrowStyle style = m_style;
    if (l > 0.0001) {
        const QPointF m = (m_start + m_end) / 2;
        // Signed distance from the chord. For (0,0) to (200,0) a point at (100,-30) gives -30 and
        // so curvedRight. Within 0.0001 of the line the current style stays, as it does when the
        // ends coincide.
        const double side = (d.x() * (p.y() - m.y()) - (p.x() - m.x()) * d.y()) / l;
        if (side > 0.0001)
            style = ArrowStyle::curvedLeft;
        else if (side < -0.0001)
            style = ArrowStyle::curvedRight;
    }
    return rebuilt(m_start, m_end, style, p);
}

// A straight arrow has no bend to keep and gets the default one; changing between the curved
// styles mirrors the existing bend, so a hand-adjusted shape survives.
ArrowGeometry ArrowGeometry::withStyle(ArrowStyle style) const {
    if (style == m_style)
        return *this;
    if (style == ArrowStyle::straight)
        return rebuilt(m_start, m_end, style, std::nullopt);
    if (m_style == ArrowStyle::straight)
        return rebuilt(m_start, m_end, style, defaultCurveControlPoint(m_start, m_end, bendOf(style)));
    return rebuilt(m_start, m_end, style, mirroredControlPoint(*resolvedControlPoint(), m_start, m_end));
}

// Swaps a curved arrow to the opposite style and mirrors its control point along with it, so a
// second call restores the first shape.
ArrowGeometry ArrowGeometry::withBendDirection(ArrowBendDirection) const {
    if (m_style == ArrowStyle::straight)
        return *this;
    const ArrowStyle other =
        m_style == ArrowStyle::curvedLeft ? ArrowStyle::curvedRight : ArrowStyle::curvedLeft;
    const auto c = resolvedControlPoint();
    return rebuilt(m_start, m_end, other,
                   c ? mirroredControlPoint(*c, m_start, m_end)
                     : defaultCurveControlPoint(m_start, m_end, bendOf(other)));
}

ArrowGeometry ArrowGeometry::withArrowType(ArrowType type) const {
    ArrowGeometry copy = *this;
    copy.m_arrowType = type;
    return copy.rebuilt(m_start, m_end, m_style, m_controlPoint);
}

ArrowGeometry ArrowGeometry::withStartHead(ArrowEndpointStyle head) const {
    ArrowGeometry copy = *this;
    copy.m_startHead = head;
    return copy.rebuilt(m_start, m_end, m_style, m_controlPoint);
}

ArrowGeometry ArrowGeometry::withEndHead(ArrowEndpointStyle head) const {
    ArrowGeometry copy = *this;
    copy.m_endHead = head;
    return copy.rebuilt(m_start, m_end, m_style, m_controlPoint);
}

// The control point moves by the same offset; leaving it out would make the constructor replace an
// adjusted bend with the default.
ArrowGeometry ArrowGeometry::translatedBy(double dx, double dy) const {
    const QPointF delta(dx, dy);
    const auto c = resolvedControlPoint();
    return rebuilt(m_start + delta, m_end + delta, m_style, c ? std::optional(*c + delta) : std::nullopt);
}

ArrowGeometry ArrowGeometry::remapped(const QRectF& from, const QRectF& to) const {
    const auto c = resolvedControlPoint();
    return rebuilt(remap(m_start, from, to), remap(m_end, from, to), m_style,
                   c ? std::optional(remap(*c, from, to)) : std::nullopt);
}

// Reflects c across the line through both ends by doubling its foot on that line. For (0,0) to
// (200,0), c = (60,44) has t = 0.3 and foot (60,0), giving (60,-44). Nearly coincident ends define
// no line, so c is returned as it is.
QPointF ArrowGeometry::mirroredControlPoint(QPointF c, QPointF start, QPointF end) {
    const QPointF d = end - start;
    const double d2 = dot(d, d);
    if (d2 <= 0.0001)
        return c;
    const double t = dot(c - start, d) / d2;
    const QPointF foot = start + d * t;
    return foot * 2 - c;
}

// Expresses c as distances along and across the old chord, scales both by the length ratio and
// applies them to the new chord. Moving (0,0)-(200,0) to (0,0)-(0,100) turns (100,44) into 50
// along and 22 across, which is (-22,50). If either chord is almost zero, c stays where it was.
QPointF ArrowGeometry::controlPointPreservingRelativeShape(QPointF c, QPointF oldStart, QPointF oldEnd,
                                                           QPointF newStart, QPointF newEnd) {
    const double l0 = length(oldEnd - oldStart);
    const double l1 = length(newEnd - newStart);
    if (l0 <= 0.0001 || l1 <= 0.0001)
        return c;
    const QPointF u = (oldEnd - oldStart) / l0;
    const QPointF n = (newEnd - newStart) / l1;
    const double along = dot(c - oldStart, u) / l0 * l1;
    const double across = (u.x() * (c.y() - oldStart.y()) - u.y() * (c.x() - oldStart.x())) / l0 * l1;
    return newStart + n * along + normalLeft(n) * across;
}

QPointF ArrowGeometry::remap(QPointF point, const QRectF& from, const QRectF& to) {
    return CanvasGeometry::remap(point, from, to);
}

// Stored control points take part, so two curved arrows with equal ends and style still differ
// when one bend was adjusted.
bool ArrowGeometry::operator==(const ArrowGeometry& other) const {
    return CanvasGeometry::same(m_start, other.m_start) && CanvasGeometry::same(m_end, other.m_end) &&
           m_style == other.m_style && CanvasGeometry::same(m_controlPoint, other.m_controlPoint) &&
           m_arrowType == other.m_arrowType && m_startHead == other.m_startHead &&
           m_endHead == other.m_endHead;
}
