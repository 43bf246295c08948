#include "SidebarComboBox.h"

#include "SidebarSlider.h"

SidebarComboBox::SidebarComboBox(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void SidebarComboBox::wheelEvent(QWheelEvent* event) {
    if (SidebarSlider::passWheelUnlessFocused(this, event))
        return;
    QComboBox::wheelEvent(event);
}
