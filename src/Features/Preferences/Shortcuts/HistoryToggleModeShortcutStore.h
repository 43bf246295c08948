#pragma once

#include "Platform/Keyboard/ShortcutConfig.h"
#include "Services/History/HistorySettings.h"

#include <QObject>
#include <optional>

class UserDefaults;

// The floating history panel's toggle-mode key, its switch and the panel's own switch, read and
// written under the keys the history panel keeps them in (it owns them once it exists).
class HistoryToggleModeShortcutStore : public QObject {
    Q_OBJECT
public:
    static const ShortcutConfig defaultToggleModeShortcut; // Command+E

    explicit HistoryToggleModeShortcutStore(UserDefaults& defaults, QObject* parent = nullptr);

    // The stored key, or the default when none is stored or it does not decode.
    std::optional<ShortcutConfig> toggleModeShortcut() const;
    void setToggleModeShortcut(std::optional<ShortcutConfig> shortcut);
    bool isToggleModeShortcutEnabled() const;
    void setToggleModeShortcutEnabled(bool enabled);
    // Whether the floating panel is on at all (read only here).
    bool isFloatingEnabled() const;
    // Back to the default key, switched on.
    void resetToggleModeShortcut();

Q_SIGNALS:
    void changed();

private:
    // Read afresh each time: other holders of these keys write them too.
    UserDefaults& m_defaults;
    // A cleared key is removed from the defaults (so the default returns at the next launch); until
    // then it stays cleared.
    bool m_cleared = false;
};
