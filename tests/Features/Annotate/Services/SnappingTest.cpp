#include "Features/Annotate/Services/AnnotateTextSnapping.h"
#include "Features/Annotate/Services/CropEdgeSnapping.h"

#include <gtest/gtest.h>

TEST(CropEdgeSnapping, SnapsOnlyTheMovedEdgesAndKeepsTheMinimumSize) {
    CropEdgeProfile profile;
    profile.verticalEdges = {50, 104, 96, 180};
    profile.horizontalEdges = {10, 195};
    const QRectF proposed(100, 20, 100, 170);
    struct Case {
        CropHandle handle;
        QRectF proposed;
        QRectF expected;
    };
    const Case cases[] = {
        {CropHandle::body, proposed, proposed},
        // 104 and 96 are equally near 100: the first listed wins.
        {CropHandle::left, proposed, {104, 20, 96, 170}},
        {CropHandle::topRight, proposed, {100, 20, 100, 175}},
        {CropHandle::bottomLeft, proposed, {104, 10, 96, 180}},
        // Snapping the right edge to 180 would still leave 80; a 20 minimum allows it.
        {CropHandle::right, {100, 20, 88, 170}, {100, 20, 80, 170}},
        // Snapping the left edge to 104 would leave 16 < 20: the proposal stands.
        {CropHandle::left, {100, 20, 20, 170}, {100, 20, 20, 170}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CropEdgeSnapping::resolve(c.handle, c.proposed, profile, 10, 20), c.expected);
}

TEST(CropContentAnalyzer, PicksTheStrongestEdgeWithTiesGoingOutward) {
    const QRectF r(0, 0, 200, 100);
    auto left = [&](QList<double> xs, QList<double> strengths) {
        CropEdgeProfile p;
        p.verticalEdges = xs;
        p.verticalStrengths = strengths;
        return CropContentAnalyzer::contentBounds(r, p, 20);
    };
    // Only the left half has an edge: the other sides stay.
    EXPECT_EQ(left({40}, {5}), QRectF(40, 0, 160, 100));
    EXPECT_EQ(left({40, 20}, {10, 10.8}), QRectF(20, 0, 180, 100));
    EXPECT_EQ(left({20, 40}, {10, 11.5}), QRectF(40, 0, 160, 100));
    // Trimming under 5 %, or leaving under 20: nothing.
    EXPECT_EQ(left({5}, {5}), std::nullopt);
    EXPECT_EQ(CropContentAnalyzer::contentBounds(r, {}, 20), std::nullopt);
    CropEdgeProfile narrow;
    narrow.verticalEdges = {95, 110};
    narrow.verticalStrengths = {1, 1};
    EXPECT_EQ(CropContentAnalyzer::contentBounds(r, narrow, 20), std::nullopt);
}

namespace {

// Four lines of 20 points height, 10 apart, indices 0 (top) to 3, words every 50 points.
AnnotateTextLineProfile fourLines() {
    AnnotateTextLineProfile profile;
    for (int i = 0; i < 4; ++i)
        profile.lines.append({QRectF(0, 200 - i * 30, 300, 20), {0, 50, 100, 150, 200, 250, 300}});
    return profile;
}

double midY(int line) {
    return 210 - line * 30;
}

} // namespace

TEST(AnnotateTextSnapping, SnapsAcrossConsecutiveLines) {
    const auto profile = fourLines();
    // A drag of 11 points snaps nothing; 12 snaps to the words' edges.
    EXPECT_TRUE(AnnotateTextSnapping::resolve({120, midY(0)}, {131, midY(0)}, {}, profile, 8, 1).isEmpty());
    const auto one = AnnotateTextSnapping::resolve({112, midY(0)}, {140, midY(0)}, {}, profile, 8, 1);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].rect, QRectF(100, 200, 50, 20));
    // From the middle of line 3 back to the middle of line 1.
    const auto back = AnnotateTextSnapping::resolve({160, midY(3)}, {60, midY(1)}, {}, profile, 8, 1.15);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].rect.left(), 50);
    EXPECT_EQ(back[0].rect.right(), 300);
    EXPECT_EQ(back[1].rect.left(), 0);
    EXPECT_EQ(back[1].rect.right(), 300);
    EXPECT_EQ(back[2].rect.left(), 0);
    EXPECT_EQ(back[2].rect.right(), 150);
    EXPECT_NEAR(back[1].rect.height(), 23, 1e-9);
    EXPECT_NEAR(back[1].rect.center().y(), midY(2), 1e-9);
    // Round-capped bar geometry.
    EXPECT_EQ(back[1].highlightPoints(), (QList<QPointF>{{11.5, midY(2)}, {288.5, midY(2)}}));
    EXPECT_NEAR(back[1].strokeWidth(), 23.0 / 3, 1e-9);
}

TEST(AnnotateTextSnapping, RefusesWanderingDragsAndStopsAtGaps) {
    auto profile = fourLines();
    QList<QPointF> path;
    for (int i = 0; i < 10; ++i)
        path.append(QPointF(100 + i, i < 4 ? midY(0) : 20));
    EXPECT_TRUE(AnnotateTextSnapping::resolve({100, midY(0)}, {200, midY(0)}, path, profile, 8, 1).isEmpty());
    // Line 1 moved far below line 0: only the start line is highlighted, up to the pointer clamped.
    profile.lines[1].bounds.moveTop(100);
    profile.lines[1].wordEdges.clear();
    profile.lines[0].wordEdges.clear();
    const auto gap = AnnotateTextSnapping::resolve({120, midY(0)}, {400, 110}, {}, profile, 8, 1);
    ASSERT_EQ(gap.size(), 1);
    EXPECT_EQ(gap[0].rect.left(), 120);
    EXPECT_EQ(gap[0].rect.right(), 300);
    // Right to left on one line still gives a positive width.
    const auto rtl = AnnotateTextSnapping::resolve({180, midY(0)}, {130, midY(0)}, {}, profile, 8, 1);
    ASSERT_EQ(rtl.size(), 1);
    EXPECT_EQ(rtl[0].rect.width(), 50);
}
