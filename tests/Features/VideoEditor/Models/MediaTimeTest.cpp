/*
 * Checks the exact rational time type, a tick count over a timescale, through comparison,
 * conversion from seconds, clamping and arithmetic. The tests mix timescales on purpose, so a
 * result that is only right within one timescale fails. Invalid and indefinite values run through
 * the same operations to pin down where they spread and where they are refused.
 */
#include "Features/VideoEditor/Models/MediaTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MediaTime, ComparesAcrossTimescales) {
    // Both are 15 s: 9000 / 600 and 900000 / 60000. Equality goes by the time, not by the stored
    // pair.
    EXPECT_EQ(MediaTime(9000, 600), MediaTime(900000, 60000));
    EXPECT_LT(MediaTime(8999, 600), MediaTime(900000, 60000));
    EXPECT_GT(MediaTime(1, 60000), MediaTime(0, 600));
    // Ten hours at 60000 against a coarse timescale: the cross products need more than 64 bits.
    const MediaTime tenHours(int64_t(36000) * 60000, 60000);
    EXPECT_EQ(tenHours, MediaTime(36000 * 600, 600));
    // Here a cross product is INT64_MAX times 60000, which would wrap in 64 bits and could turn
    // the order round.
    EXPECT_LT(tenHours, MediaTime(std::numeric_limits<int64_t>::max(), 600));
    EXPECT_EQ(*tenHours.seconds(), 36000.0);
}

TEST(MediaTime, FromSecondsRoundsToTheNearestTick) {
    struct Case {
        double seconds;
        int64_t value;
    } cases[] = {{1.0 / 600 * 0.49, 0}, {1.0 / 600 * 0.51, 1}, {2.5 / 600, 3}, {-2.5 / 600, -3}, {9, 5400}};
    for (const auto& c : cases) {
        const MediaTime t = MediaTime::fromSeconds(c.seconds);
        EXPECT_EQ(t.value(), c.value) << c.seconds;
        EXPECT_EQ(t.timescale(), 600);
    }
    // 36000 s times 60000 is 2160000000, just past the 32-bit maximum of 2147483647.
    EXPECT_EQ(MediaTime::fromSeconds(36000, 60000).value(), int64_t(2160000000));
}

TEST(MediaTime, InvalidAndIndefiniteTimesAreRefused) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_FALSE(MediaTime::fromSeconds(bad).isValid()) << bad;
    EXPECT_FALSE(MediaTime(5, 0).isValid());

    const MediaTime lo(0, 600), hi(600, 600);
    for (MediaTime bad : {MediaTime::invalid(), MediaTime::indefinite()}) {
        EXPECT_FALSE(bad.seconds());
        EXPECT_FALSE(bad.clamped(lo, hi));
        // An unusable bound refuses the clamp just as an unusable value does, although 5 / 600
        // lies within the range.
        EXPECT_FALSE(MediaTime(5, 600).clamped(bad, hi));
    }
    EXPECT_FALSE(MediaTime(5, 600).clamped(hi, lo)) << "reversed bounds";
    EXPECT_EQ(*MediaTime(-5, 600).clamped(lo, hi), lo);
    EXPECT_EQ(*MediaTime(1200, 600).clamped(lo, hi), hi);
    EXPECT_EQ(*MediaTime(30000, 60000).clamped(lo, hi), MediaTime(300, 600));

    EXPECT_TRUE(MediaTime::invalid() == MediaTime::invalid());
    // An invalid time equals itself but has no order against a number, so both < and >= are false;
    // negating one doesn't give the other.
    EXPECT_FALSE(MediaTime::invalid() < lo);
    EXPECT_FALSE(MediaTime::invalid() >= lo);
    EXPECT_GT(MediaTime::indefinite(), MediaTime(std::numeric_limits<int64_t>::max(), 1));
}

TEST(MediaTime, AddsAndSubtractsExactly) {
    EXPECT_EQ(MediaTime(600, 600) + MediaTime(1000, 60000), MediaTime(61000, 60000));
    // The sum needs a timescale that holds both terms: 600 / 600 becomes 60000 / 60000, plus 1000
    // gives 61000.
    EXPECT_EQ((MediaTime(600, 600) + MediaTime(1000, 60000)).timescale(), 60000);
    // Neither 3 nor 7 can hold the sum, so it moves to 21: 7 / 21 + 3 / 21.
    EXPECT_EQ(MediaTime(1, 3) + MediaTime(1, 7), MediaTime(10, 21));
    EXPECT_EQ(MediaTime(600, 600) - MediaTime(1200, 600), MediaTime(-1, 1));
    EXPECT_TRUE((MediaTime(1, 600) + MediaTime::indefinite()).isIndefinite());
    EXPECT_FALSE((MediaTime::indefinite() - MediaTime::indefinite()).isValid());
    EXPECT_FALSE((MediaTime(1, 600) + MediaTime::invalid()).isValid());
    EXPECT_FALSE((MediaTime(std::numeric_limits<int64_t>::max(), 600) + MediaTime(1, 600)).isValid())
        << "an overflow is no time";
}
