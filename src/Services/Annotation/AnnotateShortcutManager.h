#pragma once

#include "Platform/Keyboard/ShortcutConfig.h"
#include "Services/Annotation/AnnotateActionShortcutKind.h"
#include "Services/Annotation/AnnotationToolType.h"

#include <QChar>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <optional>

class UserDefaults;

// The annotation editor's own shortcuts: one key per tool and one key-plus-modifiers shortcut per
// action, each of which can be switched off without losing its value. Everything is read once at
// construction and written at each change; a cleared shortcut is stored as such ("" for a tool,
// the bytes "null" for an action) so that it does not come back as the default after a restart.
class AnnotateShortcutManager : public QObject {
    Q_OBJECT
public:
    static constexpr auto keyPrefix = "annotate.shortcut.";
    static constexpr auto actionKeyPrefix = "annotate.action.";
    static constexpr auto disabledToolShortcutsKey = "shortcuts.disabledAnnotateToolShortcuts";
    static constexpr auto disabledActionShortcutsKey = "shortcuts.disabledAnnotateActionShortcuts";
    static const QByteArray explicitEmptyActionShortcutData;

    static const ShortcutConfig defaultCopyAndClose;
    static const ShortcutConfig defaultToggleSidebar;
    static const ShortcutConfig defaultTogglePin;
    static const ShortcutConfig defaultCloudUpload;

    // The tools that have a single-key shortcut, in the order the settings list them.
    static const QList<AnnotationToolType>& configurableTools();
    // "annotate.action." + the action's raw value.
    static QString actionKey(AnnotateActionShortcutKind kind);
    static std::optional<ShortcutConfig> defaultShortcut(AnnotateActionShortcutKind kind);

    explicit AnnotateShortcutManager(UserDefaults& defaults, QObject* parent = nullptr);
    static AnnotateShortcutManager& shared();

    const QMap<AnnotationToolType, QChar>& shortcuts() const { return m_shortcuts; }
    const QSet<AnnotationToolType>& disabledToolShortcuts() const { return m_disabledTools; }
    const QSet<AnnotateActionShortcutKind>& disabledActionShortcuts() const { return m_disabledActions; }

    std::optional<QChar> shortcut(AnnotationToolType tool) const;
    // The action's shortcut whether switched off or not; nothing when cleared.
    std::optional<ShortcutConfig> shortcut(AnnotateActionShortcutKind kind) const;
    bool isShortcutEnabled(AnnotationToolType tool) const { return !m_disabledTools.contains(tool); }
    bool isActionShortcutEnabled(AnnotateActionShortcutKind kind) const {
        return !m_disabledActions.contains(kind);
    }

    // The first enabled tool holding exactly this character (case-sensitive; callers lower-case).
    std::optional<AnnotationToolType> tool(QChar character) const;
    std::optional<AnnotationToolType> conflictingTool(QChar character, AnnotationToolType excluding) const;

    void setShortcut(std::optional<QChar> character, AnnotationToolType tool);
    void setShortcutEnabled(bool enabled, AnnotationToolType tool);
    void setActionShortcutEnabled(bool enabled, AnnotateActionShortcutKind kind);
    void setActionShortcut(std::optional<ShortcutConfig> shortcut, AnnotateActionShortcutKind kind);
    void setCopyAndCloseShortcut(std::optional<ShortcutConfig> s) {
        setActionShortcut(s, AnnotateActionShortcutKind::copyAndClose);
    }
    void setToggleSidebarShortcut(std::optional<ShortcutConfig> s) {
        setActionShortcut(s, AnnotateActionShortcutKind::toggleSidebar);
    }
    void setTogglePinShortcut(std::optional<ShortcutConfig> s) {
        setActionShortcut(s, AnnotateActionShortcutKind::togglePin);
    }
    void setCloudUploadShortcut(std::optional<ShortcutConfig> s) {
        setActionShortcut(s, AnnotateActionShortcutKind::cloudUpload);
    }
    void setAutoRedactSensitiveDataShortcut(std::optional<ShortcutConfig> s) {
        setActionShortcut(s, AnnotateActionShortcutKind::autoRedactSensitiveData);
    }

    // False when the action is switched off or cleared; else the shortcut's own match.
    bool matches(AnnotateActionShortcutKind kind, const KeyEvent& event) const;
    bool matchesCopyAndClose(const KeyEvent& e) const {
        return matches(AnnotateActionShortcutKind::copyAndClose, e);
    }
    bool matchesToggleSidebar(const KeyEvent& e) const {
        return matches(AnnotateActionShortcutKind::toggleSidebar, e);
    }
    bool matchesTogglePin(const KeyEvent& e) const {
        return matches(AnnotateActionShortcutKind::togglePin, e);
    }
    bool matchesCloudUpload(const KeyEvent& e) const {
        return matches(AnnotateActionShortcutKind::cloudUpload, e);
    }
    bool matchesAutoRedactSensitiveData(const KeyEvent& e) const {
        return matches(AnnotateActionShortcutKind::autoRedactSensitiveData, e);
    }

    void saveShortcut(AnnotationToolType tool);
    void saveActionShortcut(const std::optional<ShortcutConfig>& shortcut, const QString& key);
    void saveDisabledToolShortcuts();
    void saveDisabledActionShortcuts();

Q_SIGNALS:
    void shortcutsChanged();
    void actionShortcutsChanged();

private:
    void load();

    UserDefaults& m_defaults;
    QMap<AnnotationToolType, QChar> m_shortcuts;
    QSet<AnnotationToolType> m_disabledTools;
    QMap<AnnotateActionShortcutKind, std::optional<ShortcutConfig>> m_actions;
    QSet<AnnotateActionShortcutKind> m_disabledActions;
};
