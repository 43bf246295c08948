#pragma once

#include <functional>

// When the display connection breaks (the X server ended, or it cut this client off), Qt's X11
// platform ends the process with exit() at once: nothing of the quit road runs, and the objects
// that exit() tears down are half gone by the time an exit handler could look at them. Qt warns
// just before; `handler` runs there, on the main thread, while everything is still alive.
namespace DisplayConnectionLoss {

// Once per process; later calls replace the handler.
void onLoss(std::function<void()> handler);

} // namespace DisplayConnectionLoss
