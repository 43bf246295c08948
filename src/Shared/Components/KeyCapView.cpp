/*
 * Measures and paints keyboard shortcuts as key caps, singly or joined by plus signs. The free
 * functions do the work from a painter, a palette and a font size, so caps can also be drawn
 * inside other widgets; the two widget classes only hold their text and call them. Sizes and
 * painting share the same fonts and constants, which keeps what is drawn within what was measured.
 */
#include "KeyCapView.h"

#include "ShortcutControlStyle.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace S = ShortcutControlStyle;

namespace KeyCapPainting {

namespace {
// The minimum width applies to the text before padding, so the narrowest cap is 24 + 2 * 6 = 36
// wide. The minimum height has no padding added.
constexpr double kMinWidth = 24, kMinHeight = 22, kPadding = 6, kSpacing = 4, kRadius = 5;
QFont capFont(double fontSize) {
    QFont f = S::font(fontSize, QFont::Medium);
    f.setStyleHint(QFont::SansSerif);
    return f;
}
QFont plusFont() {
    return S::font(10);
}
} // namespace

// A symbol 30.2 wide is rounded up to 31 and gives a cap 43 wide; one 9 wide is raised to 24 and
// gives 36.
QSizeF capSize(const QString& symbol, double fontSize) {
    const QFontMetricsF metrics(capFont(fontSize));
    const double width = std::max(kMinWidth, std::ceil(metrics.horizontalAdvance(symbol)));
    const double height = std::max(kMinHeight, std::ceil(metrics.height()));
    return {width + 2 * kPadding, height};
}

void paintCap(QPainter& painter, const QRectF& rect, const QString& symbol, const QPalette& palette,
              double fontSize) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset of 0.25 is half the outline's width, so the stroke stays inside the rectangle. The
    // extra 0.5 at the bottom leaves room for the shadow, which is the same shape moved down by
    // 0.5 and must be filled before the body that covers it.
    shape.addRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.75), kRadius, kRadius);
    painter.fillPath(shape.translated(0, 0.5), QColor(0, 0, 0, 15)); // shadow: black at 0.06, 0.5 down
    painter.fillPath(shape, S::controlBackground(palette));
    painter.setPen(QPen(S::withAlpha(S::primary(palette), 0.12), 0.5));
    painter.drawPath(shape);
    painter.setPen(S::primary(palette));
    painter.setFont(capFont(fontSize));
    painter.drawText(rect, Qt::AlignCenter, symbol);
    painter.restore();
}

// Two caps of minimum width take 36 + 4 + plus sign + 4 + 36, that is 80 and the width of the
// sign. The height is that of the tallest cap.
QSizeF groupSize(const QStringList& parts, double fontSize) {
    if (parts.isEmpty())
        return {0, 0};
    const QFontMetricsF plus(plusFont());
    double width = 0, height = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            width += kSpacing + plus.horizontalAdvance(QStringLiteral("+")) + kSpacing;
        const QSizeF cap = capSize(parts[i], fontSize);
        width += cap.width();
        height = std::max(height, cap.height());
    }
    return {width, height};
}

// Advances x in the same steps as groupSize, so a change to the spacing or to the plus sign has to
// be made in both. Caps lower than the group are centred vertically.
void paintGroup(QPainter& painter, const QPointF& topLeft, const QStringList& parts, const QPalette& palette,
                double fontSize) {
    const double height = groupSize(parts, fontSize).height();
    const QFontMetricsF plus(plusFont());
    double x = topLeft.x();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            x += kSpacing;
            const double w = plus.horizontalAdvance(QStringLiteral("+"));
            painter.save();
            painter.setFont(plusFont());
            painter.setPen(S::secondary(palette));
            painter.drawText(QRectF(x, topLeft.y(), w, height), Qt::AlignCenter, QStringLiteral("+"));
            painter.restore();
            x += w + kSpacing;
        }
        const QSizeF cap = capSize(parts[i], fontSize);
        paintCap(painter, QRectF(QPointF(x, topLeft.y() + (height - cap.height()) / 2), cap), parts[i],
                 palette, fontSize);
        x += cap.width();
    }
}

} // namespace KeyCapPainting

KeyCapView::KeyCapView(QString symbol, double fontSize, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_fontSize(fontSize) {
    // A fixed policy makes layouts use exactly the size hint, so a cap is not stretched.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KeyCapView::sizeHint() const {
    // capSize already returns whole numbers, so the rounding in toSize cuts nothing off.
    return KeyCapPainting::capSize(m_symbol, m_fontSize).toSize();
}

void KeyCapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    KeyCapPainting::paintCap(painter, QRectF(rect()), m_symbol, palette(), m_fontSize);
}

KeyCapGroupView::KeyCapGroupView(QStringList parts, double fontSize, QWidget* parent)
    : QWidget(parent), m_parts(std::move(parts)), m_fontSize(fontSize) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyCapGroupView::setParts(const QStringList& parts) {
    m_parts = parts;
    // The new parts can change the size hint, which the layout must be told about. The repaint is
    // requested separately, since parts of equal size would not cause a resize.
    updateGeometry();
    update();
}

QSize KeyCapGroupView::sizeHint() const {
    const QSizeF size = KeyCapPainting::groupSize(m_parts, m_fontSize);
    // The plus sign's width can be fractional; rounding up keeps the last cap from being clipped.
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void KeyCapGroupView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSizeF size = KeyCapPainting::groupSize(m_parts, m_fontSize);
    // The group starts at the left edge and is centred vertically if the widget is taller than it.
    KeyCapPainting::paintGroup(painter, QPointF(0, (height() - size.height()) / 2), m_parts, palette(),
                               m_fontSize);
}
