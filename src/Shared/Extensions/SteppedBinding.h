#pragma once

#include "Shared/Extensions/Binding.h"

// Sliders over stepped settings: the binding reads the stored value as it is and rounds and
// clamps what is written.
//
// Writing v: v / step rounded to the nearest whole number (halves away from zero), times step;
// a result at or below the lower bound becomes the lower bound, then one above the upper bound
// becomes the upper bound. Not-a-number and infinite writes are dropped (the stored value stays),
// so a broken slider value never reaches a setting. A zero or non-finite step skips the rounding
// and only clamps.
double steppedValue(double value, double step, double lowerBound, double upperBound);
float steppedValue(float value, float step, float lowerBound, float upperBound);

// The float variant computes in single precision, the double one (also the coordinate type) in
// double precision.
Binding<double> stepped(const Binding<double>& binding, double step, double lowerBound, double upperBound);
Binding<float> stepped(const Binding<float>& binding, float step, float lowerBound, float upperBound);
