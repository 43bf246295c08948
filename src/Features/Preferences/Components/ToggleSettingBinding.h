#pragma once

#include "SettingBinding.h"

class QAbstractButton;

// A checkable button over a Boolean key; an absent or unreadable value shows the default.
class ToggleSettingBinding : public SettingBinding {
    Q_OBJECT
public:
    ToggleSettingBinding(UserDefaults& defaults, const Setting<bool>& setting, QAbstractButton* toggle);

    bool value() const;

protected:
    std::optional<QVariant> showStored() override;

private:
    QAbstractButton* m_toggle;
    bool m_default;
};
