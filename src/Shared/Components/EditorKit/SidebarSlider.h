#pragma once

#include <QSlider>

// The horizontal slider of both editors' side columns, over 0…steps unless its owner sets another
// range, named for the accessibility tree. The wheel scrolls the column unless the slider holds the
// keyboard focus (a click or Tab gives it), so scrolling past a slider never changes the document.
class SidebarSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr int steps = 10'000;

    SidebarSlider(const QString& accessibleName, QWidget* parent);

    // The position of `value` within [minimum, maximum], clamped.
    static int position(double value, double minimum, double maximum);
    // The value at `position`.
    static double value(int position, double minimum, double maximum);

    // The side columns' wheel rule: without the keyboard focus `control` ignores the wheel, which
    // goes up to the scroll area around the column; true when it did so.
    static bool passWheelUnlessFocused(QWidget* control, QWheelEvent* event);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
