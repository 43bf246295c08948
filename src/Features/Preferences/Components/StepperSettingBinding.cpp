/*
 * Binds a spin box to an integer setting: edits are stored as they come, and stored values are
 * clamped into the box's range for showing.
 */
#include "StepperSettingBinding.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QSpinBox>
#include <algorithm>

StepperSettingBinding::StepperSettingBinding(UserDefaults& defaults, const Setting<int>& setting, int minimum,
                                             int maximum, QSpinBox* stepper)
    : SettingBinding(defaults, setting.name(), stepper), m_stepper(stepper), m_default(setting.defaultValue) {
    m_stepper->setRange(minimum, maximum);
    m_stepper->setSingleStep(1);
    start();
    connect(m_stepper, &QSpinBox::valueChanged, this, [this](int v) { store(qint64(v)); });
}

int StepperSettingBinding::value() const {
    const qint64 stored = m_defaults.optionalInteger(key()).value_or(m_default);
    // Clamped while still 64 bits wide, so a huge stored number cannot wrap when narrowed. The
    // bounds come from the box, so its range must be set before start().
    return int(std::clamp<qint64>(stored, m_stepper->minimum(), m_stepper->maximum()));
}

std::optional<QVariant> StepperSettingBinding::showStored() {
    const int v = value();
    if (m_stepper->value() == v)
        return std::nullopt;
    m_stepper->setValue(v);
    return v;
}
