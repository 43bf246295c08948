#include "SidebarSlider.h"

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
