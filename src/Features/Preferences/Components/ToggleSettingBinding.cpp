/*
 * Ties a checkable button to a Boolean key: showStored() brings the stored value to the button,
 * and the button's toggled signal sends the user's change back through store().
 */
#include "ToggleSettingBinding.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QAbstractButton>

ToggleSettingBinding::ToggleSettingBinding(UserDefaults& defaults, const Setting<bool>& setting,
                                           QAbstractButton* toggle)
    : SettingBinding(defaults, setting.name(), toggle), m_toggle(toggle), m_default(setting.defaultValue) {
    m_toggle->setCheckable(true);
    start();
    // Connected only after start(), so a toggled signal raised during start() cannot reach
    // store().
    connect(m_toggle, &QAbstractButton::toggled, this, [this](bool on) { store(on); });
}

bool ToggleSettingBinding::value() const {
    return m_defaults.optionalBool(key()).value_or(m_default);
}

std::optional<QVariant> ToggleSettingBinding::showStored() {
    const bool on = value();
    if (m_toggle->isChecked() == on)
        return std::nullopt;
    // Reached only on a real difference; an equal state returns above without touching the button.
    m_toggle->setChecked(on);
    return on;
}
