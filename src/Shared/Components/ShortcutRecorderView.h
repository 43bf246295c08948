#pragma once

#include "KeyRecorderRow.h"
#include "Platform/Keyboard/ShortcutConfig.h"

#include <functional>
#include <optional>

class ShortcutRecordingSuppression;

// One settings row that shows and records a shortcut. It owns no setting: the owner hands in the
// value, decides in `onShortcutChanged` whether a recorded, cleared or reset value is taken, and
// feeds the accepted value back through setShortcut. While it records, the global hot keys are
// suspended and every key press of the application comes here.
class ShortcutRecorderView : public KeyRecorderRow {
    Q_OBJECT
public:
    struct Inputs {
        QString label;
        QString icon;
        QString description;
        std::optional<QString> footnote;
        std::optional<ShortcutConfig> shortcut;
        std::optional<ShortcutConfig> defaultShortcut;
        std::optional<bool> isEnabled; // nothing: no switch, always editable
        std::optional<ShortcutValidationIssue> validationIssue;
        std::function<bool(std::optional<ShortcutConfig>)> onShortcutChanged;
        std::function<void(bool)> onEnabledChanged;          // the switch was flipped
        ModifierDomain domain = ModifierDomain::systemWide;  // where the shortcut acts
        ShortcutRecordingSuppression* suppression = nullptr; // default: the application's
        // For keys of another form than a shortcut (a single key, say): what a key press records
        // and how a value reads; a refused key then keeps the row recording. Nothing: shortcuts.
        struct KeyForm {
            std::function<std::optional<ShortcutConfig>(const KeyEvent&)> record;
            std::function<QStringList(const ShortcutConfig&)> displayParts;
            QString placeholder;
            double placeholderMinWidth = 72;
        };
        std::optional<KeyForm> keyForm;
    };

    explicit ShortcutRecorderView(Inputs inputs, QWidget* parent = nullptr);

    void setShortcut(std::optional<ShortcutConfig> shortcut);
    std::optional<ShortcutConfig> shortcut() const { return m_in.shortcut; }
    void setValidationIssue(const std::optional<ShortcutValidationIssue>& issue);
    void resetToDefault() override;

private:
    void refresh() override;
    void clear() override;
    bool record(const KeyEvent& event) override;

    Inputs m_in;
};
