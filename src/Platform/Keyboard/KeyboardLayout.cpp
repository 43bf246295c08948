/*
 * Keeps the process-wide layout pointer in an atomic; the layout is not owned, so it must outlive
 * its use.
 */
#include "KeyboardLayout.h"

#include <atomic>

namespace {
std::atomic<const KeyboardLayout*> g_current{nullptr};
}

const KeyboardLayout* KeyboardLayout::current() {
    return g_current.load();
}
void KeyboardLayout::setCurrent(const KeyboardLayout* layout) {
    g_current.store(layout);
}
