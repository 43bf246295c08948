#include "Shared/Extensions/SteppedBinding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(SteppedBinding, RoundsHalfAwayFromZeroThenClampsLowerBeforeUpper) {
    struct Case {
        double step, lower, upper, written, stored;
    };
    const Case cases[] = {
        {0.5, 0, 10, 1.25, 1.5}, // half a step rounds up
        {0.5, 0, 10, -0.3, 0},   // -0.5 after rounding, then clamped
        {0.5, 0, 10, 10.3, 10},  // 10.5 after rounding, then clamped
        {0.5, 0, 10, -1.25, 0},  // below the range
        {2, 1, 9, 0.4, 1},       // the bound is stored although it is no multiple of the step
        {2, 1, 9, 9.5, 9},       // 10 after rounding, then clamped
        {2, 1, 9, 8.9, 8},
        {2, 1, 9, 3, 4},      // 1.5 steps: away from zero
        {2, -9, 9, -3, -4},   // and away from zero below it
        {0, 0, 10, 3.3, 3.3}, // a zero step only clamps
        {0, 0, 10, 12, 10},
        {1, 5, 1, 3, 1}, // an inverted range: the upper bound is checked last and wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " range " << c.lower << "..." << c.upper
                                        << " write " << c.written);
        double storage = -100;
        const Binding<double> binding = stepped(bindingTo(storage), c.step, c.lower, c.upper);
        binding(c.written);
        EXPECT_DOUBLE_EQ(storage, c.stored);
    }
}

TEST(SteppedBinding, ReadsTheStoredValueAsItIs) {
    double storage = 3.3;
    const Binding<double> binding = stepped(bindingTo(storage), 0.5, 0, 10);
    EXPECT_DOUBLE_EQ(binding(), 3.3);
}

// A slider that hands over a broken value must not write it into a setting.
TEST(SteppedBinding, DropsNotANumberAndInfinities) {
    for (double broken : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()}) {
        double storage = 4;
        int writes = 0;
        const Binding<double> underlying{[&] { return storage; },
                                         [&](double v) {
                                             storage = v;
                                             ++writes;
                                         }};
        stepped(underlying, 0.5, 0, 10)(broken);
        EXPECT_EQ(writes, 0);
        EXPECT_DOUBLE_EQ(storage, 4);
    }
    float single = 2;
    stepped(bindingTo(single), 0.5f, 0.f, 10.f)(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(single, 2);
}

TEST(SteppedBinding, TheSinglePrecisionVariantComputesInSinglePrecision) {
    float storage = 0;
    stepped(bindingTo(storage), 0.1f, 0.f, 1.f)(0.3f);
    EXPECT_EQ(storage, std::round(0.3f / 0.1f) * 0.1f);
    EXPECT_NE(static_cast<double>(storage), std::round(0.3 / 0.1) * 0.1); // 0.3 in double differs
    EXPECT_EQ(steppedValue(1.25f, 0.5f, 0.f, 10.f), 1.5f);
}
