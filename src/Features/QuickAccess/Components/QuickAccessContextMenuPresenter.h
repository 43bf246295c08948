#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

class QMenu;
class QWidget;

// One row of a card's context menu: an action, or the separator before the closing actions.
struct QuickAccessContextMenuEntry {
    enum class Kind { action, separator };
    Kind kind = Kind::action;
    QString title;
    QString systemImage;
    bool isEnabled = true;
    std::function<void()> action;

    static QuickAccessContextMenuEntry separator() { return {Kind::separator, {}, {}, false, {}}; }
};

// Builds a card's context menu from its entries and opens it so that the pointer rests on the
// second-to-last item, kept inside the screen's available area.
class QuickAccessContextMenuPresenter {
public:
    static constexpr double itemHeight = 22;
    static constexpr double separatorHeight = 9;
    static constexpr double topInset = 6;
    static constexpr double fallbackWidth = 220;
    static constexpr double pointerInset = 28;
    static constexpr double screenMargin = 8;

    static bool hasMenuItems(const QList<QuickAccessContextMenuEntry>& entries);
    // The item the pointer should rest on: the second-to-last, or the last that is not a separator.
    static int menuItemIndexNearCursor(const QList<bool>& isSeparator);
    // From the menu's top to the centre of that item, by the fixed item heights.
    static double verticalOffsetToItemCenter(int index, const QList<bool>& isSeparator);
    // The menu's top-left corner for a pointer at `pointer`, in Qt's y-down screen coordinates.
    // `verticalOffset` is from the menu's top to the chosen item's centre. No screen: unclamped.
    static QPointF menuTopLeft(QPointF pointer, double verticalOffset, QSizeF menuSize,
                               std::optional<QRectF> availableGeometry);

    // The menu the entries make (automatic enabling off; each action runs its entry's closure).
    static QMenu* buildMenu(const QList<QuickAccessContextMenuEntry>& entries, QWidget* parent);
    // Opens the menu at the pointer; none when there is nothing to show.
    static QMenu* showMenu(const QList<QuickAccessContextMenuEntry>& entries, QPointF globalPointer,
                           QWidget* parent);
};
