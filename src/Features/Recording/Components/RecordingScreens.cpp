/*
 * Reads the monitors from Qt and turns their geometry into the y-up points that window placement
 * works in. Nothing is cached: space() and current() ask again on each call, so a list describes
 * the monitors only as they were when it was made.
 */
#include "RecordingScreens.h"

#include "Platform/Geometry/CGRectMath.h"
#include "Platform/WindowSystem/DisplayDirectory.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace RecordingScreens {

ScreenSpace space() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return ScreenSpace(primary ? primary->geometry() : QRect());
}

std::vector<RecordingScreen> current() {
    // One space serves the whole list, so all its frames share an origin.
    const ScreenSpace s = space();
    const auto displays = DisplayDirectory::system().displays();
    std::vector<RecordingScreen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect root = screen->geometry();
        QRect available = screen->availableGeometry();
        if (available.isEmpty())
            available = root;
        // A scaled monitor's points are rounded: only its pixels say where its last row lies.
        QRect pixels;
        // Displays are matched by name; without a match the pixels stay empty, as they do at a
        // ratio of 1.
        if (screen->devicePixelRatio() != 1)
            for (const DisplayDirectory::Display& d : displays)
                if (d.name == screen->name())
                    pixels = d.frame;
        screens.push_back({root, s.fromRoot(QRectF(root)), s.fromRoot(QRectF(available)), pixels});
    }
    return screens;
}

QRectF desktopFrame(const std::vector<RecordingScreen>& screens) {
    QRectF box = CGRectMath::null();
    for (const RecordingScreen& s : screens)
        box = CGRectMath::unionOf(box, s.frame);
    return box;
}

QRectF visibleFrameFor(const QRectF& rect, const std::vector<RecordingScreen>& screens,
                       const QPointF& pointer) {
    // The first overlap wins, not the largest: with monitors listed as 0 to 1920 and 1920 to 3840,
    // a rectangle from 1900 to 2500 goes to the first.
    for (const RecordingScreen& s : screens)
        if (CGRectMath::intersects(s.frame, rect))
            return s.visibleFrame;
    for (const RecordingScreen& s : screens)
        if (CGRectMath::containsPoint(s.frame, pointer))
            return s.visibleFrame;
    return screens.empty() ? QRectF() : screens.front().visibleFrame;
}

} // namespace RecordingScreens
