/*
 * Measures text with the fonts it will be drawn in, then turns those sizes into frames that keep
 * clear of given rectangles. The size functions round text up to whole points, and their results
 * are meant to be passed to the frame functions. Nothing is stored between calls, so a changed
 * label, selection or container needs a new call.
 */
#include "InlineAreaChromeLayout.h"

#include "InlineAreaLayout.h"

#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QFontMetricsF>
#include <cmath>

namespace InlineAreaChromeLayout {
namespace {

// Applies the lower bound to the far limit too, so an item larger than the panel lands at x 0 and
// y `top` instead of at a negative offset.
QPointF clampedIntoPanel(QPointF p, QSizeF size, QSizeF container, double top) {
    return {std::min(std::max(p.x(), 0.0), std::max(container.width() - size.width(), 0.0)),
            std::min(std::max(p.y(), top), std::max(container.height() - size.height(), top))};
}

} // namespace

QFont modeBarLabelFont() {
    return Typography::systemFont(12, QFont::Medium);
}

QSizeF badgeSize(const QString& text) {
    const double w = std::ceil(QFontMetricsF(QuorScreenshotTheme::badgeFont()).horizontalAdvance(text));
    return {w + 2 * badgeHorizontalPadding, QuorScreenshotTheme::badgeHeight};
}

double modeBarTabWidth(const QString& label) {
    return std::ceil(QFontMetricsF(modeBarLabelFont()).horizontalAdvance(label)) + modeBarIconSize +
           modeBarIconLabelSpacing + 2 * modeBarTabHorizontalPadding;
}

QSizeF modeBarSize(const QStringList& labels) {
    double w = 0;
    for (const auto& l : labels)
        w += modeBarTabWidth(l);
    // Spacing lies between tabs, so an empty list must skip this: its count of -1 would take 2
    // points off the width.
    if (labels.size() > 1)
        w += modeBarTabSpacing * (labels.size() - 1);
    return {w + 2 * modeBarPadding, modeBarHeight};
}

QRectF sizeBadgeFrame(QSizeF size, const QRectF& s, QSizeF container, double top,
                      std::optional<QRectF> avoid) {
    const double g = QuorScreenshotTheme::badgeGap;
    const QPointF above(s.left(), s.top() - g - size.height());
    const QPointF inside(s.left() + g, s.top() + g);
    QList<QRectF> candidates;
    if (above.y() >= top)
        candidates << QRectF(clampedIntoPanel(above, size, container, top), size);
    // The inside place is added without a test, so the list has an entry even when there is no
    // room above.
    candidates << QRectF(clampedIntoPanel(inside, size, container, top), size);
    if (!avoid)
        return candidates.front();
    for (const auto& c : candidates)
        if (!c.intersects(*avoid))
            return c;
    // Both corner places are blocked: keep the preferred height and try just left of the obstacle.
    // Clamping can push the frame back over it, hence the second test.
    const QRectF left(
        clampedIntoPanel({avoid->left() - g - size.width(), candidates.front().y()}, size, container, top),
        size);
    if (!left.intersects(*avoid))
        return left;
    // Go above the obstacle if the badge and both gaps fit under `top`, else below it.
    const double y =
        top + g + size.height() <= avoid->top() ? avoid->top() - g - size.height() : avoid->bottom() + g;
    return QRectF(clampedIntoPanel({candidates.front().x(), y}, size, container, top), size);
}

QRectF modeBarFrame(QSizeF bar, QSizeF container, const InlineAreaControlInsets& insets,
                    const QList<QRectF>& avoiding) {
    const double P = InlineAreaLayout::screenPadding;
    const double L = P + insets.leading;
    const double R = container.width() - (P + insets.trailing) - bar.width();
    const double C = (container.width() - bar.width()) / 2;
    // Centres the bar between the limits, with the left one winning. In a 1000-wide container a
    // 200-wide bar has L 16, R 784 and C 400, so x is 400; a leading inset of 500 makes L 516 and
    // moves it there.
    const double x = std::min(std::max(L, R), std::max(L, C));
    QRectF frame(x, P + insets.top, bar.width(), bar.height());
    const QRectF grown =
        frame.adjusted(-modeBarAvoidanceGap, -modeBarAvoidanceGap, modeBarAvoidanceGap, modeBarAvoidanceGap);
    for (const auto& r : avoiding)
        if (r.intersects(grown)) {
            // In a very short container the bottom place would rise past the top margin, so the
            // top margin is the floor.
            frame.moveTop(std::max(P + insets.top, container.height() - (P + insets.bottom) - bar.height()));
            break;
        }
    return frame;
}

} // namespace InlineAreaChromeLayout
