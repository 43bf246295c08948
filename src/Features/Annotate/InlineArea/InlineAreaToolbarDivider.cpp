/*
 * Paints a thin vertical line in the divider colour of the scheme given at construction.
 */
#include "InlineAreaToolbarDivider.h"

#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QPaintEvent>
#include <QPainter>

InlineAreaToolbarDivider::InlineAreaToolbarDivider(ColorScheme scheme, QWidget* parent)
    : QWidget(parent), m_scheme(scheme) {
    setFixedSize(9, 16);
}

void InlineAreaToolbarDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // These coordinates rely on the 9 by 16 size fixed in the constructor.
    p.fillRect(QRectF(4, 0, 1, 16), QuorScreenshotTheme::divider(m_scheme));
}
