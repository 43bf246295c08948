/*
 * Checks when a list of frame durations counts as a steady frame rate. Synthetic steps, rounded as
 * a container's clock would round them, must give back the rate they were made from, even with a
 * few frames missing; irregular, too few, out-of-range or invalid steps must give none.
 */
#include "Platform/Media/Ffmpeg/FfmpegFrameSteps.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// The steps between `frames` times at `rate`, each kept in `tick`s of seconds as a container does.
std::vector<double> stepsAt(double rate, double tick, int frames = 240) {
    std::vector<double> steps;
    // Times are rounded, not steps, so errors do not add up: 30 fps in milliseconds gives times 0,
    // 33, 67, 100 and steps 33, 34, 33. N frames make N - 1 steps.
    for (int k = 1; k < frames; ++k)
        steps.push_back((std::round(k / rate / tick) - std::round((k - 1) / rate / tick)) * tick);
    return steps;
}

} // namespace

TEST(FrameStepsTest, SteadyMoviesKeepTheirOwnRate) {
    for (const double rate : {12.5, 15.0, 20.0, 24000.0 / 1001, 25.0, 30.0, 48.0, 50.0, 60.0, 90.0, 120.0})
        for (const double tick : {1.0 / 90000, 1.0 / 1000}) {
            SCOPED_TRACE(std::to_string(rate) + " fps in ticks of " + std::to_string(tick));
            const auto found = FfmpegFrameSteps::steadyRate(stepsAt(rate, tick));
            ASSERT_TRUE(found);
            // At 120 fps in milliseconds the steps are 8 or 9 ms; one 8 ms step alone would say
            // 125, outside the 0.24 allowed.
            EXPECT_NEAR(*found, rate, rate * 2e-3);
        }
    // A 30 fps recording that missed three frames is still one.
    std::vector<double> missed = stepsAt(30, 1.0 / 90000, 180);
    // A plain mean over the 179 steps would give 179 × 30 / 182, about 29.5, and fail the check
    // below.
    for (const size_t at : {40, 90, 150})
        missed[at] *= 2;
    const auto found = FfmpegFrameSteps::steadyRate(missed);
    ASSERT_TRUE(found);
    EXPECT_NEAR(*found, 30, 0.01);
}

TEST(FrameStepsTest, UnsteadyFewOrAbsurdStepsHaveNoRate) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> screen; // frames as a screen changed, on a 30 fps grab
    // The steps cycle through 1, 3, 5, 2, 4 thirtieths: whole multiples of one tick, yet no steady
    // rate.
    for (int k = 0; k < 120; ++k)
        screen.push_back(double(1 + (k * 7) % 5) / 30);
    std::vector<double> jittered; // a camera whose frames wander by a tenth
    for (int k = 0; k < 120; ++k)
        jittered.push_back((1 + 0.1 * std::sin(k)) / 30);
    const struct Case {
        const char* name;
        std::vector<double> steps;
    } cases[] = {
        {"a screen's changes", screen},
        {"wandering steps", jittered},
        {"a still screen, a frame every 2/3 s", std::vector<double>(20, 2.0 / 3)},
        {"five frames a second", stepsAt(5, 1.0 / 90000)},
        {"a thousand frames a second", stepsAt(1000, 1.0 / 90000)},
        {"two steps", {1.0 / 30, 1.0 / 30}},
        {"none", {}},
        {"zero steps", std::vector<double>(30, 0.0)},
        {"negative steps", std::vector<double>(30, -1.0 / 30)},
        {"steps that are no number", std::vector<double>(30, nan)},
    };
    // Even spacing is not enough: the 1.5, 5 and 1000 fps lists are regular and still refused.
    for (const Case& c : cases)
        EXPECT_FALSE(FfmpegFrameSteps::steadyRate(c.steps)) << c.name;
}
