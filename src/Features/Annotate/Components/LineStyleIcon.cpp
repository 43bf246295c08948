/*
 * Draws a short horizontal line in a given dash style, either as a fixed-size widget or through
 * the static `paint` on any painter.
 */
#include "Features/Annotate/Components/LineStyleIcon.h"

#include "Features/Annotate/Services/CanvasPainting.h"

#include <QPaintEvent>
#include <QPainter>

LineStyleIcon::LineStyleIcon(LineDashStyle style, QWidget* parent) : QWidget(parent), m_style(style) {
    setFixedSize(16, 12);
}

void LineStyleIcon::setStyle(LineDashStyle style) {
    m_style = style;
    update();
}

void LineStyleIcon::paint(QPainter& p, LineDashStyle style, QPointF origin, const QColor& color) {
    // Saving and restoring leaves the caller's pen and render hints untouched.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Round caps turn the 0.1-long dashes of the dotted style into dots.
    QPen pen = CanvasPainting::pen(color, 2, iconDash(style), Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    // A y of 6 is the middle of the 12-high icon.
    p.drawLine(origin + QPointF(0, 6), origin + QPointF(16, 6));
    p.restore();
}

void LineStyleIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, m_style, QPointF((width() - 16) / 2.0, (height() - 12) / 2.0),
          palette().color(foregroundRole()));
}
