#pragma once

#include <optional>

class QKeyEvent;

// The keys of the timeline's rows: Left and Right step by a frame, with Shift by a second.
namespace TimelineKeys {

// A frame of the recorder's 30 frames a second: the document knows no rate of its own.
inline constexpr double frameSeconds = 1.0 / 30;
inline constexpr double shiftStepSeconds = 1.0;

// The signed seconds an arrow key steps; none for other keys and other modifiers.
std::optional<double> arrowStep(const QKeyEvent& event);

} // namespace TimelineKeys
