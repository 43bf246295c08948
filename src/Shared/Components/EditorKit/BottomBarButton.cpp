/*
 * Paints a symbol on an optional rounded fill, with colours worked out at paint time from the
 * overrides, the palette, the hover state and whether the button is enabled. The setters only
 * store a value and ask for a repaint, so they can be called in any order.
 */
#include "BottomBarButton.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QPainter>

BottomBarButton::BottomBarButton(const QString& icon, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
    setFixedSize(side, side);
    // Tab can reach the button, but a click does not take the keyboard focus from where it was.
    setFocusPolicy(Qt::TabFocus);
    setTooltipText(tooltip);
}

void BottomBarButton::setIcon(const QString& icon) {
    m_icon = icon;
    update();
}

void BottomBarButton::setTooltipText(const QString& tooltip) {
    setToolTip(tooltip);
    // The button shows only a symbol, so the tooltip also serves as its name for screen readers.
    setAccessibleName(tooltip);
}

void BottomBarButton::setSymbolColor(std::optional<QColor> color) {
    m_symbolColor = color;
    update();
}

void BottomBarButton::setRestingFill(std::optional<QColor> color) {
    m_restingFill = color;
    update();
}

void BottomBarButton::setSymbolFontSize(double size) {
    m_symbolFontSize = size;
    update();
}

void BottomBarButton::setOpacity(double opacity) {
    m_opacity = opacity;
    update();
}

QColor BottomBarButton::symbolColor() const {
    return m_symbolColor.value_or(PlatformColors::primary(palette()));
}

QColor BottomBarButton::fillColor() const {
    // A resting fill replaces the hover fill altogether, even when it is itself transparent.
    // Without one, hovering tints the button only while it is enabled.
    if (m_restingFill)
        return *m_restingFill;
    return m_isHovering && isEnabled() ? withOpacity(PlatformColors::primary(palette()), 0.15)
                                       : QColor(Qt::transparent);
}

void BottomBarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Applies to the fill and the symbol alike, on top of their own alpha: a hover fill of 0.15
    // under an opacity of 0.5 shows at 0.075.
    p.setOpacity(m_opacity);
    const QRectF frame(0, 0, side, side);
    if (const QColor fill = fillColor(); fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(frame, cornerRadius, cornerRadius);
    }
    const double symbol = SymbolImage::sideForFontSize(m_symbolFontSize);
    SymbolImage::paint(
        p, QRectF(frame.center().x() - symbol / 2, frame.center().y() - symbol / 2, symbol, symbol), m_icon,
        symbolColor());
}

void BottomBarButton::enterEvent(QEnterEvent* event) {
    m_isHovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BottomBarButton::leaveEvent(QEvent* event) {
    m_isHovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}
