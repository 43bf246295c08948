/*
 * Paints a still picture of a card, letting the mouse through to what lies beneath. Each changed
 * appearance schedules a repaint, and paintEvent combines it with the slot last given to
 * setCardFrame.
 */
#include "QuickAccessCardTransitionView.h"

#include <QPainter>

QuickAccessCardTransitionView::QuickAccessCardTransitionView(const QPixmap& card, QWidget* parent)
    : QWidget(parent), m_card(card) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frame = QRect(QPoint(), card.deviceIndependentSize().toSize());
    resize(m_frame.size());
}

void QuickAccessCardTransitionView::setCardFrame(const QRect& frame) {
    m_frame = frame;
    update();
}

void QuickAccessCardTransitionView::setAppearance(const QuickAccessCardTransition::Appearance& appearance) {
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    update();
}

void QuickAccessCardTransitionView::paintEvent(QPaintEvent*) {
    if (m_appearance.opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(m_appearance.opacity);
    const QRectF frame(m_frame);
    p.translate(frame.center().x() + m_appearance.offset, frame.bottom() + 1);
    p.scale(m_appearance.scale, m_appearance.scale);
    // The slot spans upward from the origin, so scaling leaves its bottom edge in place; a 200 by
    // 120 slot at scale 0.5 is drawn 100 by 60.
    p.drawPixmap(QRectF(-frame.width() / 2, -frame.height(), frame.width(), frame.height()), m_card,
                 QRectF(m_card.rect()));
}
