/*
 * Draws a card's shadow from an image blurred ahead of time, in a widget that reaches beyond the
 * card by margin() on each side. follow sizes the widget and has refreshShadowPath redraw and blur
 * the outline if needed. paintEvent makes the same check first, which picks up a new pixel ratio
 * even when nobody called follow.
 */
#include "QuickAccessCardShadowView.h"

#include "QuickAccessImageBlur.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

QuickAccessCardShadowView::QuickAccessCardShadowView(double cornerRadius, QWidget* parent,
                                                     float shadowOpacity, double shadowRadius,
                                                     double shadowOffsetY)
    : QWidget(parent), m_cornerRadius(cornerRadius), m_opacity(shadowOpacity), m_radius(shadowRadius),
      m_offsetY(shadowOffsetY) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void QuickAccessCardShadowView::setCornerRadius(double radius) {
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    // The radius is not part of the rebuild check, so the remembered size is reset to an invalid
    // one that no widget size equals.
    m_lastBounds = {};
    refreshShadowPath();
}

int QuickAccessCardShadowView::margin() const {
    // With radius 8 and offset -4 this is 20, so a 200 by 120 card gets a 240 by 160 shadow
    // widget.
    return int(std::ceil(m_radius * 2 + std::abs(m_offsetY)));
}

void QuickAccessCardShadowView::follow(const QRect& card) {
    const int m = margin();
    setGeometry(card.adjusted(-m, -m, m, m));
    refreshShadowPath();
}

void QuickAccessCardShadowView::refreshShadowPath() {
    // Outside a window the shadow is built for a pixel ratio of 2, as for a high-density display.
    const qreal scale =
        window() && window()->windowHandle() ? window()->windowHandle()->devicePixelRatio() : 2.0;
    const QSize bounds = size();
    if (bounds == m_lastBounds && scale == m_lastScale)
        return;
    m_lastBounds = bounds;
    m_lastScale = scale;
    ++m_rebuildCount;
    QImage image((QSizeF(bounds) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        const int m = margin();
        // The offset is in y-up terms: a negative one puts the shadow below the card.
        const QRectF card = QRectF(QPointF(m, m - m_offsetY), QSizeF(bounds) - QSizeF(2 * m, 2 * m));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, m_opacity));
        p.drawRoundedRect(card, m_cornerRadius, m_cornerRadius);
    }
    // The blur works on device pixels, hence the scale: radius 8 at ratio 2 gives 8.
    QuickAccessImageBlur::blurInPlace(image, int(std::lround(m_radius * scale / 2)));
    // Set only after painting, because a painter on an image that already had the ratio would
    // scale twice.
    image.setDevicePixelRatio(scale);
    m_shadow = std::move(image);
    update();
}

void QuickAccessCardShadowView::setPaintOpacity(double opacity) {
    if (opacity == m_paintOpacity)
        return;
    m_paintOpacity = opacity;
    update();
}

void QuickAccessCardShadowView::paintEvent(QPaintEvent*) {
    refreshShadowPath();
    if (m_paintOpacity <= 0)
        return;
    QPainter p(this);
    p.setOpacity(m_paintOpacity);
    p.drawImage(QPointF(0, 0), m_shadow);
}
