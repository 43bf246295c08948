#include "QuickAccessAnimations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace QuickAccessAnimations {

double easeOut(double t, double duration) {
    if (!(t > 0))
        return 0;
    if (!(duration > 0) || t >= duration)
        return 1;
    const double x = t / duration;
    return 1 - (1 - x) * (1 - x) * (1 - x);
}

} // namespace QuickAccessAnimations
