/*
 * Moves top-level windows back into view after the set of screens changes. install shares a list
 * of the last known screen geometries with its callback. At each change bringBack checks the
 * windows against that old list and the current screens, asks broughtBack for a new frame and
 * applies it. The list is refreshed only afterwards, since the old geometries are what identify a
 * window that covered a vanished screen.
 */
#include "LostScreenWindows.h"

#include "Platform/WindowSystem/ScreenChanges.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace LostScreenWindows {

namespace {

// Gives text such as 800x600+10-20: the plus is added by hand, while a negative number brings its
// own minus.
QString describe(const QRect& r) {
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() < 0 ? QString() : QStringLiteral("+"))
        .arg(r.x())
        .arg(r.y() < 0 ? QString() : QStringLiteral("+"))
        .arg(r.y());
}

// Squared gap between two rectangles, 0 along an axis where they overlap. QRect::right() is left +
// width - 1, so rectangles that merely touch are 1 apart, as with 1919 and 1920. The squares are
// 64-bit so that large gaps do not overflow.
qint64 distanceSquared(const QRect& a, const QRect& b) {
    const qint64 dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const qint64 dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

void bringBack(const QList<QRect>& before) {
    QList<QRect> geometries, available;
    QStringList names;
    for (QScreen* s : QGuiApplication::screens()) {
        geometries << s->geometry();
        available << s->availableGeometry();
        names << s->name() + u' ' + describe(s->geometry());
    }
    logInfo(DiagnosticLogCategory::ui, QStringLiteral("Screens changed"),
            LogContext{{QStringLiteral("screens"), names.join(QStringLiteral(", "))}});
    if (geometries.isEmpty())
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->property(placesItselfOnScreenChangesProperty).toBool() ||
            (w->windowFlags() & Qt::WindowType_Mask) == Qt::Popup ||
            (w->windowFlags() & Qt::WindowType_Mask) == Qt::ToolTip)
            continue;
        const QRect frame = w->frameGeometry();
        // An overlay of a screen that went away is its session's to end.
        if (before.contains(frame) && !geometries.contains(frame))
            continue;
        const auto target = broughtBack(frame, geometries, available);
        if (!target)
            continue;
        // resize() takes the size without the window frame, so the difference is subtracted: a
        // 1000x800 frame around a 1000x770 client, cut to 1000x700, gives a 1000x670 client.
        if (target->size() != frame.size())
            w->resize(w->size() - (frame.size() - target->size()));
        w->move(target->topLeft());
        logInfo(DiagnosticLogCategory::ui, QStringLiteral("Window brought back from a screen that went away"),
                LogContext{{QStringLiteral("window"), w->objectName().isEmpty()
                                                          ? QString::fromLatin1(w->metaObject()->className())
                                                          : w->objectName()},
                           {QStringLiteral("from"), describe(frame)},
                           {QStringLiteral("to"), describe(*target)}});
    }
}

} // namespace

std::optional<QRect> broughtBack(const QRect& frame, const QList<QRect>& geometries,
                                 const QList<QRect>& available) {
    if (frame.isEmpty() || geometries.isEmpty() || geometries.size() != available.size())
        return std::nullopt;
    QRegion screens;
    for (const QRect& g : geometries)
        screens += g;
    if ((QRegion(frame) - screens).isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    qint64 bestOverlap = -1, bestDistance = std::numeric_limits<qint64>::max();
    for (qsizetype i = 0; i < geometries.size(); ++i) {
        const QRect overlap = geometries[i].intersected(frame);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        const qint64 distance = distanceSquared(geometries[i], frame);
        // Overlap decides first, distance only between equal overlaps. Starting at -1 lets a
        // screen without overlap become the first best; a full tie keeps the earlier screen.
        if (area > bestOverlap || (area == bestOverlap && distance < bestDistance)) {
            best = i;
            bestOverlap = area;
            bestDistance = distance;
        }
    }
    const QRect area = available[best].isEmpty() ? geometries[best] : available[best];
    const QSize size = frame.size().boundedTo(area.size());
    // boundedTo above keeps the upper bound from falling below the lower one, as std::clamp
    // requires. With an available area of 1920x1040 at (0, 40), an 800x600 frame at (2500, 100)
    // gets x = 1919 + 1 - 800 = 1120 and keeps y = 100.
    const int x = std::clamp(frame.x(), area.left(), area.right() + 1 - size.width());
    const int y = std::clamp(frame.y(), area.top(), area.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

void install(QObject* context) {
    // Held by a shared_ptr because the callback uses the list after this function has returned.
    auto known = std::make_shared<QList<QRect>>();
    for (QScreen* s : QGuiApplication::screens())
        *known << s->geometry();
    watchScreenChanges(context, [known] {
        bringBack(*known);
        known->clear();
        for (QScreen* s : QGuiApplication::screens())
            *known << s->geometry();
    });
}

} // namespace LostScreenWindows
