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

    // The arrow keys (with Shift or on the keypad alike) move the value over [minimum, maximum] by
    // `unit` to the next whole unit, Page Up and Down by ten, told exactly by `keyStepped`
    // (positions are coarser); a press at the bound tells nothing. Without it they move positions.
    void setKeyUnit(double unit, double minimum, double maximum);
    // A value's own unit: a fraction (a range of at most 1) steps by 1 %, anything else by 1.
    static double unitOf(double minimum, double maximum);

    // What a screen reader hears: the value as its owner shows it, a number over [minimum, maximum]
    // in steps of `unit` and its text ("12", "30%", "2.1x"), heard as the description. Without it
    // the positions are heard.
    void setSpokenRange(double minimum, double maximum, double unit);
    void setSpokenValue(double number, const QString& text);
    struct Spoken {
        double number, minimum, maximum, unit;
    };
    Spoken spoken() const;

Q_SIGNALS:
    void keyStepped(double value);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double m_unit = 0;
    double m_minimum = 0;
    double m_maximum = 0;
    bool m_hasSpoken = false;
    Spoken m_spoken{};
};
