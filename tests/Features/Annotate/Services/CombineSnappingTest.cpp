/*
 * Checks how a dragged image snaps beside others when images are combined. The resolver tries the
 * sides of each candidate at the given gap, takes the nearest place within the tolerance, then
 * aligns the other axis by the near or far edges. The result has the dragged size, and no value
 * means no snap.
 */
#include "Features/Annotate/Services/CombineSnapping.h"

#include <gtest/gtest.h>

TEST(CombineSnapping, Placements) {
    // Here y grows upwards, so "below" means a smaller y: 0 - 10 - 50 = -60 for a 50-high image.
    const QRectF base(0, 0, 100, 100);
    const QRectF other(300, 0, 100, 100);
    struct Case {
        const char* name;
        QRectF dragged;
        QList<QRectF> candidates;
        double gap;
        std::optional<QRectF> expected;
    };
    const Case cases[] = {
        {"no candidates", {110, 0, 50, 50}, {}, 10, std::nullopt},
        {"right of the base, bottoms flush", {118, 3, 50, 50}, {base}, 10, QRectF(110, 0, 50, 50)},
        {"negative gap touches", {104, 0, 50, 50}, {base}, -5, QRectF(100, 0, 50, 50)},
        {"distance equal to the tolerance snaps", {124, 0, 50, 50}, {base}, 10, QRectF(110, 0, 50, 50)},
        {"a fraction beyond does not", {124.01, 0, 50, 50}, {base}, 10, std::nullopt},
        {"left of the base", {-65, 0, 50, 50}, {base}, 10, QRectF(-60, 0, 50, 50)},
        {"below the base, near edges flush", {2, -62, 50, 50}, {base}, 10, QRectF(0, -60, 50, 50)},
        {"above the base, far edges flush", {45, 115, 50, 50}, {base}, 10, QRectF(50, 110, 50, 50)},
        // Right of the base at 10 and left of the other image at 6: the nearer wins.
        {"nearer candidate wins", {200, 0, 84, 100}, {base, other}, 10, QRectF(206, 0, 84, 100)},
        // 10 from the base's right and 10 from the other's left: the base comes first.
        {"equal distances: earlier candidate", {120, 0, 80, 100}, {base, other}, 10, QRectF(110, 0, 80, 100)},
        // Tops 5 apart and bottoms 30 apart: the tops line up.
        {"tops line up", {112, 25, 50, 70}, {base}, 10, QRectF(110, 30, 50, 70)},
        {"own vertical position when both edges are far",
         {112, 40, 50, 20},
         {base},
         10,
         QRectF(110, 40, 50, 20)},
        {"halves away from zero", {110, 0.5, 50, 50}, {{0, 0.5, 100.5, 100}}, 0, QRectF(101, 1, 50, 50)},
        {"negative halves away from zero", {-4, 0, 50, 50}, {{47.5, 0, 100, 100}}, 0, QRectF(-3, 0, 50, 50)},
        {"size is never rounded", {-53, 10, 50.5, 50}, {{-2.5, 10, 100, 100}}, 0, QRectF(-53, 10, 50.5, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance is 14. Dragged to x = 118, the image is 8 from its place at 100 + 10 = 110
        // and snaps; at 124 it is exactly 14 away and still does.
        EXPECT_EQ(CombineSnapping::resolve(c.dragged, c.candidates, c.gap, 14), c.expected);
    }
}

TEST(CombineSnapping, NearestAlignment) {
    EXPECT_EQ(CombineSnapping::nearestAlignment(5, 55, 0, 100, 14), 0);
    // The far edges are 10 apart (90 and 100) and the near ones 40, so the start becomes 100 - 50
    // = 50.
    EXPECT_EQ(CombineSnapping::nearestAlignment(40, 90, 0, 100, 14), 50);
    // A tie takes the near edge.
    EXPECT_EQ(CombineSnapping::nearestAlignment(10, 90, 0, 100, 14), 0);
    // Both pairs of edges are 20 apart, beyond the tolerance.
    EXPECT_EQ(CombineSnapping::nearestAlignment(20, 80, 0, 100, 14), std::nullopt);
}
