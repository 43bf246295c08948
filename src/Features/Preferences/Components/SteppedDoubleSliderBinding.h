#pragma once

#include "SettingBinding.h"

class QSlider;

// An integer slider over a double key: each position is `resolution` units of the value, and
// every move stores through `stepped()` (rounded to `step`, clamped into the range). The stored
// value is read as it is, so one from the file outside the range sits at the end of the track.
class SteppedDoubleSliderBinding : public SettingBinding {
    Q_OBJECT
public:
    SteppedDoubleSliderBinding(UserDefaults& defaults, const Setting<double>& setting, double lower,
                               double upper, double step, double resolution, QSlider* slider);

    double value() const;
    // What a move to `position` stores.
    double valueFor(int position) const;

protected:
    std::optional<QVariant> showStored() override;

private:
    QSlider* m_slider;
    double m_default, m_lower, m_upper, m_step, m_resolution;
};
