#pragma once

#include "SettingBinding.h"

class QSpinBox;

// A stepper over an integer key within a closed range; a stored value outside it shows clamped
// and stays as stored until the user steps.
class StepperSettingBinding : public SettingBinding {
    Q_OBJECT
public:
    StepperSettingBinding(UserDefaults& defaults, const Setting<int>& setting, int minimum, int maximum,
                          QSpinBox* stepper);

    int value() const;

protected:
    std::optional<QVariant> showStored() override;

private:
    QSpinBox* m_stepper;
    int m_default;
};
