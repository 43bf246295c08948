#pragma once

#include "Services/Capture/CaptureOverlayShortcut.h"
#include "Shared/Components/ShortcutValidationIssue.h"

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

// The row of a key that works inside the capture overlay: a single key, or a combination that is
// a hot key of its own. Unlike the global rows a refused key keeps it recording, until a key is
// taken, Escape, a clear key, its switch, or the row leaving the screen.
class CaptureOverlayShortcutRecorderRow : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString label;
        QString description;
        std::optional<CaptureOverlayShortcut> shortcut;
        std::optional<CaptureOverlayShortcut> defaultShortcut;
        bool isEnabled = true;
        std::optional<ShortcutValidationIssue> validationIssue;
        std::function<bool(std::optional<CaptureOverlayShortcut>)> onShortcutChanged;
        std::function<void(bool)> onEnabledChanged;
        ShortcutRecordingSuppression* suppression = nullptr; // default: the application's
    };

    explicit CaptureOverlayShortcutRecorderRow(Inputs inputs, QWidget* parent = nullptr);
    ~CaptureOverlayShortcutRecorderRow() override;

    void setShortcut(std::optional<CaptureOverlayShortcut> shortcut);
    std::optional<CaptureOverlayShortcut> shortcut() const { return m_in.shortcut; }
    void setSwitchState(bool on);
    void setValidationIssue(std::optional<ShortcutValidationIssue> issue);

    bool isRecording() const { return m_isRecording; }
    double rowOpacity() const { return m_in.isEnabled ? 1.0 : 0.62; }
    ShortcutKeycapButton* keycapButton() const { return m_button; }
    ShortcutResetButton* resetButton() const { return m_reset; }
    QCheckBox* toggle() const { return m_toggle; }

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
    QLabel* m_switchCaption;
    QCheckBox* m_toggle;
    ShortcutValidationHighlight* m_highlight;
};
