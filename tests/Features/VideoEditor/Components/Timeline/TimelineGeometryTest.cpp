/*
 * Checks the pure arithmetic that maps timeline positions to seconds and back, with clamping at
 * both ends and fixed results for inputs that cannot be divided.
 */
#include "Features/VideoEditor/Components/Timeline/VideoTimelineGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace VideoTimelineGeometry;

TEST(VideoTimelineGeometry, MapsTimeAndPositionOverTheWholeSource) {
    EXPECT_DOUBLE_EQ(timeForX(300, 30, 600), 15);
    EXPECT_DOUBLE_EQ(xForTime(15, 30, 600), 300);
    // 10 of 20 s over 600 points is x = 300, and the line starts one point before it.
    EXPECT_DOUBLE_EQ(playheadOffset(10, 20, 600), 299);
    EXPECT_DOUBLE_EQ(timeForX(900, 30, 600), 30);
    EXPECT_DOUBLE_EQ(timeForX(-20, 30, 600), 0);
}

TEST(VideoTimelineGeometry, UnknownDurationAndZeroWidthGiveValidPlaces) {
    struct Case {
        double x, duration, width, time;
    } cases[] = {{300, 0, 600, 0}, {300, -1, 600, 0}, {5, 30, 0, 30}, {0, 30, 0, 0}, {-5, 30, 0, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(timeForX(c.x, c.duration, c.width), c.time)
            << c.x << " " << c.duration << " " << c.width;
    EXPECT_DOUBLE_EQ(xForTime(4, 0, 600), 0);
    EXPECT_DOUBLE_EQ(playheadOffset(4, 0, 600), -1);
    EXPECT_DOUBLE_EQ(ratioForX(std::numeric_limits<double>::quiet_NaN(), 600), 0);
}

TEST(VideoTimelineGeometry, HeightFollowsTheVisibleRows) {
    EXPECT_DOUBLE_EQ(totalHeight(false, false, false), 64);
    EXPECT_DOUBLE_EQ(totalHeight(true, false, false), 102);
    EXPECT_DOUBLE_EQ(totalHeight(true, true, false), 140);
    // The third flag drops the speed row even when it is switched on: 64 + 38, not 64 + 2 × 38.
    EXPECT_DOUBLE_EQ(totalHeight(true, true, true), 102);
}
