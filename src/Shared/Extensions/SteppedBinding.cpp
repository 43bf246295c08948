/*
 * Snaps numbers to steps and clamps them, as plain functions and as bindings whose setter does so
 * before passing the value on. One template serves both precisions.
 */
#include "Shared/Extensions/SteppedBinding.h"

#include <cmath>

namespace {

template <typename T> T steppedImpl(T value, T step, T lowerBound, T upperBound) {
    T result = value;
    if (step != T(0) && std::isfinite(step))
        result = std::round(value / step) * step;
    // Clamping comes after rounding because rounding can leave the range: with step 4 and bounds 0
    // to 10, 10 becomes 12 and then 10 again. The equality also turns a negative zero into a lower
    // bound of 0.
    if (result <= lowerBound)
        result = lowerBound;
    if (result > upperBound)
        result = upperBound;
    return result;
}

template <typename T>
Binding<T> steppedBinding(const Binding<T>& binding, T step, T lowerBound, T upperBound) {
    // The setter is captured by copy, so the new binding does not refer to the source binding
    // object.
    return {binding.get, [set = binding.set, step, lowerBound, upperBound](T value) {
                if (!std::isfinite(value))
                    return;
                set(steppedImpl(value, step, lowerBound, upperBound));
            }};
}

} // namespace

double steppedValue(double value, double step, double lowerBound, double upperBound) {
    return steppedImpl(value, step, lowerBound, upperBound);
}

float steppedValue(float value, float step, float lowerBound, float upperBound) {
    return steppedImpl(value, step, lowerBound, upperBound);
}

Binding<double> stepped(const Binding<double>& binding, double step, double lowerBound, double upperBound) {
    return steppedBinding(binding, step, lowerBound, upperBound);
}

Binding<float> stepped(const Binding<float>& binding, float step, float lowerBound, float upperBound) {
    return steppedBinding(binding, step, lowerBound, upperBound);
}
