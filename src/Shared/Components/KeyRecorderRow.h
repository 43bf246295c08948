#pragma once

#include "Platform/Keyboard/KeyEvent.h"
#include "ShortcutRecorderControls.h"
#include "ShortcutValidationIssue.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class ShortcutKeyCapture;
class ShortcutRecordingSuppression;
class ShortcutValidationHighlight;

// What every recorder row does alike: its keycap starts a recording, Escape ends it, Delete or
// Forward Delete clears the value, the reset button puts the default back, the optional switch turns
// the row on and off (off ends a recording), and leaving the screen ends a recording, so no key
// capture or hot-key suspension stays behind. A row decides what a key records and how it shows.
class KeyRecorderRow : public QWidget {
    Q_OBJECT
public:
    ~KeyRecorderRow() override;

    bool isRecording() const { return m_isRecording; }
    bool isInteractionEnabled() const { return m_enabled.value_or(true); }
    double rowOpacity() const { return isInteractionEnabled() ? 1.0 : 0.62; }
    ShortcutKeycapButton* keycapButton() const { return m_button; }
    ShortcutResetButton* resetButton() const { return m_reset; }
    QCheckBox* toggle() const { return m_toggle; }
    ShortcutValidationHighlight* highlight() const { return m_highlight; }

    void startRecording();
    void stopRecording();
    // A row without a switch stays on.
    void setSwitchState(bool on);
    virtual void resetToDefault() = 0;

protected:
    // `enabled` is the switch's first state; nothing: the row has no switch.
    KeyRecorderRow(ModifierDomain domain, ShortcutRecordingSuppression* suppression,
                   std::optional<bool> enabled, QWidget* parent);

    // Adds the keycap, the reset and the switch to `row`, named for `title`; flipping the switch
    // calls `onEnabledChanged`.
    void addControls(QHBoxLayout* row, const QString& title,
                     const std::optional<ShortcutValidationIssue>& issue,
                     std::function<void(bool)> onEnabledChanged);
    // Shows `label` and the state of the other controls; reset is offered for a value that is not
    // the default.
    void showState(const ShortcutKeycapButton::Label& label, bool differsFromDefault);

    virtual void refresh() = 0;
    // Delete or Forward Delete while recording.
    virtual void clear() = 0;
    // Any other key while recording; answers whether the recording ends.
    virtual bool record(const KeyEvent& event) = 0;

    void hideEvent(QHideEvent* event) override;

private:
    void handleKey(const KeyEvent& event);

    std::optional<bool> m_enabled;
    bool m_isRecording = false;
    ShortcutKeyCapture* m_capture;
    ShortcutKeycapButton* m_button = nullptr;
    ShortcutResetButton* m_reset = nullptr;
    QLabel* m_switchCaption = nullptr;
    QCheckBox* m_toggle = nullptr;
    ShortcutValidationHighlight* m_highlight = nullptr;
};
