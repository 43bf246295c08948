/*
 * Builds the outline of a text bubble and the tail that points from it to a target. tailGeometry()
 * resolves the target, picks a side, finds the attachment point there and spreads the tail's base
 * around it; appendTail() turns the result into two curves. bubblePath() splices these into the
 * box outline and tailPath() closes them into a shape of their own. Both depend on tangent()
 * matching the direction in which bubblePath() walks each side, and boxes are normalized first, so
 * negative sizes are accepted.
 */
#include "Services/Annotation/TextBubbleGeometry.h"

#include "Platform/Geometry/CGRectMath.h"
#include "Services/Annotation/CanvasGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using CanvasGeometry::length;

namespace TextBubbleGeometry {

// These directions follow bubblePath(): towards larger x on maxY, then smaller y on maxX, smaller
// x on minY and larger y on minX. Changing one without the other would make the outline cross
// itself at the tail.
QPointF tangent(TailSide side) {
    switch (side) {
    case TailSide::minX:
        return {0, 1};
    case TailSide::maxX:
        return {0, -1};
    case TailSide::minY:
        return {-1, 0};
    case TailSide::maxY:
        return {1, 0};
    }
    return {};
}

QSizeF contentInsets(TextPresentation presentation, double fontSize) {
    if (presentation == TextPresentation::plain)
        return {4, 4};
    // Scales with the font between fixed limits: size 20 gives 11 by 6.4, while size 10 is raised
    // to 9 by 5.
    return {std::clamp(0.55 * fontSize, 9.0, 18.0), std::clamp(0.32 * fontSize, 5.0, 10.0)};
}

double cornerRadius(const QRectF& box, double fontSize) {
    const QRectF b = box.normalized();
    // The share of the shorter side wins over the minimum of 4, so a small box gets a smaller
    // radius: a shorter side of 20 gives 2.4.
    return std::min(std::max(0.16 * fontSize, 4.0), 0.12 * std::min(b.width(), b.height()));
}

QPointF defaultTailTarget(const QRectF& box, double) {
    const QRectF b = box.normalized();
    return {b.left() + 0.795 * b.width(), b.top() - 0.35 * b.height()};
}

QPointF resolvedTailTarget(const QRectF& box, const QPointF& requested, double fontSize) {
    if (std::isfinite(requested.x()) && std::isfinite(requested.y()))
        return requested;
    return defaultTailTarget(box, fontSize);
}

bool isDefaultTail(const QPointF& target, const QRectF& box, double fontSize) {
    return length(target - defaultTailTarget(box, fontSize)) < 1;
}

TailSide attachmentSide(const QPointF& target, const QRectF& box) {
    const QRectF b = box.normalized();
    // Offsets are measured in half-sizes of the box, so its diagonals divide the sides. For a 200
    // by 40 box centred on the origin, target (90, 30) gives 0.9 and 1.5 and so maxY, although x
    // is further out. The floor of 1 avoids dividing by zero, and a tie goes to minY or maxY.
    const double nx = (target.x() - b.center().x()) / std::max(b.width() / 2, 1.0);
    const double ny = (target.y() - b.center().y()) / std::max(b.height() / 2, 1.0);
    if (std::abs(ny) < std::abs(nx))
        return nx < 0 ? TailSide::minX : TailSide::maxX;
    return ny < 0 ? TailSide::minY : TailSide::maxY;
}

QPointF attachmentPoint(const QPointF& target, TailSide side, const QRectF& box, double baseHalfWidth) {
    const QRectF b = box.normalized();
    const double shorter = std::min(b.width(), b.height());
    const double corner = std::min(0.12 * shorter, std::max(0.32 * baseHalfWidth, 4.0));
    // Keeps the tail's base away from the corners: half its width plus 2, unless the box is too
    // small for that.
    const double margin = std::min(0.42 * shorter, std::max(baseHalfWidth + 2, corner));
    // The margin is at most 0.42 of the shorter side, so the clamp bounds never cross.
    const auto clampInto = [](double v, double lo, double hi) { return std::clamp(v, lo, hi); };
    switch (side) {
    case TailSide::minX:
        return {b.left(), clampInto(target.y(), b.top() + margin, b.bottom() - margin)};
    case TailSide::maxX:
        return {b.right(), clampInto(target.y(), b.top() + margin, b.bottom() - margin)};
    case TailSide::minY:
        return {clampInto(target.x(), b.left() + margin, b.right() - margin), b.top()};
    case TailSide::maxY:
        return {clampInto(target.x(), b.left() + margin, b.right() - margin), b.bottom()};
    }
    return {};
}

std::optional<TailGeometry> tailGeometry(const QRectF& box, const QPointF& requestedTarget, double fontSize) {
    const QRectF b = box.normalized();
    // Written as a negation so that NaN sizes are rejected as well.
    if (!(b.width() > 0 && b.height() > 0))
        return std::nullopt;
    const QPointF tip = resolvedTailTarget(b, requestedTarget, fontSize);
    if (CGRectMath::containsPoint(b, tip))
        return std::nullopt;
    const TailSide side = attachmentSide(tip, b);
    const double shorter = std::min(b.width(), b.height());
    // For a 100 by 40 box at the origin, font size 16 and the default target (79.5, -14), the
    // half-width is min(8, 7.04) = 7.04 and the side minY. The tail attaches at (79.5, 0), and its
    // base runs from x 86.54 to 72.46, since the tangent there points to smaller x.
    double hw = std::max(std::min(0.2 * shorter, 0.44 * fontSize), 5.0);
    const QPointF a = attachmentPoint(tip, side, b, hw);
    const QPointF t = tangent(side);
    const double d = length(tip - a);
    if (d <= 1)
        return std::nullopt;
    // A long tail gets a base a tenth wider. The attachment point is already fixed, so both ends
    // move outwards equally around it.
    if (d > std::max(1.25 * fontSize, 0.55 * shorter))
        hw *= 1.1;
    return TailGeometry{side, tip, a - t * hw, a + t * hw, t, hw};
}

void appendTail(const TailGeometry& tail, QPainterPath& path) {
    const double e = length(tail.tip - tail.baseStart);
    // A side of almost no length gets a zero direction instead of a division by zero.
    const QPointF u1 = e <= 0.0001 ? QPointF() : (tail.tip - tail.baseStart) / e;
    const double g = length(tail.baseEnd - tail.tip);
    const QPointF u2 = g <= 0.0001 ? QPointF() : (tail.baseEnd - tail.tip) / g;
    const double hw = tail.baseHalfWidth;
    // b is how far the curves follow the outline's tangent at the base, which makes the tail flow
    // out of the edge; k is how far their control points sit back from the tip. Both come from the
    // first side's length e and serve both curves.
    const double b = std::min(0.3 * e, 0.9 * hw);
    const double k = std::min(0.24 * e, std::max(0.7 * hw, 2.0));
    path.cubicTo(tail.baseStart + tail.tangent * b, tail.tip - u1 * k, tail.tip);
    path.cubicTo(tail.tip + u2 * k, tail.baseEnd - tail.tangent * b, tail.baseEnd);
}

QPainterPath tailPath(const QRectF& box, const QPointF& target, double fontSize) {
    QPainterPath path;
    const auto tail = tailGeometry(box.normalized(), target, fontSize);
    if (!tail)
        return path;
    path.moveTo(tail->baseStart);
    appendTail(*tail, path);
    path.closeSubpath();
    return path;
}

QPainterPath bubblePath(const QRectF& box, double radius, const std::optional<QPointF>& tailTarget,
                        double fontSize) {
    const QRectF b = box.normalized();
    QPainterPath path;
    if (b.width() <= 0 || b.height() <= 0)
        return path;
    // A radius beyond half the shorter side would make the corner arcs overlap: 30 on a 100 by 40
    // box becomes 20. A negative radius becomes 0.
    const double rho = std::min(0.5 * std::min(b.width(), b.height()), std::max(radius, 0.0));
    const auto tail = tailTarget ? tailGeometry(b, *tailTarget, fontSize) : std::nullopt;
    if (!tail) {
        path.addRoundedRect(b, rho, rho);
        return path;
    }
    const double minX = b.left(), maxX = b.right(), minY = b.top(), maxY = b.bottom();
    // Called once per side but acts only on the tail's own. It leaves the path at baseEnd, from
    // where the next lineTo finishes the side.
    const auto insert = [&](TailSide side) {
        if (tail->side != side)
            return;
        path.lineTo(tail->baseStart);
        appendTail(*tail, path);
    };
    constexpr double pi = std::numbers::pi;
    // Each side runs from the end of one corner arc to the start of the next, so the tail must be
    // inserted before the lineTo that completes its side.
    path.moveTo(minX + rho, maxY);
    insert(TailSide::maxY);
    path.lineTo(maxX - rho, maxY);
    CanvasGeometry::appendArc(path, {maxX - rho, maxY - rho}, rho, pi / 2, 0, true);
    insert(TailSide::maxX);
    path.lineTo(maxX, minY + rho);
    CanvasGeometry::appendArc(path, {maxX - rho, minY + rho}, rho, 0, -pi / 2, true);
    insert(TailSide::minY);
    path.lineTo(minX + rho, minY);
    CanvasGeometry::appendArc(path, {minX + rho, minY + rho}, rho, -pi / 2, -pi, true);
    insert(TailSide::minX);
    path.lineTo(minX, maxY - rho);
    CanvasGeometry::appendArc(path, {minX + rho, maxY - rho}, rho, pi, pi / 2, true);
    path.closeSubpath();
    return path;
}

} // namespace TextBubbleGeometry
