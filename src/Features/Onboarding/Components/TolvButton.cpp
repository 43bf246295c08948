/*
 * Draws a capsule button whose font and colours come from look, which both sizeHint and paintEvent
 * use, so the measured text matches the painted one.
 */
#include "TolvButton.h"

#include <QFontMetrics>
#include <QPainter>

TolvButton::TolvButton(const QString& title, TolvDesignSystem::ButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), m_style(style) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TolvButton::setLooksDisabled(bool looksDisabled) {
    // Changes the look only: the button stays enabled and still emits clicks.
    m_looksDisabled = looksDisabled;
    update();
}

void TolvButton::setSmall(bool small) {
    m_small = small;
    // The size policy is fixed, so the layout must ask for the new size hint.
    updateGeometry();
    update();
}

TolvDesignSystem::ButtonLook TolvButton::look() const {
    auto l = TolvDesignSystem::buttonLook(m_style, TolvDesignSystem::currentScheme(), m_looksDisabled);
    // Needs a font sized in pixels; for one sized in points pixelSize returns -1.
    if (m_small)
        l.font.setPixelSize(l.font.pixelSize() - 2);
    return l;
}

QSize TolvButton::sizeHint() const {
    const QFontMetrics fm(look().font);
    const double vertical = m_small ? 4 : TolvDesignSystem::buttonVerticalPadding;
    const double horizontal = m_small ? 12 : TolvDesignSystem::buttonHorizontalPadding;
    return QSize(qRound(fm.horizontalAdvance(text()) + 2 * horizontal), qRound(fm.height() + 2 * vertical));
}

void TolvButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    TolvDesignSystem::paintCapsuleButton(p, QRectF(rect()), text(), look(), isDown());
}
