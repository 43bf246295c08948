/*
 * Sizes and paints a button from public fields that its owner fills in, with symbol and text
 * centred as one group. The size hint and the painting measure that group by the same rules, so a
 * change to one needs the other. Assigning a field triggers no repaint or new layout by itself;
 * only hover changes call update here.
 */
#include "ScrollingCaptureHoverButton.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

ScrollingCaptureHoverButton::ScrollingCaptureHoverButton(double cornerRadius, ColorScheme scheme,
                                                         QWidget* parent)
    : QAbstractButton(parent), m_cornerRadius(cornerRadius), m_scheme(scheme) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

bool ScrollingCaptureHoverButton::showsHoverBackground() const {
    return isEnabled() && (m_hovering || isDown());
}

// A 15-point symbol, spacing of 6, text 40.2 wide and padding of 8 make 77.2, rounded up to 78 so
// the text is not cut. A positive fixedWidth replaces the whole sum, padding included.
QSize ScrollingCaptureHoverButton::sizeHint() const {
    double w = 2 * horizontalPadding;
    if (!symbol.isEmpty())
        w += symbolSize;
    if (!text().isEmpty()) {
        if (!symbol.isEmpty())
            w += spacing;
        w += QFontMetricsF(textFont).horizontalAdvance(text());
    }
    if (fixedWidth > 0)
        w = fixedWidth;
    return {int(std::ceil(w)), int(std::ceil(fixedHeight))};
}

void ScrollingCaptureHoverButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    if (showsHoverBackground()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        p.fillPath(path, QuorScreenshotTheme::hoverBackground(m_scheme));
    }
    double contentWidth = 0;
    const double textWidth = text().isEmpty() ? 0 : QFontMetricsF(textFont).horizontalAdvance(text());
    if (!symbol.isEmpty())
        contentWidth += symbolSize;
    if (textWidth > 0)
        contentWidth += (symbol.isEmpty() ? 0 : spacing) + textWidth;
    // Padding plays no part here: it only widens the hint, and centring shares out whatever room
    // the widget really has.
    double x = (width() - contentWidth) / 2;
    if (!symbol.isEmpty()) {
        // Rendered for the screen's pixel ratio but drawn into a rectangle in logical units, so it
        // keeps its size on a scaled display.
        const QImage icon = SymbolImage::image(symbol, symbolSize, symbolColor, devicePixelRatioF());
        p.drawImage(QRectF(x, (height() - symbolSize) / 2, symbolSize, symbolSize), icon);
        x += symbolSize + spacing;
    }
    if (textWidth > 0) {
        p.setFont(textFont);
        p.setPen(textColor);
        // The extra unit of width leaves room for rounding, as drawText clips to its rectangle.
        p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

// The flag is set before the callback, so an owner that asks isHovering from inside it gets the
// new state; leaveEvent keeps the same order.
void ScrollingCaptureHoverButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    if (onHoverChange)
        onHoverChange(true);
    update();
    QAbstractButton::enterEvent(event);
}

void ScrollingCaptureHoverButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    if (onHoverChange)
        onHoverChange(false);
    update();
    QAbstractButton::leaveEvent(event);
}
