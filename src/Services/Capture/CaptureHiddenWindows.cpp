/*
 * Marks a held window with a dynamic property on the widget itself, so the mark disappears
 * together with the widget.
 */
#include "Services/Capture/CaptureHiddenWindows.h"

#include <QVariant>
#include <QWidget>

namespace CaptureHiddenWindows {

namespace {
constexpr const char* heldProperty = "zrHiddenForCapture";
}

void hold(QWidget* window) {
    if (window)
        window->setProperty(heldProperty, true);
}

void release(QWidget* window) {
    // Setting an invalid QVariant removes a dynamic property.
    if (window)
        window->setProperty(heldProperty, QVariant());
}

bool holds(const QWidget* window) {
    return window && window->property(heldProperty).toBool();
}

} // namespace CaptureHiddenWindows
