/*
 * Checks the mapping between a trimmed clip's own time and its playing time after speed changes. A
 * map is built from speed segments in movie time and a trim range, while its spans and lookups
 * count from the trim start. A table pins spans and scaled lengths; later tests take single
 * lookups, a tiny gap between spans, and random maps on which the two directions must undo each
 * other.
 */
#include "Features/VideoEditor/Services/SpeedTimeMap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Span = SpeedTimeMap::Span;

SpeedSegment speed(double start, double end, double rate, bool enabled = true) {
    SpeedSegment s(QUuid::createUuid(), start, 1, 1, enabled);
    s.duration = end - start; // as stored, before the map's own clamps
    s.rate = rate;
    return s;
}

} // namespace

TEST(SpeedTimeMap, SpansOfTheWorkedExamples) {
    struct Case {
        const char* name;
        std::vector<SpeedSegment> segments;
        double trimStart, trimEnd;
        // Start from the trim start, length in original seconds, rate. In "overlap" the first
        // segment keeps 4 to 8, so the second gets just 8 to 10.
        std::vector<Span> spans;
        // Sum of length / rate over the spans: "one 2x" gives 2 + 2/2 + 6 = 9, and "clamped rate"
        // gives 1/0.25 + 1 = 5.
        double scaled;
    } cases[] = {
        {"none", {}, 2, 12, {{0, 10, 1}}, 10},
        {"one 2x", {speed(4, 6, 2)}, 2, 12, {{0, 2, 1}, {2, 2, 2}, {4, 6, 1}}, 9},
        {"overlap",
         {speed(4, 8, 2), speed(6, 10, 0.5)},
         0,
         20,
         {{0, 4, 1}, {4, 4, 2}, {8, 2, 0.5}, {10, 10, 1}},
         20},
        {"inside another", {speed(4, 10, 2), speed(5, 7, 4)}, 0, 20, {{0, 4, 1}, {4, 6, 2}, {10, 10, 1}}, 17},
        {"ignored", {speed(4, 6, 2, false), speed(4, 6, 1)}, 0, 10, {{0, 10, 1}}, 10},
        {"clamped rate", {speed(0, 1, 0.1)}, 0, 2, {{0, 1, 0.25}, {1, 1, 1}}, 5},
        {"cut by trim", {speed(1, 5, 2)}, 3, 13, {{0, 2, 2}, {2, 8, 1}}, 9},
        {"outside trim", {speed(20, 25, 2), speed(4, 4.00005, 2)}, 0, 10, {{0, 10, 1}}, 10},
        {"empty trim", {speed(1, 5, 2)}, 5, 5, {}, 0},
        {"reversed trim", {}, 5, 3, {}, 0},
    };
    for (const auto& c : cases) {
        const SpeedTimeMap map(c.segments, c.trimStart, c.trimEnd);
        EXPECT_EQ(map.spans(), c.spans) << c.name;
        EXPECT_DOUBLE_EQ(map.scaledDuration(), c.scaled) << c.name;
    }
}

TEST(SpeedTimeMap, LookupsOfOneDoubledSegment) {
    const std::vector segments{speed(4, 6, 2)};
    const SpeedTimeMap map(segments, 2, 12);
    // The doubled span covers 2 to 4 after trimming, so 3 becomes 2 + 1/2 = 2.5. Times beyond
    // either end stick to 0 or 9, and NaN counts as 0.
    EXPECT_EQ(map.toScaled(3), 2.5);
    EXPECT_EQ(map.toScaled(5), 4);
    EXPECT_EQ(map.toScaled(10), 9);
    EXPECT_EQ(map.toScaled(50), 9);
    EXPECT_EQ(map.toScaled(-1), 0);
    EXPECT_EQ(map.toScaled(std::nan("")), 0);
    EXPECT_EQ(map.rate(3), 2);
    EXPECT_EQ(map.rate(5), 1);
    EXPECT_FALSE(map.isIdentity());
    // 5400/600 is the same 9 s as a media time.
    EXPECT_EQ(map.scaledMediaDuration(), MediaTime(5400, 600));
    EXPECT_EQ(map.toOriginal(2.5), 3);
    EXPECT_EQ(map.toOriginal(9), 10);
    EXPECT_EQ(map.toOriginal(100), 10);
    EXPECT_EQ(map.toOriginal(-1), 0);

    const SpeedTimeMap plain({}, 2, 12);
    EXPECT_TRUE(plain.isIdentity());
    EXPECT_EQ(plain.toScaled(5), 5);
    EXPECT_EQ(plain.rate(5), 1);
    const SpeedTimeMap empty({}, 5, 5);
    EXPECT_TRUE(empty.isIdentity());
    EXPECT_EQ(empty.toScaled(3), 0);
    EXPECT_EQ(empty.toOriginal(3), 0);
    EXPECT_EQ(empty.rate(3), 1);
    const std::vector fast{speed(0, 10, 1.5)};
    EXPECT_EQ(SpeedTimeMap(fast, 0, 10).rate(-1), 1.5) << "outside every span: the last span's rate";
}

TEST(SpeedTimeMap, HoleMapsToTheNextSpan) {
    // A speed span starting within 0.1 ms after the previous end leaves a hole.
    const std::vector segments{speed(2, 3, 2), speed(3.00005, 5, 4)};
    const SpeedTimeMap map(segments, 0, 10);
    ASSERT_EQ(map.spans().size(), 4u);
    EXPECT_EQ(map.spans()[2].origStart, 3.00005);
    const double atHole = map.toScaled(3.00002);
    // Both sides of the hole share the scaled time 2 + 1/2 = 2.5, so the way back has to pick one:
    // the start of the next span.
    EXPECT_DOUBLE_EQ(atHole, 2.5);
    EXPECT_DOUBLE_EQ(map.toOriginal(atHole), 3.00005);
}

TEST(SpeedTimeMap, ToOriginalInvertsToScaledInsideSpans) {
    // A fixed seed, so a failing round comes back on the next run.
    std::mt19937 random(20261218);
    std::uniform_real_distribution<double> unit(0, 1);
    const double rates[] = {0.25, 0.5, 0.75, 1.5, 2, 4, 8};
    for (int round = 0; round < 200; ++round) {
        std::vector<SpeedSegment> segments;
        const int count = int(unit(random) * 6);
        for (int i = 0; i < count; ++i) {
            const double start = unit(random) * 60;
            segments.push_back(speed(start, start + 0.5 + unit(random) * 10, rates[int(unit(random) * 7)]));
        }
        const double trimStart = unit(random) * 10, trimEnd = trimStart + 1 + unit(random) * 60;
        const SpeedTimeMap map(segments, trimStart, trimEnd);
        // Kept across spans, so the order is checked over their borders too.
        double lastScaled = 0;
        for (const Span& span : map.spans())
            for (double f : {0.0, 0.1, 0.5, 0.9}) {
                // The fraction stays below 1 because a span's end already belongs to what follows
                // it.
                const double t = span.origStart + span.origDuration * f;
                const double scaled = map.toScaled(t);
                EXPECT_GE(scaled, lastScaled) << "non-decreasing";
                lastScaled = scaled;
                EXPECT_NEAR(map.toOriginal(scaled), t, 1e-9) << "round " << round << " at " << t;
            }
        EXPECT_NEAR(map.toOriginal(map.scaledDuration()), map.originalDuration(), 1e-9);
    }
}
