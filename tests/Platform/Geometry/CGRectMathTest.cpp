/*
 * Pins the edge rules of CGRectMath: half-open rectangles, null results, outward rounding and
 * halves rounded away from zero.
 */
#include "Platform/Geometry/CGRectMath.h"

#include <gtest/gtest.h>

TEST(CGRectMath, EdgesIntegralAndRounding) {
    // Shared edges are no overlap; the intersection of disjoint rectangles is null.
    EXPECT_FALSE(CGRectMath::intersects({0, 0, 10, 10}, {10, 0, 10, 10}));
    EXPECT_TRUE(CGRectMath::isNull(CGRectMath::intersection({0, 0, 10, 10}, {10, 0, 10, 10})));
    EXPECT_TRUE(CGRectMath::equal(CGRectMath::intersection({0, 0, 10, 10}, {5, 5, 10, 10}), {5, 5, 5, 5}));
    // Negative sizes are normalised first: {10, 10, -4, -4} covers 6 to 10 on both axes.
    EXPECT_TRUE(CGRectMath::equal(CGRectMath::intersection({10, 10, -4, -4}, {0, 0, 8, 8}), {6, 6, 2, 2}));
    EXPECT_FALSE(CGRectMath::containsPoint({0, 0, 10, 10}, {10, 5}));
    EXPECT_TRUE(CGRectMath::containsPoint({0, 0, 10, 10}, {0, 0}));
    // Edges move outward: x from 0.4..10.6 to 0..11, y from -0.5..9.7 to -1..10.
    EXPECT_TRUE(CGRectMath::equal(CGRectMath::integral({0.4, -0.5, 10.2, 10.2}), {0, -1, 11, 11}));
    EXPECT_TRUE(CGRectMath::equal(CGRectMath::unionOf(CGRectMath::null(), {1, 2, 3, 4}), {1, 2, 3, 4}));
    EXPECT_EQ(CGRectMath::round(2.5), 3);
    EXPECT_EQ(CGRectMath::round(-2.5), -3);
    EXPECT_EQ(CGRectMath::pixelCount(0.2), 1);
    EXPECT_EQ(CGRectMath::pixelCount(1511.5), 1512);
}
