#pragma once

#include "KeyRecorderRow.h"

#include <QColor>
#include <functional>
#include <optional>

class QLabel;
class ShortcutRecordingSuppression;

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
class SingleKeyRecorderView : public KeyRecorderRow {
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

    void setShortcut(std::optional<QString> key);
    void setValidationIssue(const std::optional<ShortcutValidationIssue>& issue);
    void setConflictingToolName(std::optional<QString> name);
    void resetToDefault() override;

    QLabel* usedByLabel() const { return m_usedBy; }

private:
    void refresh() override;
    void clear() override;
    bool record(const KeyEvent& event) override;

    Inputs m_in;
    QLabel* m_usedBy;
};
