/*
 * Lets a slider count steps from zero and converts to and from the stored integer, so each
 * position it can take is a valid step value.
 */
#include "SteppedSliderSettingBinding.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Extensions/SteppedBinding.h"

#include <QSlider>

// The division drops a partial last step: from 10 to 35 by 10 gives positions 0 to 2, so the
// highest value stored is 30. A step below 1 counts as 1, which also avoids dividing by zero.
SteppedSliderSettingBinding::SteppedSliderSettingBinding(UserDefaults& defaults, const Setting<int>& setting,
                                                         int lower, int upper, int step, QSlider* slider)
    : SettingBinding(defaults, setting.name(), slider), m_slider(slider), m_default(setting.defaultValue),
      m_lower(lower), m_step(std::max(step, 1)) {
    // The slider counts steps; the stored value is lower + position × step.
    m_slider->setRange(0, (upper - lower) / m_step);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    start();
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int position) { store(qint64(m_lower + position * m_step)); });
}

int SteppedSliderSettingBinding::value() const {
    return int(m_defaults.optionalInteger(key()).value_or(m_default));
}

std::optional<QVariant> SteppedSliderSettingBinding::showStored() {
    // The last reachable step, 30 in that example, not the upper bound passed in.
    const double upper = m_lower + m_slider->maximum() * m_step;
    const double v = steppedValue(double(value()), double(m_step), double(m_lower), upper);
    const int position = qRound((v - m_lower) / m_step);
    if (m_slider->value() == position)
        return std::nullopt;
    m_slider->setValue(position);
    return qint64(v);
}
