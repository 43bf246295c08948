#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <optional>

class QScreen;

// The screen the user works on, and display identifiers. A display identifier is the RandR id
// of the monitor whose name is the QScreen's name (DisplayDirectory); every part of the system
// that names a display uses this one mapping.
namespace ScreenUtility {

// The first screen, in Qt's screen order, holding the pointer; else the primary screen; else the
// first screen. Null only while no screen is attached at all, which callers must handle.
QScreen* activeScreen();
quint32 activeDisplayID();
// The first screen whose displayID(of:) equals `displayID`; null when none does.
QScreen* screen(quint32 displayID);
// The identifier of the monitor named as the screen; the main display's for an unknown screen.
quint32 displayID(const QScreen* screen);
// The primary monitor's identifier (the first monitor's without a primary; 1 without any).
quint32 mainDisplayID();

// The index of the first frame holding `point`. Frames hold whole pixels: a point on a frame's
// left or top edge is inside, one just past its right or bottom edge is not.
std::optional<qsizetype> indexOfFrameContaining(const QList<QRect>& frames, QPoint point);

} // namespace ScreenUtility
