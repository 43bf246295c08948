#pragma once

#include <QComboBox>

// The drop-down menu of both editors' side columns. Like SidebarSlider it takes the wheel only
// while it holds the keyboard focus (a click or Tab gives it, the wheel never does), so scrolling
// the column past a menu never changes its choice.
class SidebarComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SidebarComboBox(QWidget* parent);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
