/*
 * Supplies the readout's font and colours, each built on first use and then shared, and places its
 * text beside the pointer.
 */
#include "CoordinateBubbleStyle.h"

namespace CoordinateBubbleStyle {

const QFont& font() {
    static const QFont f = [] {
        QFont font;
        font.setPointSizeF(10);
        font.setWeight(QFont::Medium);
        return font;
    }();
    return f;
}

const QColor& textColor() {
    static const QColor c = QColor::fromRgbF(0.05f, 0.05f, 0.05f, 1.0f);
    return c;
}

const QColor& backgroundColor() {
    static const QColor c(0, 0, 0, 0);
    return c;
}

const QColor& shadowColor() {
    static const QColor c(Qt::white);
    return c;
}

QPointF textOrigin(QPointF pointer, QSizeF textSize, const QRectF& bounds) {
    double x = pointer.x() + 12;
    double y = pointer.y() - textSize.height() - 4;
    // With the pointer at x 95, text 40 wide and the right edge at 100, 107 + 40 overshoots, so x
    // becomes 43. In y-up points, top() below is the lower edge.
    if (x + textSize.width() > bounds.right())
        x = pointer.x() - textSize.width() - 12;
    if (y < bounds.top())
        y = pointer.y() + 12;
    return {x, y};
}

QRectF backgroundRect(const QRectF& textRect) {
    return textRect.adjusted(-horizontalInset, -verticalInset, horizontalInset, verticalInset);
}

} // namespace CoordinateBubbleStyle
