#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

// Whether a movie's frames come evenly spaced, read from the steps between their times.
namespace FfmpegFrameSteps {

// Slower than this a movie is a still screen's recording, whose zoom needs frames in between.
inline constexpr double kSlowestSteadyRate = 10;

// The rate of frames that come a steady step apart (seconds), a few missed frames allowed; none
// for too few steps, for steps that wander (frames that came as a screen changed) and for a rate
// below kSlowestSteadyRate or above 240.
inline std::optional<double> steadyRate(std::span<const double> steps) {
    if (steps.size() < 3)
        return std::nullopt;
    std::vector<double> sorted(steps.begin(), steps.end());
    const auto middle = sorted.begin() + std::ptrdiff_t(sorted.size() / 2);
    std::ranges::nth_element(sorted, middle);
    const double base = *middle;
    if (!(base > 0) || !std::isfinite(base))
        return std::nullopt;
    // One frame: within a hundredth of the base, or a millisecond (a container that keeps whole
    // milliseconds writes 30 fps as 33 and 34).
    const double tolerance = std::max(base * 0.01, 0.0011);
    double onBeat = 0, beatSeconds = 0;
    for (const double step : steps)
        if (std::abs(step - base) <= tolerance) {
            onBeat += 1;
            beatSeconds += step;
        }
    if (onBeat < 0.9 * double(steps.size()))
        return std::nullopt;
    const double rate = onBeat / beatSeconds;
    return rate >= kSlowestSteadyRate && rate <= 240 ? std::optional(rate) : std::nullopt;
}

} // namespace FfmpegFrameSteps
