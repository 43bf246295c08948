/*
 * Draws a vertical line centred in a fixed 9 x 20 widget (4 + 1 + 4 wide) and lets mouse events
 * through to whatever lies beneath.
 */
#include "Shared/Styles/ToolbarDivider.h"

#include "Shared/Styles/DesignTokens.h"

#include <QPaintEvent>
#include <QPainter>

ToolbarDivider::ToolbarDivider(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize ToolbarDivider::sizeHint() const {
    return QSize(kSideSpace * 2 + kLineWidth, kHeight);
}

void ToolbarDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(kSideSpace, 0, kLineWidth, kHeight), PlatformColors::separator(palette()));
}
