#pragma once

#include <optional>

class QKeyEvent;
class QWidget;

// The keys of the timeline's rows: Left and Right step by a frame of the movie, with Shift by a
// second.
namespace TimelineKeys {

inline constexpr double shiftStepSeconds = 1.0;

// The signed seconds an arrow key steps, a frame being `frameSeconds`; none for other keys and
// other modifiers.
std::optional<double> arrowStep(const QKeyEvent& event, double frameSeconds);

// Space plays and pauses while the keyboard is on the timeline, its rows or the transport (a
// widget marked so, or inside one), or on nothing; any other control keeps Space for itself (a
// combo box opens, a button presses).
void passSpaceToPlay(QWidget& widget);
bool spacePlaysWith(const QWidget* focus);

} // namespace TimelineKeys
