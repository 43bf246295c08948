/*
 * Paints the base fill, the radial glow and the overlay grain, in that order, through one static
 * routine that paintEvent() shares with outside callers. The caller owns the grain image and
 * passes it in again each time; the widget keeps its own in m_noise.
 */
#include "OnboardingSurfaceBackground.h"

#include "TolvDesignSystem.h"

#include <QPainter>
#include <QRadialGradient>

OnboardingSurfaceBackground::OnboardingSurfaceBackground(ColorScheme scheme, QWidget* parent)
    : QWidget(parent), m_scheme(scheme) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OnboardingSurfaceBackground::setColorScheme(ColorScheme scheme) {
    m_scheme = scheme;
    update();
}

void OnboardingSurfaceBackground::paint(QPainter& p, const QRect& rect, ColorScheme scheme, QImage& noise) {
    p.fillRect(rect, TolvDesignSystem::surfaceBase(scheme));
    // QRect's centre is a whole pixel, so half is added: a width of 601 from 0 gives 300, then
    // 300.5.
    QRadialGradient glow(QPointF(rect.center().x() + 0.5, rect.top()), 500);
    glow.setColorAt(0, TolvDesignSystem::surfaceGlow(scheme));
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(rect, glow);
    // The grain is computed once per size, not per paint.
    if (noise.size() != rect.size())
        noise = TolvDesignSystem::noiseTile(rect.size());
    // Keeps the overlay mode from leaking into whatever the caller draws next.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Overlay);
    p.drawImage(rect.topLeft(), noise);
    p.restore();
}

void OnboardingSurfaceBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), m_scheme, m_noise);
}
