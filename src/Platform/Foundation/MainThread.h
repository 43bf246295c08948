#pragma once

#include <functional>

class QObject;

// Hand-offs to the Qt event loop of the main thread.
namespace MainThread {

bool isCurrent();
// Runs `fn` on the main thread at a later turn of the event loop (also when called from it).
void async(std::function<void()> fn);
// As async, but dropped when `context` is destroyed before it runs.
void async(QObject* context, std::function<void()> fn);
// Runs `fn` on the main thread after `milliseconds`.
void after(int milliseconds, QObject* context, std::function<void()> fn);

} // namespace MainThread
