/*
 * Draws a faint ring with a brighter arc over it, and turns the arc with a timer that runs only
 * between the show and hide events. The widget and pixmap() share the static paint(), so both give
 * the same frame for the same angle.
 */
#include "ActivitySpinner.h"

#include <QPainter>
#include <QPixmap>

ActivitySpinner::ActivitySpinner(QColor color, int side, QWidget* parent) : QWidget(parent), m_color(color) {
    setFixedSize(side, side);
    m_timer.setInterval(stepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // With 30 degrees every 50 ms a full turn takes 12 steps, or 600 ms.
        m_angle = (m_angle + stepDegrees) % 360;
        update();
    });
}

void ActivitySpinner::paint(QPainter& p, const QRectF& frame, const QColor& color, int angle) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The line keeps to an eighth of the ring, so a small ring stays a ring.
    const double line = std::max(1.0, std::min(2.0, frame.width() / 8));
    // The pen is centred on its path, so insetting by a whole line leaves half a line free inside
    // the frame.
    const QRectF r = frame.adjusted(line, line, -line, -line);
    QColor track = color;
    track.setAlphaF(0.25f);
    p.setPen(QPen(track, line));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
    p.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise. The negated start therefore
    // moves clockwise, and the 100-degree arc trails behind it.
    p.drawArc(r, -angle * 16, 100 * 16);
    p.restore();
}

QPixmap ActivitySpinner::pixmap(int side, const QColor& color, int angle, qreal devicePixelRatio) {
    QPixmap out(QSize(side, side) * devicePixelRatio);
    // Set before the painter opens, so that paint() works in device-independent units: side 16 at
    // ratio 2 fills 32 pixels.
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    paint(p, QRectF(0, 0, side, side), color, angle);
    return out;
}

void ActivitySpinner::showEvent(QShowEvent*) {
    m_timer.start();
}

void ActivitySpinner::hideEvent(QHideEvent*) {
    m_timer.stop();
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), m_color, m_angle);
}
