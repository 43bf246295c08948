#pragma once

#include "Platform/Keyboard/ShortcutConfig.h"
#include "ShortcutValidationIssue.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class ShortcutKeyCapture;
class ShortcutKeycapButton;
class ShortcutRecordingSuppression;
class ShortcutResetButton;
class ShortcutValidationHighlight;

// One settings row that shows and records a shortcut. It owns no setting: the owner hands in the
// value, decides in `onShortcutChanged` whether a recorded, cleared or reset value is taken, and
// feeds the accepted value back through setShortcut. While it records, the global hot keys are
// suspended and every key press of the application comes here.
class ShortcutRecorderView : public QWidget {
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
    ~ShortcutRecorderView() override;

    void setShortcut(std::optional<ShortcutConfig> shortcut);
    std::optional<ShortcutConfig> shortcut() const { return m_in.shortcut; }
    void setSwitchState(bool on);
    void setValidationIssue(std::optional<ShortcutValidationIssue> issue);

    bool isRecording() const { return m_isRecording; }
    bool isInteractionEnabled() const { return m_in.isEnabled.value_or(true); }
    double rowOpacity() const { return isInteractionEnabled() ? 1.0 : 0.62; }
    ShortcutKeycapButton* keycapButton() const { return m_button; }
    ShortcutResetButton* resetButton() const { return m_reset; }
    QCheckBox* toggle() const { return m_toggle; }
    ShortcutValidationHighlight* highlight() const { return m_highlight; }

    void startRecording();
    void stopRecording();
    void resetToDefault();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void handleKey(const KeyEvent& event);
    void refresh();

    Inputs m_in;
    bool m_isRecording = false;
    ShortcutKeyCapture* m_capture;
    ShortcutKeycapButton* m_button;
    ShortcutResetButton* m_reset;
    QLabel* m_switchCaption = nullptr;
    QCheckBox* m_toggle = nullptr;
    ShortcutValidationHighlight* m_highlight;
};
