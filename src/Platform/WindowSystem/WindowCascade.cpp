#include "WindowCascade.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowCascade {

QRect place(const QRect& wanted, const QList<QRect>& open, const QRect& available, int step) {
    const auto taken = [&](const QPoint& topLeft) {
        for (const QRect& r : open)
            if ((r.topLeft() - topLeft).manhattanLength() < step / 2)
                return true;
        return false;
    };
    QRect placed = wanted;
    int columns = 0;
    // Bounded: a screen full of windows takes the last place tried rather than looping.
    for (int tries = 0; tries < 64 && taken(placed.topLeft()); ++tries) {
        placed.translate(step, step);
        // Off the screen's free area: a new column from its top.
        if (available.contains(wanted) && !available.contains(placed))
            placed.moveTopLeft(available.topLeft() + QPoint(step * ++columns, 0));
    }
    return placed;
}

QRect place(const QRect& wanted, const std::function<bool(const QWidget*)>& sameKind) {
    QList<QRect> open;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && sameKind(w))
            open << w->geometry();
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return place(wanted, open, screen ? screen->availableGeometry() : QRect(), 28);
}

} // namespace WindowCascade
