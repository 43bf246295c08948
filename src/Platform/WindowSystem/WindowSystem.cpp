// What WindowSystem.h offers alike on every backend, built on what the backend defines.
#include "WindowSystem.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace WindowSystem {

void makeTranslucent(QWidget* window, const std::function<void(bool composited)>& apply) {
    if (!window)
        return;
    // Asked for once the native window exists, the attribute would leave it a visual without
    // alpha: a compositor then shows black wherever it paints nothing.
    Q_ASSERT(!window->internalWinId());
    window->setAttribute(Qt::WA_TranslucentBackground);
    if (apply) {
        apply(hasCompositingManager());
        watchCompositing(window, apply);
    }
}

QRegion roundedShape(const QRect& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace WindowSystem
