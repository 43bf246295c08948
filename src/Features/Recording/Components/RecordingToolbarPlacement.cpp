/*
 * Computes positions for the recording chrome from plain rectangles, with no window or monitor
 * access of its own. Because y points up, top() is a rectangle's lower edge and bottom() its upper
 * one throughout. The selection-based functions share clampX and clampY, which keep a 10-point
 * inset, while clampedOrigin allows the chrome to touch the frame's edge. The text functions at
 * the end convert a position to a string and back.
 */
#include "RecordingToolbarPlacement.h"

#include "Platform/Geometry/CGRectMath.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <algorithm>

namespace RecordingToolbarPlacement {

namespace {

// The left edge is applied last and so wins when the width does not fit: 400 points on a screen
// from 0 to 300 give -110, then 10.
double clampX(double x, double width, const QRectF& s) {
    x = std::min(x, s.right() - width - screenEdgeInset);
    return std::max(x, s.left() + screenEdgeInset);
}

double clampY(double y, double height, const QRectF& s) {
    y = std::min(y, s.bottom() - height - screenEdgeInset);
    return std::max(y, s.top() + screenEdgeInset);
}

} // namespace

QPointF frameOrigin(const QSizeF& size, const QRectF& a, const QRectF& s) {
    const double x = clampX(a.center().x() - size.width() / 2, size.width(), s);
    double y = a.top() - size.height() - outsideSelectionGap;
    // On a screen starting at 0 with a toolbar 50 high, a selection whose lower edge is at 100
    // gives 40, which fits; one at 60 gives 0, so the toolbar moves inside, to 84.
    if (y < s.top() + screenEdgeInset)
        y = a.top() + insideSelectionBottomInset;
    return {x, clampY(y, size.height(), s)};
}

QPointF recordPanelOrigin(const QSizeF& size, const QRectF& a, const QRectF& s) {
    if (a.width() >= size.width() + 2 * insidePanelMargin &&
        a.height() >= size.height() + 2 * insidePanelMargin)
        return {clampX(a.center().x() - size.width() / 2, size.width(), s),
                clampY(a.center().y() - size.height() / 2, size.height(), s)};
    return frameOrigin(size, a, s);
}

// Vertical candidates are rejected rather than clamped, since clamping could push the bar into the
// recorded rectangle. On a screen from 0 to 900, a bar 50 high and a selection from 40 to 700 give
// -20 below, which fails, then 710 above, which fits.
std::optional<QPointF> recordingBarOrigin(const QSizeF& size, const QRectF& a,
                                          const std::vector<QRectF>& frames, const QRectF& s) {
    const auto clear = [&](const QPointF& origin) {
        return !CGRectMath::intersects(QRectF(origin, size), a);
    };
    const double x = clampX(a.center().x() - size.width() / 2, size.width(), s);
    const double below = a.top() - size.height() - outsideSelectionGap;
    if (below >= s.top() + screenEdgeInset && below + size.height() <= s.bottom() - screenEdgeInset &&
        clear({x, below}))
        return QPointF(x, below);
    const double above = a.bottom() + outsideSelectionGap;
    if (above + size.height() <= s.bottom() - screenEdgeInset && above >= s.top() + screenEdgeInset &&
        clear({x, above}))
        return QPointF(x, above);
    for (const QRectF& other : frames) {
        // The rectangle's own monitor is recognised by an equal frame, so `s` should be the same
        // visible frame that `frames` lists.
        if (other == s || other.width() < size.width() + 2 * screenEdgeInset ||
            other.height() < size.height() + 2 * screenEdgeInset)
            continue;
        // Centred near the bottom of the other monitor, as below a selection there.
        const QPointF origin(clampX(other.center().x() - size.width() / 2, size.width(), other),
                             other.top() + screenEdgeInset * 4);
        if (clear(origin))
            return origin;
    }
    return std::nullopt;
}

QPointF barOriginWithoutRoom(const QSizeF& size, const QRectF& s) {
    // Near the top: the keystroke badges sit at the bottom by default.
    return {clampX(s.center().x() - size.width() / 2, size.width(), s),
            s.bottom() - size.height() - screenEdgeInset * 4};
}

QPointF clampedOrigin(const QPointF& o, const QSizeF& size, const QRectF& f) {
    if (CGRectMath::isNull(f))
        return o;
    // The upper limit never falls under the left edge, which is how an oversized rectangle ends at
    // the minimum corner. In a frame from 0 to 1000, x 950 with width 200 becomes 800; with width
    // 1200 it becomes 0.
    const double x = std::min(std::max(f.left(), f.right() - size.width()), std::max(o.x(), f.left()));
    const double y = std::min(std::max(f.top(), f.bottom() - size.height()), std::max(o.y(), f.top()));
    return {x, y};
}

QPointF clampOriginToVisibleScreens(const QPointF& origin, const QSizeF& size,
                                    const std::vector<QRectF>& frames) {
    if (frames.empty())
        return origin;
    for (const QRectF& f : frames)
        if (CGRectMath::containsPoint(f, origin))
            return clampedOrigin(origin, size, f);
    const QRectF r(origin, size);
    const QRectF* best = &frames.front();
    // Starting below zero with a strict comparison keeps the earlier frame on a tie, and the first
    // one when nothing overlaps.
    double bestArea = -1;
    for (const QRectF& f : frames) {
        const double area = CGRectMath::area(CGRectMath::intersection(f, r));
        if (area > bestArea) {
            bestArea = area;
            best = &f;
        }
    }
    return clampedOrigin(origin, size, *best);
}

QString pointText(const QPointF& p) {
    // The C locale keeps the decimal mark a point in every language, so the comma can only be the
    // separator.
    const QLocale c = QLocale::c();
    const auto number = [&](double v) {
        return v == std::floor(v) ? c.toString(qint64(v)) : c.toString(v, 'g', 15);
    };
    return QStringLiteral("{%1, %2}").arg(number(p.x()), number(p.y()));
}

std::optional<QPointF> pointFromText(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool okX = false, okY = false;
    const double x = QLocale::c().toDouble(match.captured(1), &okX);
    const double y = QLocale::c().toDouble(match.captured(2), &okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    // The point may lie off every monitor; clampOriginToVisibleScreens is what brings it back.
    return QPointF(x, y);
}

} // namespace RecordingToolbarPlacement
