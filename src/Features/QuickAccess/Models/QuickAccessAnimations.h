#pragma once

// The curves of the card's movements, as functions of the seconds since a change began. They
// hold no platform state, so the views and their tests share them.
namespace QuickAccessAnimations {

// The revealed action buttons: a bouncy spring, each button starting a little after the one before.
constexpr double buttonRevealResponse = 0.25;
constexpr double buttonRevealDamping = 0.6;
constexpr double buttonRevealStagger = 0.05;
// The hover dim, the thumbnail's blur and the overlay's scale.
constexpr double hoverOverlayDuration = 0.15;
// A swiped card springing back to rest, and flying off the stack.
constexpr double swipeReturnResponse = 0.3;
constexpr double swipeReturnDamping = 0.7;
constexpr double swipeFlyOffDuration = 0.2;

// Ease-out over `duration` seconds, from 0 to 1 and then 1.
double easeOut(double t, double duration);

} // namespace QuickAccessAnimations
