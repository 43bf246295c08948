#pragma once

#include "MenuBarItemKind.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;

// One status-menu item in the Menu Bar pane: a drag handle, the item's symbol and title, and
// the switch that shows it in the tray menu. The whole row takes reorder drags of its group.
class MenuBarItemRow : public QWidget {
    Q_OBJECT
public:
    static inline const QString reorderMimeType = QStringLiteral("com.zurivedizoduvu.menu-bar-reorder");

    MenuBarItemRow(MenuBarItemKind item, QWidget* parent = nullptr);

    MenuBarItemKind item() const { return m_item; }
    QCheckBox* visibilitySwitch() const { return m_switch; }
    QLabel* handle() const { return m_handle; }
    void setShownVisible(bool visible);
    void setHighlighted(bool highlighted);

    // A drag from the handle starts; `entered` is told when a drag of this pane enters the row.
    std::function<void(MenuBarItemRow*)> startDrag;
    std::function<bool(MenuBarItemRow*)> entered;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    MenuBarItemKind m_item;
    QLabel* m_handle = nullptr;
    QCheckBox* m_switch = nullptr;
    QPoint m_pressAt;
    bool m_highlighted = false;
};
