/*
 * Eases a button's fill between its resting and hovered colours, and lets the whole button be
 * drawn faded and scaled. Enter, leave and disable events meet in setHovering, which flips the
 * flag at once and starts the animation; each tick stores its value in m_hoverAmount and asks for
 * a repaint. paintedFill blends by that amount, while buttonBackgroundColor answers from the flag
 * alone, so the two can differ while a fade runs.
 */
#include "QuickAccessCardButton.h"

#include <QEnterEvent>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

QuickAccessCardButton::QuickAccessCardButton(int hoverFadeMs, QWidget* parent)
    : QAbstractButton(parent), m_hoverFade(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    m_hoverFade->setDuration(hoverFadeMs);
    m_hoverFade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_hoverFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toDouble();
        update();
    });
    // Stopping a fade early does not emit finished, so this runs only when one has played to its
    // end.
    connect(m_hoverFade, &QVariantAnimation::finished, this, [this] {
        m_hoverAmount = m_hovering ? 1 : 0;
        update();
    });
}

QColor QuickAccessCardButton::buttonBackgroundColor() const {
    if (!isEnabled())
        return disabledFill();
    if (const auto fixed = overridingFill())
        return *fixed;
    return fill(m_hovering);
}

QColor QuickAccessCardButton::paintedFill() const {
    if (!isEnabled())
        return disabledFill();
    if (const auto fixed = overridingFill())
        return *fixed;
    const QColor from = fill(false), to = fill(true);
    const double t = m_hoverAmount;
    if (t <= 0 || t >= 1)
        return t >= 1 ? to : from;
    // Each channel moves linearly: an alpha going from 0.2 to 0.6 is 0.3 at t = 0.25.
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

void QuickAccessCardButton::setPresentation(double opacity, double scale) {
    if (opacity == m_presentationOpacity && scale == m_presentationScale)
        return;
    m_presentationOpacity = opacity;
    m_presentationScale = scale;
    update();
}

void QuickAccessCardButton::present(QPainter& p, double extraScale) const {
    const QPointF centre = QRectF(rect()).center();
    const double scale = m_presentationScale * extraScale;
    p.setOpacity(m_presentationOpacity);
    // Moves the centre to the origin, scales, then moves it back; a 40 by 40 button at scale 0.5
    // has its top left corner drawn at (10, 10).
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
}

void QuickAccessCardButton::setHovering(bool hovering) {
    // A disabled button drops its highlight at once; an enabled one eases into the new look.
    if (!isEnabled()) {
        m_hoverFade->stop();
        m_hovering = false;
        m_hoverAmount = 0;
    } else if (hovering != m_hovering) {
        m_hovering = hovering;
        m_hoverFade->stop();
        // Starting from the current amount avoids a jump when the pointer turns back mid-fade:
        // leaving at 0.6 runs from 0.6 to 0.
        m_hoverFade->setStartValue(m_hoverAmount);
        m_hoverFade->setEndValue(hovering ? 1.0 : 0.0);
        m_hoverFade->start();
    }
    // Called even when the flag kept its value, so overrides must accept repeats.
    hoverChanged(m_hovering);
    update();
}

void QuickAccessCardButton::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void QuickAccessCardButton::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void QuickAccessCardButton::changeEvent(QEvent* event) {
    // A highlight that began while enabled does not outlive the switch to disabled.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setHovering(false);
    QAbstractButton::changeEvent(event);
}
