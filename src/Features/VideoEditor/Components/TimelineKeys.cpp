#include "TimelineKeys.h"

#include <QKeyEvent>

namespace TimelineKeys {

std::optional<double> arrowStep(const QKeyEvent& event) {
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

} // namespace TimelineKeys
