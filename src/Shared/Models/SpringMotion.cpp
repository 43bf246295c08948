/*
 * Evaluates the closed-form motion of a damped spring, and a bound that tells when it has come to
 * rest.
 */
#include "SpringMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SpringMotion {

double position(double t, double response, double dampingFraction) {
    // Written as a negation so that NaN also takes this branch.
    if (!(t > 0))
        return 0;
    if (!(response > 0))
        return 1;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = std::clamp(dampingFraction, 0.0, 1.0);
    const double decay = std::exp(-zeta * omega * t);
    // At critical damping the frequency below would be 0, and the general formula would divide by
    // it.
    if (zeta >= 1)
        return 1 - decay * (1 + omega * t);
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - decay * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
}

bool settled(double t, double response, double dampingFraction, double tolerance) {
    if (!(t > 0))
        return false;
    if (!(response > 0))
        return true;
    // The envelope of the oscillation bounds every later distance from 1.
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = std::clamp(dampingFraction, 0.0, 1.0);
    // Without damping the spring swings forever.
    if (zeta <= 0)
        return false;
    // With response 1, damping 0.5 and t = 1 the bound is about 0.05, not yet settled.
    const double bound = zeta >= 1 ? std::exp(-omega * t) * (1 + omega * t)
                                   : std::exp(-zeta * omega * t) / std::sqrt(1 - zeta * zeta);
    return bound < tolerance;
}

} // namespace SpringMotion
