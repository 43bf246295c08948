#include "HistoryToggleModeShortcutStore.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/History/HistorySettings.h"

const ShortcutConfig HistoryToggleModeShortcutStore::defaultToggleModeShortcut{14, ModifierBits::command};

HistoryToggleModeShortcutStore::HistoryToggleModeShortcutStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (HistorySettings::floatingEnabled.isKey(key) || key == HistorySettings::toggleModeShortcutKey ||
            HistorySettings::toggleModeShortcutEnabled.isKey(key))
            Q_EMIT changed();
    });
}

std::optional<ShortcutConfig> HistoryToggleModeShortcutStore::toggleModeShortcut() const {
    const QByteArray data = m_defaults.data(HistorySettings::toggleModeShortcutKey);
    if (data.isEmpty() && m_cleared)
        return std::nullopt;
    return data.isEmpty() ? defaultToggleModeShortcut
                          : ShortcutConfig::fromJson(data).value_or(defaultToggleModeShortcut);
}

bool HistoryToggleModeShortcutStore::isToggleModeShortcutEnabled() const {
    return HistorySettings::toggleModeShortcutEnabled.read(m_defaults);
}

void HistoryToggleModeShortcutStore::setToggleModeShortcut(std::optional<ShortcutConfig> shortcut) {
    // The panel's own rule: none removes the key, so the default returns at the next launch.
    m_cleared = !shortcut;
    if (shortcut)
        m_defaults.set(HistorySettings::toggleModeShortcutKey, shortcut->toJson());
    else
        m_defaults.remove(HistorySettings::toggleModeShortcutKey);
    Q_EMIT changed();
}

void HistoryToggleModeShortcutStore::setToggleModeShortcutEnabled(bool enabled) {
    HistorySettings::toggleModeShortcutEnabled.write(m_defaults, enabled);
    Q_EMIT changed();
}

bool HistoryToggleModeShortcutStore::isFloatingEnabled() const {
    return m_defaults.optionalBool(HistorySettings::floatingEnabled.name()).value_or(true);
}

void HistoryToggleModeShortcutStore::resetToggleModeShortcut() {
    setToggleModeShortcut(defaultToggleModeShortcut);
    setToggleModeShortcutEnabled(true);
}
