#pragma once

#include "SettingBinding.h"

class QSlider;

// A slider over an integer key that moves in steps from `lower` to `upper`; the stored value is
// read as it is and shown at the nearest step, and every drag stores a step value.
class SteppedSliderSettingBinding : public SettingBinding {
    Q_OBJECT
public:
    SteppedSliderSettingBinding(UserDefaults& defaults, const Setting<int>& setting, int lower, int upper,
                                int step, QSlider* slider);

    int value() const;

protected:
    std::optional<QVariant> showStored() override;

private:
    QSlider* m_slider;
    int m_default, m_lower, m_step;
};
