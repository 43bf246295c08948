/*
 * Joins Qt's screens to the monitors of DisplayDirectory by comparing names. Lookups from a screen
 * to its id and back both go through displayID, so a screen that matches no monitor carries the
 * main display's id.
 */
#include "ScreenUtility.h"

#include "Platform/WindowSystem/DisplayDirectory.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace ScreenUtility {

std::optional<qsizetype> indexOfFrameContaining(const QList<QRect>& frames, QPoint point) {
    for (qsizetype i = 0; i < frames.size(); ++i)
        if (frames[i].contains(point))
            return i;
    return std::nullopt;
}

QScreen* activeScreen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> frames;
    for (QScreen* s : screens)
        frames << s->geometry();
    // The frames were gathered in the order of the screens, so an index into one list is valid in
    // the other. A pointer in a gap between monitors finds none.
    if (const auto index = indexOfFrameContaining(frames, QCursor::pos()))
        return screens[*index];
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    return screens.isEmpty() ? nullptr : screens.first();
}

quint32 activeDisplayID() {
    return displayID(activeScreen());
}

quint32 mainDisplayID() {
    const auto displays = DisplayDirectory::system().displays();
    for (const auto& d : displays)
        if (d.isPrimary)
            return d.displayID;
    return displays.empty() ? 1 : displays.front().displayID;
}

quint32 displayID(const QScreen* screen) {
    if (screen) {
        const QString name = screen->name();
        for (const auto& d : DisplayDirectory::system().displays())
            if (d.name == name)
                return d.displayID;
    }
    return mainDisplayID();
}

QScreen* screen(quint32 id) {
    // Screens that matched no monitor share the main display's id, so the first of them in Qt's
    // order answers for it.
    for (QScreen* s : QGuiApplication::screens())
        if (displayID(s) == id)
            return s;
    return nullptr;
}

} // namespace ScreenUtility
