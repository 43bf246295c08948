#pragma once

class QWidget;

// A control that stands for a time of the movie (the playhead, a trim point): a screen reader hears
// it as a slider whose value is that time in seconds, from 0 to the movie's length.
class TimeValueControl {
public:
    virtual ~TimeValueControl() = default;
    virtual double accessibleSeconds() const = 0;
    virtual double accessibleMaximumSeconds() const = 0;
};

namespace TimeValueAccessible {

// The accessibility factory of such controls; installed once, by the first.
void install();
// Tells a screen reader that `control`'s time changed.
void notifyChanged(QWidget* control);

} // namespace TimeValueAccessible
