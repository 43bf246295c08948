/*
 * Checks how a core turns pointer positions into layout, hits, drags, clicks and placeholders,
 * with the same cases run once on a zoom row and once on a speed row. Each test builds a document,
 * a policy on it and a core on the policy, and sets the timeline width before asking for
 * positions. A drag runs as beginDrag, continueDrag with the offset from the press, then endDrag,
 * and results are read from the core's preview or from the document. Most rows are 1000 points for
 * 100 s, which makes 10 points a second.
 */
#include "SegmentTrackFixture.h"

#include <gtest/gtest.h>

// The pointer rules both rows share, run over each row's document calls.
class SegmentTrackCoreTest : public ::testing::TestWithParam<TrackKind> {
protected:
    TrackKind kind() const { return GetParam(); }
};

// The kind's name becomes the suffix of the test's name, so a failure tells which row it came
// from.
INSTANTIATE_TEST_SUITE_P(BothRows, SegmentTrackCoreTest, ::testing::Values(TrackKind::zoom, TrackKind::speed),
                         [](const auto& test) { return std::string(kindName(test.param)); });

using Layout = SegmentTrackCore::SegmentLayout;
using Mode = SegmentTrackCore::DragMode;

TEST_P(SegmentTrackCoreTest, LayoutKeepsTheFloorAndTheRightEnd) {
    TrackDocument d(100);
    auto policy = d.policy(kind());
    SegmentTrackCore core(*policy, d.clock());
    core.setTimelineWidth(1000);
    // The expected layout is start x, end x and width. For 99.5 s the block would begin at 995
    // and, widened to 64, end at 1059; it is moved back to 936 so that it ends at 1000.
    struct Case {
        double start, duration, width;
        Layout expected;
    } cases[] = {
        {20, 20, 1000, {200, 400, 200}},    // 10 points a second
        {20, 1, 1000, {200, 264, 64}},      // a second is drawn 64 wide
        {99.5, 0.5, 1000, {936, 1000, 64}}, // shifted left to end at the right end
        {20, 20, 40, {0, 40, 40}},          // never wider than the track
        {20, 20, 0, {0, 64, 64}},           // no width yet
    };
    for (const auto& c : cases) {
        core.setTimelineWidth(c.width);
        // The span need not be in the document: the layout comes from its times, the track's width
        // and the movie's length.
        EXPECT_EQ(core.layout({QUuid::createUuid(), c.start, c.duration}), c.expected)
            << c.start << " " << c.duration << " at W " << c.width;
    }
    // With no length there is nothing to divide the width by, so the scale falls back to 1 and the
    // block to its floor width at 0.
    d.setLength(0);
    core.setTimelineWidth(1000);
    EXPECT_EQ(core.layout({QUuid::createUuid(), 20, 20}), (Layout{0, 64, 64}));
    EXPECT_EQ(core.pixelsPerSecond(), 1);
}

TEST_P(SegmentTrackCoreTest, HitTestPrefersSelectedThenNearestCentreThenLater) {
    TrackDocument d(100);
    // Two half-second neighbours drawn 64 wide: A over 100…164, B over 105…169 (centres 132, 137).
    const QUuid a = d.add(kind(), 10, 0.5), b = d.add(kind(), 10.5, 0.5);
    // A selected block would win the hits below, so nothing may be selected yet.
    d.deselect();
    auto policy = d.policy(kind());
    SegmentTrackCore core(*policy, d.clock());
    core.setTimelineWidth(1000);
    // At 164 both blocks are hit, and B wins because its centre is 27 away and A's 32. At 134.5
    // both centres are 2.5 away, so the later block wins. The outer ends 100 and 169 still count
    // as hits.
    struct Case {
        double x;
        std::optional<QUuid> expected;
    } cases[] = {{100, a}, {104, a}, {130, a},   {164, b},   {134.5, b},
                 {140, b}, {169, b}, {99.9, {}}, {169.1, {}}};
    for (const auto& c : cases) {
        const auto hit = core.interactionSegment(c.x);
        EXPECT_EQ(hit ? std::optional(hit->segment.id) : std::nullopt, c.expected) << c.x;
    }
    policy->select(a);
    // By distance B would win here, 13 against 18, so this shows that selection comes first. At
    // 166 the selected block isn't hit and no longer matters.
    EXPECT_EQ(core.interactionSegment(150)->segment.id, a) << "the selected block wins where it is hit";
    EXPECT_EQ(core.interactionSegment(166)->segment.id, b);
}

