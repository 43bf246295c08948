#pragma once

// A damped spring released from 0 toward 1, as a function of the seconds since its release: the
// curve behind the springy movements of cards and tilted pictures. Pure, so views and tests share it.
namespace SpringMotion {

// The position after `t` seconds: `response` is the period of the undamped spring,
// `dampingFraction` below 1 lets it overshoot. 0 before it starts.
double position(double t, double response, double dampingFraction);
// True once the spring has come to rest within `tolerance` of 1 for good.
bool settled(double t, double response, double dampingFraction, double tolerance = 0.001);

} // namespace SpringMotion
