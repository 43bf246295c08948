#pragma once

#include <QList>
#include <QRect>
#include <optional>

class QObject;

// Windows of ours left on a screen that went away (a monitor unplugged or switched off, a mode
// made smaller) come back wholly on a screen that is there. A window within the screens, across
// a seam too, stays where it is; so does one that follows its screen itself
// (`placesItselfOnScreenChangesProperty`).
namespace LostScreenWindows {

// Logs every change of the screens and brings windows back after it, while `context` lives.
void install(QObject* context);

// Where a window whose frame is `frame` goes among screens of `geometries` (with `available`,
// their areas less the panels, in the same order): nothing when it lies within the screens;
// else wholly inside the available area of the screen it overlaps most (the nearest when it
// overlaps none), as large as it was where that fits.
std::optional<QRect> broughtBack(const QRect& frame, const QList<QRect>& geometries,
                                 const QList<QRect>& available);

} // namespace LostScreenWindows
