#pragma once

#include "Features/QuickAccess/Models/QuickAccessActionKind.h"
#include "Platform/Keyboard/ShortcutConfig.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <optional>
#include <utility>
#include <vector>

class UserDefaults;

// The per-action shortcuts of the cards (read in our own windows' domain: command is Ctrl), their
// master switch and the actions whose shortcut is switched off. It stores what it is given and
// validates nothing. Main thread only.
class QuickAccessActionShortcutStore : public QObject {
    Q_OBJECT
public:
    using Binding = std::pair<QuickAccessActionKind, ShortcutConfig>;

    static inline const QString shortcutKeyPrefix = QStringLiteral("quickAccess.action.shortcut.");
    static inline const QString enabledKey = QStringLiteral("quickAccess.action.shortcuts.enabled");
    static inline const QString disabledKey = QStringLiteral("quickAccess.action.shortcuts.disabled");
    // The stored form of a shortcut the user cleared.
    static inline const QByteArray explicitEmptyShortcutData = QByteArrayLiteral("null");

    // Loads once; writes nothing.
    explicit QuickAccessActionShortcutStore(UserDefaults& defaults, QObject* parent = nullptr);
    static QuickAccessActionShortcutStore& shared();
    static const QMap<QuickAccessActionKind, ShortcutConfig>& defaultShortcuts();

    const QMap<QuickAccessActionKind, ShortcutConfig>& shortcuts() const { return m_shortcuts; }
    const QSet<QuickAccessActionKind>& disabledActions() const { return m_disabledActions; }
    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled);

    std::optional<ShortcutConfig> shortcut(QuickAccessActionKind action) const;
    bool isEnabled(QuickAccessActionKind action) const { return !m_disabledActions.contains(action); }
    // Enabled actions whose shortcut has Command, Option or Control and no Fn, in action order;
    // empty while the master switch is off.
    std::vector<Binding> activeBindings() const;

    void setShortcut(const std::optional<ShortcutConfig>& shortcut, QuickAccessActionKind action);
    void setEnabled(bool enabled, QuickAccessActionKind action);
    void resetToDefaults();

    static bool hasRequiredModifier(const ShortcutConfig& shortcut);
    static bool containsFunctionModifier(const ShortcutConfig& shortcut);

Q_SIGNALS:
    void shortcutsChanged();
    void disabledActionsChanged();
    void isEnabledChanged();

private:
    void persistDisabled();

    UserDefaults& m_defaults;
    QMap<QuickAccessActionKind, ShortcutConfig> m_shortcuts;
    QSet<QuickAccessActionKind> m_disabledActions;
    bool m_isEnabled = true;
};
