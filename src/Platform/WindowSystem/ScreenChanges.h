#pragma once

#include <functional>

class QObject;

// Calls `onChange` on `context`'s thread, queued and while `context` lives, whenever a screen is
// added or removed or one's geometry changes (screens added later included). Does nothing without
// a QGuiApplication.
void watchScreenChanges(QObject* context, const std::function<void()>& onChange);

// A top-level window that keeps itself on a screen that is there when its own goes away (a panel
// anchored to a corner, an overlay of one screen) carries this dynamic property, set true: the
// application's move of windows left on a lost screen passes over it.
inline constexpr const char* placesItselfOnScreenChangesProperty = "zrPlacesItselfOnScreenChanges";
