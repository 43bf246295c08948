/*
 * Draws a fixed-size square button in layers: the rounded background first, then a text glyph or a
 * symbol image centred on it. The enabled and selected states choose the icon colour at paint
 * time, while hover changes are passed on to a tooltip object that has the button as its QObject
 * parent.
 */
#include "InlineAreaToolbarButton.h"

#include "InlineAreaTooltip.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

InlineAreaToolbarButton::InlineAreaToolbarButton(InlineAreaToolbarIcon icon, const QString& tooltip,
                                                 InlineAreaEdge tooltipEdge, ColorScheme scheme,
                                                 QWidget* parent)
    : InlineAreaHoverButton(scheme, parent), m_icon(std::move(icon)),
      m_tooltip(new InlineAreaTooltip(this, tooltip, tooltipEdge)) {
    setAccessibleName(tooltip);
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
}

QSize InlineAreaToolbarButton::sizeHint() const {
    const int side = int(QuorScreenshotTheme::buttonSize);
    return {side, side};
}

// The edge is read when a bubble is made, so one already showing stays where it is.
void InlineAreaToolbarButton::setTooltipEdge(InlineAreaEdge edge) {
    m_tooltip->setEdge(edge);
}

QColor InlineAreaToolbarButton::iconColor() const {
    // Disabled is tested first, so a button that is both disabled and selected gets the disabled
    // colour.
    if (!isEnabled())
        return QuorScreenshotTheme::iconDisabled(colorScheme());
    return isSelected() ? QuorScreenshotTheme::selectedIcon(colorScheme())
                        : QuorScreenshotTheme::icon(colorScheme());
}

void InlineAreaToolbarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), QuorScreenshotTheme::buttonCornerRadius,
                              QuorScreenshotTheme::buttonCornerRadius);
    p.fillPath(background, backgroundColor());
    const QColor color = iconColor();
    if (m_icon.kind == InlineAreaToolbarIcon::Kind::glyph) {
        p.setPen(color);
        p.setFont(Typography::systemFont(QuorScreenshotTheme::iconSize + 2));
        p.drawText(rect(), Qt::AlignCenter, m_icon.name);
        return;
    }
    const double side = QuorScreenshotTheme::iconSize;
    // The image is requested for the screen's pixel ratio, yet drawn into a square of iconSize
    // logical points.
    const QImage image = SymbolImage::image(m_icon.name, side, color, devicePixelRatioF());
    p.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), image);
}

void InlineAreaToolbarButton::hoverChanged(bool hovering) {
    m_tooltip->hoverChanged(hovering);
}

void InlineAreaToolbarButton::hideEvent(QHideEvent* event) {
    // The bubble is a child of the window, not of this button, so hiding the button alone would
    // leave it on screen. The call also stops a reveal that is still counting down.
    m_tooltip->hoverChanged(false);
    InlineAreaHoverButton::hideEvent(event);
}