TEST_P(SegmentTrackCoreTest, PressZonesAreEightPointsInsideEachEnd) {
    TrackDocument d(100);
    const QUuid id = d.add(kind(), 20, 20);    // 200…400
    const QUuid narrow = d.add(kind(), 60, 1); // 600…664
    d.deselect();
    auto policy = d.policy(kind());
    SegmentTrackCore core(*policy, d.clock());
    core.setTimelineWidth(1000);
    // The zones are measured on the drawn block, not on its time: the narrow one lasts 1 s, or 10
    // points, but its end zone starts at 656, 8 before its drawn end. The limits 208 and 392
    // belong to the edges.
    struct Case {
        double x;
        Mode mode;
        QUuid id;
    } cases[] = {{200, Mode::startEdge, id},     {208, Mode::startEdge, id},    {208.5, Mode::position, id},
                 {391.5, Mode::position, id},    {392, Mode::endEdge, id},      {400, Mode::endEdge, id},
                 {608, Mode::startEdge, narrow}, {632, Mode::position, narrow}, {656, Mode::endEdge, narrow},
                 {500, Mode::none, {}}};
    for (const auto& c : cases) {
        core.beginDrag(c.x);
        EXPECT_EQ(core.dragMode(), c.mode) << c.x;
        EXPECT_EQ(core.dragSegmentId().value_or(QUuid()), c.id) << c.x;
        if (c.mode != Mode::none) {
            EXPECT_EQ(policy->selectedId(), c.id) << "a drag selects its block";
        }
        // Ends the drag even where none began, so that every case starts afresh.
        core.endDrag();
    }
}

TEST_P(SegmentTrackCoreTest, PreviewFollowsTheModeFromTheInitialTimes) {
    TrackDocument d(100);
    const QUuid id = d.add(kind(), 20, 20);
    auto policy = d.policy(kind());
    SegmentTrackCore core(*policy, d.clock());
    core.setTimelineWidth(1000);
    // The delta is in seconds here, while continueDrag takes points. Pressing at 300 moves the
    // block: 20 + 70 would be 90, but 20 s must fit before 100, so it stops at 80. Pressing at 202
    // moves only the start, and at 398 only the end.
    struct Case {
        double pressX, delta, start, duration;
    } cases[] = {
        {300, 10, 30, 20},    {300, -30, 0, 20}, {300, 70, 80, 20}, // moves stop at 0 and D − length
        {202, 30, 39.5, 0.5}, {202, -30, 0, 40}, // the start past the end leaves 0.5 s ending at 40
        {398, -30, 20, 0.5},  {398, 70, 20, 80}, // the end stops at D and 0.5 s after the start
    };
    for (const auto& c : cases) {
        core.beginDrag(c.pressX);
        const auto p = core.previewSegment(*d.span(id), c.delta);
        EXPECT_DOUBLE_EQ(p.startTime, c.start) << c.pressX << " " << c.delta;
        EXPECT_DOUBLE_EQ(p.duration, c.duration) << c.pressX << " " << c.delta;
        // Ended without moving: the same span is written back.
        core.endDrag();
        // Later cases count on the span still being 20 to 40, so a changed one stops the test.
        ASSERT_EQ(*d.span(id), (SegmentTrackPolicy::Span{id, 20, 20}));
    }
}

