#pragma once

#include "Features/QuickAccess/Models/QuickAccessActionSlot.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QuickAccessActionConfigurationStore;
class QuickAccessManager;
class QuickAccessSettingsPreviewCard;
class QuickAccessSwipeActionStore;
class SettingsForm;

// One action of the list: a grip that reorders the list, the action's symbol and title, the badge
// naming its slot on the card, and its switch. Dragging the rest of the row carries the action to
// the card preview. The row takes only reorder drags.
class QuickAccessActionConfigurationRow : public QWidget {
    Q_OBJECT
public:
    explicit QuickAccessActionConfigurationRow(QuickAccessActionKind action, QWidget* parent = nullptr);

    QuickAccessActionKind action() const { return m_action; }
    QLabel* grip() const { return m_grip; }
    QLabel* badge() const { return m_badge; }
    QCheckBox* enabledSwitch() const { return m_switch; }
    bool showsDivider() const { return m_divider; }
    bool isHighlighted() const { return m_highlighted; }
    void present(std::optional<QuickAccessActionSlot> assignedSlot, bool enabled, bool divider, bool dragged);

    std::function<void(QuickAccessActionConfigurationRow*)> startReorder;
    std::function<void(QuickAccessActionConfigurationRow*)> startActionDrag;
    // A reorder drag entered the row; answers whether the row takes it.
    std::function<bool(QuickAccessActionConfigurationRow*)> reorderEntered;
    std::function<void()> reorderDropped;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintGrip();

    QuickAccessActionKind m_action;
    QLabel* m_grip;
    QLabel* m_badge;
    QCheckBox* m_switch;
    QPoint m_pressAt;
    bool m_pressedBody = false;
    bool m_gripHovered = false;
    bool m_divider = true;
    bool m_highlighted = false;
};

// The first two sections of the quick-access pane: the card preview, then the list of the seven
// card actions in their order, each with its switch and placement, and "Reset Actions". It keeps
// only the state of a reorder drag; everything else is read from the stores as they publish.
class QuickAccessActionCustomizationView : public QObject {
    Q_OBJECT
public:
    QuickAccessActionCustomizationView(QuickAccessManager& manager,
                                       QuickAccessActionConfigurationStore& actions,
                                       QuickAccessSwipeActionStore& swipeActions, SettingsForm* form,
                                       QWidget* parent);

    QuickAccessSettingsPreviewCard* preview() const { return m_preview; }
    QuickAccessActionConfigurationRow* row(QuickAccessActionKind action) const {
        return m_rows.value(action);
    }
    QList<QuickAccessActionKind> shownOrder() const;
    QPushButton* resetButton() const { return m_reset; }

    // The offset handed to the store's move so that the dragged action lands on the entered row.
    static int reorderDestination(int from, int targetIndex);
    // A reorder drag: the action whose grip is dragged; entering a row moves it to that row.
    void beginReorder(QuickAccessActionKind action);
    bool reorderEntered(QuickAccessActionKind target);
    void endReorder();
    std::optional<QuickAccessActionKind> draggedAction() const { return m_dragged; }
    void resetActions();

private:
    void refresh();
    void startReorderDrag(QuickAccessActionConfigurationRow* row);
    void startActionDrag(QuickAccessActionConfigurationRow* row);

    QuickAccessManager& m_manager;
    QuickAccessActionConfigurationStore& m_actions;
    QuickAccessSwipeActionStore& m_swipes;
    QuickAccessSettingsPreviewCard* m_preview = nullptr;
    QVBoxLayout* m_list = nullptr;
    QHash<QuickAccessActionKind, QuickAccessActionConfigurationRow*> m_rows;
    QPushButton* m_reset = nullptr;
    std::optional<QuickAccessActionKind> m_dragged;
    // Each grip drag's own number: a late end of an earlier drag leaves a newer one alone.
    quint64 m_dragNumber = 0;
};
