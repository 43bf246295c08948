/*
 * Turns arrow keys into signed time steps and decides from the focused widget whether Space goes
 * to playback, through a dynamic property that passSpaceToPlay sets and spacePlaysWith looks up.
 */
#include "TimelineKeys.h"

#include <QKeyEvent>
#include <QWidget>

namespace TimelineKeys {

std::optional<double> arrowStep(const QKeyEvent& event, double frameSeconds) {
    // Arrows on the numeric keypad carry KeypadModifier; left in, it would fail the test below.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return std::nullopt;
    const double step = modifiers == Qt::ShiftModifier ? shiftStepSeconds : frameSeconds;
    if (event.key() == Qt::Key_Left)
        return -step;
    if (event.key() == Qt::Key_Right)
        return step;
    return std::nullopt;
}

namespace {
constexpr const char* spacePlaysProperty = "zrSpacePlays";
} // namespace

void passSpaceToPlay(QWidget& widget) {
    widget.setProperty(spacePlaysProperty, true);
}

bool spacePlaysWith(const QWidget* focus) {
    if (!focus)
        return true;
    // The climb ends at the first window, so a marked parent does not extend into its popup.
    for (const QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(spacePlaysProperty).toBool())
            return true;
    // The window itself, or a widget that takes no keys of its own.
    return focus->isWindow() || focus->focusPolicy() == Qt::NoFocus;
}

} // namespace TimelineKeys
