/*
 * Turns a list of entries into a menu and opens it with one of its last items under the pointer.
 * showMenu() picks that item, measures how far its centre lies below the menu's top, shifts the
 * menu up by that distance and keeps it within the screen. The position helpers work on plain
 * values and need no menu.
 */
#include "QuickAccessContextMenuPresenter.h"

#include "Platform/Symbols/SymbolImage.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

bool QuickAccessContextMenuPresenter::hasMenuItems(const QList<QuickAccessContextMenuEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [](const auto& e) { return e.kind == QuickAccessContextMenuEntry::Kind::action; });
}

int QuickAccessContextMenuPresenter::menuItemIndexNearCursor(const QList<bool>& isSeparator) {
    // The item before the last is preferred: with 5 entries, index 3. If that is a separator, the
    // search runs upward from the last entry. An empty list gives 0.
    const int n = int(isSeparator.size());
    const int preferred = std::max(n - 2, 0);
    if (preferred < n && !isSeparator.at(preferred))
        return preferred;
    for (int i = n - 1; i >= 0; --i)
        if (!isSeparator.at(i))
            return i;
    return 0;
}

double QuickAccessContextMenuPresenter::verticalOffsetToItemCenter(int index,
                                                                   const QList<bool>& isSeparator) {
    // For index 2 in item, separator, item this is topInset + itemHeight + separatorHeight +
    // itemHeight / 2. An index past the end gives the full height of the rows.
    double offset = topInset;
    for (int i = 0; i < index && i < isSeparator.size(); ++i)
        offset += isSeparator.at(i) ? separatorHeight : itemHeight;
    if (index < isSeparator.size())
        offset += (isSeparator.at(index) ? separatorHeight : itemHeight) / 2;
    return offset;
}

QPointF QuickAccessContextMenuPresenter::menuTopLeft(QPointF pointer, double offset, QSizeF size,
                                                     std::optional<QRectF> available) {
    double x = pointer.x() - pointerInset;
    // Puts the chosen item's centre level with the pointer.
    double y = pointer.y() - offset;
    if (!available)
        return {x, y};
    // The right and top edges are applied last, so they win when the menu does not fit.
    x = std::max(x, available->left() + screenMargin);
    x = std::min(x, available->right() - size.width() - screenMargin);
    y = std::min(y, available->bottom() - size.height() - screenMargin);
    y = std::max(y, available->top() + screenMargin);
    return {x, y};
}

QMenu* QuickAccessContextMenuPresenter::buildMenu(const QList<QuickAccessContextMenuEntry>& entries,
                                                  QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The menu deletes itself when it closes, so a caller must not use the returned pointer after
    // that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& entry : entries) {
        if (entry.kind == QuickAccessContextMenuEntry::Kind::separator) {
            // A separator is an action of the menu too, which keeps the indexes of entries and
            // actions() equal; showMenu() relies on this.
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        const QImage image = SymbolImage::image(entry.systemImage, 16, menu->palette().color(QPalette::Text));
        if (!image.isNull())
            action->setIcon(QIcon(QPixmap::fromImage(image)));
        action->setEnabled(entry.isEnabled);
        // The closure is copied into the connection, since the list of entries may be gone by the
        // time an item is chosen.
        QObject::connect(action, &QAction::triggered, menu, [run = entry.action] {
            if (run)
                run();
        });
    }
    return menu;
}

QMenu* QuickAccessContextMenuPresenter::showMenu(const QList<QuickAccessContextMenuEntry>& entries,
                                                 QPointF pointer, QWidget* parent) {
    // A list with nothing but separators opens no menu, and the null result tells the caller so.
    if (!hasMenuItems(entries))
        return nullptr;
    QMenu* menu = buildMenu(entries, parent);
    QList<bool> separators;
    for (const auto& entry : entries)
        separators << (entry.kind == QuickAccessContextMenuEntry::Kind::separator);
    const int index = menuItemIndexNearCursor(separators);
    // The style must be applied before measuring, or the size hint could differ from the menu that
    // appears.
    menu->ensurePolished();
    QSizeF size = menu->sizeHint();
    double offset = verticalOffsetToItemCenter(index, separators);
    // The menu's own geometry of that item, when the style gives one, beats the fixed heights.
    if (const QRect item = menu->actionGeometry(menu->actions().value(index)); item.isValid())
        offset = item.center().y();
    // Without a usable size hint the size is estimated: two items and a separator give 12 + 2 *
    // itemHeight + separatorHeight.
    if (size.width() <= 0 || size.height() <= 0) {
        double height = 12;
        for (bool s : separators)
            height += s ? separatorHeight : itemHeight;
        size = {fallbackWidth, height};
    }
    // The pointer may lie on no screen; the parent's screen and then the primary one stand in.
    // With none at all the position is not limited.
    QScreen* screen = QGuiApplication::screenAt(pointer.toPoint());
    if (!screen && parent)
        screen = parent->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const std::optional<QRectF> available =
        screen ? std::optional<QRectF>(screen->availableGeometry()) : std::nullopt;
    // popup() returns at once, so the menu is still open when the caller gets it.
    menu->popup(menuTopLeft(pointer, offset, size, available).toPoint());
    return menu;
}