TEST_P(SegmentTrackCoreTest, WritesTheFirstChangeThenOnceAThirtiethAndTheLastOneForced) {
    TrackDocument d(100);
    const QUuid id = d.add(kind(), 20, 20);
    CountingPolicy policy(d.policy(kind()));
    SegmentTrackCore core(policy, d.clock());
    core.setTimelineWidth(1000);
    // The offsets that follow are totals from the press, not steps: 10, 20, 30 and 40 points put
    // the start at 21, 22, 23 and 24 s.
    core.beginDrag(300);
    core.continueDrag(10); // +1 s
    EXPECT_EQ(policy.writes, 1);
    EXPECT_DOUBLE_EQ(d.span(id)->startTime, 21);
    // 0.02 s after the first write is less than a thirtieth (about 0.033 s). The next step brings
    // the gap to 0.034 s and is written.
    d.now += 0.02;
    core.continueDrag(20);
    EXPECT_EQ(policy.writes, 1) << "too soon";
    EXPECT_DOUBLE_EQ(d.span(id)->startTime, 21);
    EXPECT_DOUBLE_EQ(core.dragPreviewSegment()->startTime, 22) << "the preview follows at once";
    d.now += 0.014;
    core.continueDrag(30);
    EXPECT_EQ(policy.writes, 2);
    // Only 0.001 s after the second write, so this position waits for endDrag to write it.
    d.now += 0.001;
    core.continueDrag(40);
    core.endDrag();
    EXPECT_EQ(policy.writes, 3) << "the end is written however soon";
    EXPECT_DOUBLE_EQ(d.span(id)->startTime, 24);
    EXPECT_FALSE(core.dragPreviewSegment());
    EXPECT_EQ(core.dragMode(), Mode::none);

    d.doc->undo();
    EXPECT_EQ(*d.span(id), (SegmentTrackPolicy::Span{id, 20, 20})) << "the whole drag is one undo step";
}

TEST_P(SegmentTrackCoreTest, ClickAddsOnEmptyTrackAndSelectsOnABlock) {
    TrackDocument d(100);
    const QUuid id = d.add(kind(), 20, 20);
    d.deselect();
    auto policy = d.policy(kind());
    SegmentTrackCore core(*policy, d.clock());
    core.setTimelineWidth(1000);
    // 300 is 30 s, inside the block from 20 to 40 s. 700 and 900 lie on empty track.
    core.handleTap(300);
    EXPECT_EQ(policy->selectedId(), id);
    EXPECT_EQ(policy->spans().size(), 1u);
    core.handleTap(700);
    ASSERT_EQ(policy->spans().size(), 2u);
    EXPECT_NE(policy->selectedId(), id) << "the new segment is selected";
    core.handleDoubleTap(900);
    core.beginDrag(900);
    core.continueDrag(50);
    core.endDrag();
    EXPECT_EQ(policy->spans().size(), 2u) << "a double click or a drag on empty track adds nothing";

    // A movie whose length is unknown takes no click at all.
    d.setLength(0);
    core.handleTap(900);
    core.hover(900);
    EXPECT_EQ(policy->spans().size(), 2u);
    EXPECT_FALSE(core.shouldShowPlaceholder());
}

TEST_P(SegmentTrackCoreTest, PlaceholderShowsTheAddedSpanInsideTheTrack) {
    TrackDocument d(10);
    auto policy = d.policy(kind());
    SegmentTrackCore core(*policy, d.clock());
    core.setTimelineWidth(1000);
    // Ten seconds over 1000 points is 100 points a second, so the widths stand for 2 s of zoom and
    // 3 s of speed.
    const double w = kind() == TrackKind::zoom ? 200 : 300;
    struct Case {
        double hoverX, x;
    } cases[] = {{500, 500 - w / 2}, {10, 0}, {990, 1000 - w}};
    // The placeholder is centred on the pointer and then pushed inside the row: for a zoom at 10
    // it would start at −90 and is held at 0.
    for (const auto& c : cases) {
        core.hover(c.hoverX);
        EXPECT_TRUE(core.shouldShowPlaceholder());
        EXPECT_DOUBLE_EQ(core.placeholderWidth(), w);
        EXPECT_DOUBLE_EQ(core.placeholderX(), c.x) << c.hoverX;
    }
    // Now a second is one point wide, so 2 or 3 s would be far below the smallest block.
    d.setLength(1000);
    EXPECT_DOUBLE_EQ(core.placeholderWidth(), 64) << "the floor";

    d.setLength(10);
    d.add(kind(), 4, 2); // 400…600
    core.hover(500);
    EXPECT_FALSE(core.shouldShowPlaceholder()) << "over a block";
    core.hover(100);
    EXPECT_TRUE(core.shouldShowPlaceholder());
    // The last hover was over empty track at 100, so it is the drag alone that hides the
    // placeholder.
    core.beginDrag(500);
    EXPECT_FALSE(core.shouldShowPlaceholder()) << "while a drag runs";
    core.endDrag();
    core.hoverEnded();
    EXPECT_FALSE(core.shouldShowPlaceholder());
}
