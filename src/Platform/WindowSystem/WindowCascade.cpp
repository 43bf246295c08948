#include "WindowCascade.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowCascade {

QRect place(const QRect& wanted, const QList<QRect>& open, const QRect& available, int step,
            const QMargins& frame) {
    const auto taken = [&](const QPoint& topLeft) {
        for (const QRect& r : open)
            if ((r.topLeft() - topLeft).manhattanLength() < step / 2)
                return true;
        return false;
    };
    // What the screen shows of a window: its frame, title bar and all.
    const auto fits = [&](const QRect& r) { return available.contains(r.marginsAdded(frame)); };
    QRect placed = wanted;
    int columns = 0;
    // Bounded: a screen full of windows takes the last place tried rather than looping.
    for (int tries = 0; tries < 64 && taken(placed.topLeft()); ++tries) {
        placed.translate(step, step);
        // Off the screen's free area: a new column from its top.
        if (fits(wanted) && !fits(placed))
            placed.moveTopLeft(available.topLeft() + QPoint(frame.left() + step * ++columns, frame.top()));
    }
    return placed;
}

QRect place(const QRect& wanted, const std::function<bool(const QWidget*)>& sameKind) {
    QList<QRect> open;
    QMargins frame;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && sameKind(w)) {
            open << w->geometry();
            // A window of its kind shows the frame the window manager gives the new one.
            const QRect outer = w->frameGeometry(), inner = w->geometry();
            frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom());
        }
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return place(wanted, open, screen ? screen->availableGeometry() : QRect(), 28, frame);
}

QRect centredInside(const QSize& wanted, const QRect& available) {
    // Room for a title bar and borders: the frame of a window not yet shown is not known.
    const QMargins frame(8, 40, 8, 8);
    const QRect room = available.marginsRemoved(frame);
    const QSize size = wanted.boundedTo(room.size()).expandedTo(QSize(1, 1));
    return QRect(room.x() + (room.width() - size.width()) / 2, room.y() + (room.height() - size.height()) / 2,
                 size.width(), size.height());
}

QRect availableAreaUnderPointer() {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
}

} // namespace WindowCascade
