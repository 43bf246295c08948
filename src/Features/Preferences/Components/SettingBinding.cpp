/*
 * Carries a setting both ways between the defaults and a control: start() shows the stored value
 * and then listens for changes, and store() writes an edit while m_storing keeps that listener
 * from answering it.
 */
#include "SettingBinding.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QSignalBlocker>

SettingBinding::SettingBinding(UserDefaults& defaults, QString key, QWidget* control)
    : QObject(control), m_defaults(defaults), m_key(std::move(key)), m_control(control) {}

void SettingBinding::start() {
    {
        const QSignalBlocker blocker(m_control);
        showStored();
    }
    // Connected after the first showing, so changedElsewhere() speaks only of later changes.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& changed) {
        if (changed != m_key || m_storing || !m_control)
            return;
        std::optional<QVariant> shown;
        {
            const QSignalBlocker blocker(m_control);
            shown = showStored();
        }
        if (shown)
            Q_EMIT changedElsewhere(*shown);
    });
}

void SettingBinding::store(const QVariant& value) {
    m_storing = true;
    m_defaults.set(m_key, value);
    m_storing = false;
    Q_EMIT edited(value);
}
