#pragma once

#include "Platform/Keyboard/KeyEvent.h"
#include "ShortcutValidationIssue.h"

#include <QColor>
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

// Where an annotation tool can be used.
enum class AnnotationToolContext { screenshotOnly, recordingOnly, both };

struct AnnotationToolBadge {
    QString label;
    QColor color;
    bool operator==(const AnnotationToolBadge& other) const { return label == other.label; }
};
std::vector<AnnotationToolBadge> badges(AnnotationToolContext context);

// The settings row of one annotation tool's single-key shortcut. The owner decides in `onChanged`
// whether a key (or clearing it) is taken and feeds the accepted key back through setShortcut.
class SingleKeyRecorderView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString toolIcon;
        QString toolName;
        std::optional<QString> shortcut; // one character
        bool isEnabled = true;
        std::optional<ShortcutValidationIssue> validationIssue;
        std::function<bool(std::optional<QString>)> onChanged;
        std::function<void(bool)> onEnabledChanged;
        std::optional<QString> conflictingToolName; // another tool that uses this key
        AnnotationToolContext context = AnnotationToolContext::screenshotOnly;
        std::optional<QString> defaultShortcut;
        ShortcutRecordingSuppression* suppression = nullptr; // default: the application's
    };

    explicit SingleKeyRecorderView(Inputs inputs, QWidget* parent = nullptr);
    ~SingleKeyRecorderView() override;

    void setShortcut(std::optional<QString> key);
    void setSwitchState(bool on);
    void setValidationIssue(std::optional<ShortcutValidationIssue> issue);
    void setConflictingToolName(std::optional<QString> name);

    bool isRecording() const { return m_isRecording; }
    ShortcutKeycapButton* keycapButton() const { return m_button; }
    ShortcutResetButton* resetButton() const { return m_reset; }
    QLabel* usedByLabel() const { return m_usedBy; }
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
    QLabel* m_usedBy;
    QLabel* m_switchCaption;
    QCheckBox* m_toggle;
    ShortcutValidationHighlight* m_highlight;
};
