#include "SidebarSlider.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

SidebarSlider::SidebarSlider(const QString& accessibleName, QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
    setRange(0, steps);
    setPageStep(steps / 10);
    setAccessibleName(accessibleName);
    // Focus from a click or Tab, never from the wheel.
    setFocusPolicy(Qt::StrongFocus);
}

int SidebarSlider::position(double value, double minimum, double maximum) {
    if (maximum <= minimum)
        return 0;
    const double t = std::clamp((value - minimum) / (maximum - minimum), 0.0, 1.0);
    return int(std::lround(t * steps));
}

double SidebarSlider::value(int position, double minimum, double maximum) {
    return minimum + (maximum - minimum) * position / steps;
}

bool SidebarSlider::passWheelUnlessFocused(QWidget* control, QWheelEvent* event) {
    if (control->hasFocus())
        return false;
    event->ignore();
    return true;
}

void SidebarSlider::wheelEvent(QWheelEvent* event) {
    if (passWheelUnlessFocused(this, event))
        return;
    QSlider::wheelEvent(event);
}

void SidebarSlider::setKeyUnit(double unit, double minimum, double maximum) {
    m_unit = unit;
    m_minimum = minimum;
    m_maximum = maximum;
}

double SidebarSlider::unitOf(double minimum, double maximum) {
    return maximum - minimum <= 1 ? 0.01 : 1;
}

void SidebarSlider::keyPressEvent(QKeyEvent* event) {
    int units = 0;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        units = 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        units = -1;
        break;
    case Qt::Key_PageUp:
        units = 10;
        break;
    case Qt::Key_PageDown:
        units = -10;
        break;
    default:
        break;
    }
    if (m_unit <= 0 || units == 0 || m_maximum <= m_minimum || event->modifiers() != Qt::NoModifier) {
        QSlider::keyPressEvent(event);
        return;
    }
    if (isRightToLeft() && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left))
        units = -units;
    // From the whole unit the value shows: a value a drag left between units lands on one.
    const double now = value(sliderPosition(), m_minimum, m_maximum);
    const double next = std::clamp((std::round(now / m_unit) + units) * m_unit, m_minimum, m_maximum);
    event->accept();
    if (std::abs(next - now) < 1e-9)
        return;
    Q_EMIT keyStepped(next);
}
