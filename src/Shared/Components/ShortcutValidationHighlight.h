#pragma once

#include "ShortcutValidationIssue.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class QLabel;
class QWidget;
class ShortcutKeycapButton;

// At most one validation popover is open in the whole application.
namespace ShortcutValidationPopoverCoordinator {
void show(const QString& id, std::function<void()> dismiss);
void clear(const QString& id);
std::optional<QString> activeID();
} // namespace ShortcutValidationPopoverCoordinator

// Tints a recorder's key-cap button in the colour of its validation issue, and states a new issue
// in a small popover under the button for four seconds.
class ShortcutValidationHighlight : public QObject {
    Q_OBJECT
public:
    // A button shown with an issue already present is tinted, without a popover.
    ShortcutValidationHighlight(ShortcutKeycapButton* button,
                                std::optional<ShortcutValidationIssue> issue = std::nullopt);
    ~ShortcutValidationHighlight() override;

    void setIssue(const std::optional<ShortcutValidationIssue>& issue);
    const std::optional<ShortcutValidationIssue>& issue() const { return m_issue; }
    bool isPopoverShown() const;
    QWidget* popover() const;
    QString instanceID() const { return m_instanceID; }

    static QColor severityColor(ShortcutValidationSeverity severity);
    static QString iconName(ShortcutValidationSeverity severity);
    static constexpr int dismissAfterMs = 4000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPopover();
    void hidePopover();
    void applyTint();

    QPointer<ShortcutKeycapButton> m_button;
    std::optional<ShortcutValidationIssue> m_issue;
    QString m_instanceID;
    QTimer m_dismissTimer;
    QWidget* m_popover = nullptr;
};
