#pragma once

#include <functional>

class QObject;

// Calls `onChange` on `context`'s thread, queued and while `context` lives, whenever a screen is
// added or removed or one's geometry changes (screens added later included). Does nothing without
// a QGuiApplication.
void watchScreenChanges(QObject* context, const std::function<void()>& onChange);
