/*
 * Covers what is particular to the speed row: how a click or a drag is fitted between neighbours
 * and the end of the kept range, when a segment is marked as overlapping a zoom, and how rates are
 * written. Additions go through the policy or a tap on the core, drags through the core, and the
 * outcome is read back from the document. Fitting happens when a span is added or a drag ends,
 * while previews and placeholders may cover room that isn't free.
 */
#include "Features/VideoEditor/Components/Timeline/SpeedTimelineTrack.h"
#include "SegmentTrackFixture.h"

#include <gtest/gtest.h>

namespace {

using Span = SegmentTrackPolicy::Span;

// A speed row 1000 points wide over a 10 s movie: 100 points a second.
struct SpeedRow {
    // The order of these members matters: the policy refers to the document and the core to the
    // policy and the clock, so each must be built after what it uses and destroyed before it.
    TrackDocument d{10};
    SpeedTrackPolicy policy{*d.doc};
    SegmentTrackCore core{policy, d.clock()};
    SpeedRow() { core.setTimelineWidth(1000); }
    std::vector<Span> spans() const { return policy.spans(); }
};

} // namespace

TEST(SpeedTrack, ClickProposesThreeSecondsAtTwiceFittedIntoTheFreeRoom) {
    // A click at t proposes t − 1.5 to t + 1.5 and cuts that to the free room. At 5 with a
    // neighbour from 6, 3.5 to 6.5 becomes 3.5 to 6. In the last case only 4 to 4.4 is free, less
    // than the half second a segment needs.
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> existing; // enabled segments (start, duration)
        double trimEnd;
        double t;
        std::optional<std::pair<double, double>> added;
    } cases[] = {
        {"free room", {}, 10, 5, std::pair(3.5, 3.0)},
        {"before a neighbour", {{6, 2}}, 10, 5, std::pair(3.5, 2.5)},
        {"after a neighbour", {{1, 2}}, 10, 4, std::pair(3.0, 2.5)},
        {"near the end of the kept range", {}, 8, 7.5, std::pair(6.0, 2.0)},
        {"strictly inside another", {{4, 3}}, 10, 5, std::nullopt},
        {"less than half a second left", {{2, 2}, {4.4, 2}}, 10, 4.2, std::nullopt},
    };
    for (const auto& c : cases) {
        SpeedRow row;
        for (const auto& [s, dur] : c.existing)
            row.d.add(TrackKind::speed, s, dur);
        row.d.doc->setTrimEnd(MediaTime::fromSeconds(c.trimEnd), false);
        // Adding may leave a selection behind; clearing it lets the check below show that a
        // refused click selects nothing.
        row.d.deselect();
        const auto before = row.spans();
        row.policy.addAt(c.t);
        const auto after = row.spans();
        if (!c.added) {
            EXPECT_EQ(after, before) << c.what;
            EXPECT_FALSE(row.d.doc->selectedSpeedId()) << c.what << ": the selection stays";
            continue;
        }
        // Stops here if nothing was added, since the checks below take the last segment for the
        // new one. It comes last by order of adding, not by time: beside the neighbour at 6 it
        // starts at 3.5.
        ASSERT_EQ(after.size(), before.size() + 1) << c.what;
        EXPECT_DOUBLE_EQ(after.back().startTime, c.added->first) << c.what;
        EXPECT_DOUBLE_EQ(after.back().duration, c.added->second) << c.what;
        EXPECT_EQ(row.d.doc->speedSegments().back().rate, 2) << c.what;
        EXPECT_EQ(row.d.doc->selectedSpeedId(), after.back().id) << c.what;
    }
}

TEST(SpeedTrack, KeptRangeTooShortAddsNothingButThePlaceholderFollows) {
    // Shorter than the half second a segment needs, so no click can succeed.
    TrackDocument d(0.3);
    SpeedTrackPolicy policy(*d.doc);
    SegmentTrackCore core(policy, d.clock());
    core.setTimelineWidth(1000);
    core.hover(520);
    EXPECT_TRUE(core.shouldShowPlaceholder());
    EXPECT_DOUBLE_EQ(core.placeholderWidth(), 1000) << "3 s of a 0.3 s movie, kept inside the row";
    core.handleTap(520);
    EXPECT_TRUE(d.doc->speedSegments().empty());
    // The log entry shows that the tap reached the add and was refused there, not ignored earlier.
    EXPECT_EQ(d.o.log.entries(QStringLiteral("Speed segment add rejected (no room)")).size(), 1u);
}

TEST(SpeedTrack, DragOntoANeighbourEndsInTheFreeRoomBesideIt) {
    SpeedRow row;
    const QUuid a = row.d.add(TrackKind::speed, 1, 2); // 100…300
    const QUuid b = row.d.add(TrackKind::speed, 5, 2); // 500…700
    row.core.beginDrag(200);
    // 300 points are 3 s, so 1…3 becomes 4…6 while the neighbour holds 5…7.
    row.core.continueDrag(300); // to 4…6, over b
    EXPECT_DOUBLE_EQ(row.core.dragPreviewSegment()->startTime, 4) << "drawn over the neighbour";
    row.core.endDrag();
    const Span moved = *row.d.span(a), neighbour = *row.d.span(b);
    EXPECT_EQ(neighbour, (Span{b, 5, 2}));
    EXPECT_DOUBLE_EQ(moved.startTime, 4);
    EXPECT_DOUBLE_EQ(moved.endTime(), 5) << "cut at the neighbour's start";

    // Past the kept range: it ends inside it.
    row.d.doc->setTrimEnd(MediaTime::fromSeconds(9), false);
    const QUuid c = row.d.add(TrackKind::speed, 7.5, 1); // 750…850
    row.core.beginDrag(800);
    // 1.5 s further would be 9…10, wholly past the kept range. The checks ask only that the result
    // lies between the neighbour's end at 7 and the trim at 9.
    row.core.continueDrag(150);
    row.core.endDrag();
    EXPECT_LE(row.d.span(c)->endTime(), 9);
    EXPECT_GE(row.d.span(c)->startTime, 7);
}

TEST(SpeedTrack, OverlapMarkOnlyOverAnEnabledZoomItReallyOverlaps) {
    TrackDocument d(10);
    SpeedTimelineTrack track(*d.doc);
    // Covers 3 to 5 s and is never added to the document; the track compares its times with the
    // zooms there.
    const Span speed{QUuid::createUuid(), 3, 2};
    EXPECT_FALSE(track.overlapsEnabledZoom(speed));
    const QUuid touching = d.add(TrackKind::zoom, 5, 2);
    EXPECT_FALSE(track.overlapsEnabledZoom(speed)) << "touching at 5 s";
    const QUuid over = d.add(TrackKind::zoom, 4, 2);
    EXPECT_TRUE(track.overlapsEnabledZoom(speed));
    d.doc->toggleZoomEnabled(over);
    // The touching zoom is still enabled, so this also shows again that a shared end is no
    // overlap.
    EXPECT_FALSE(track.overlapsEnabledZoom(speed)) << "a disabled zoom";
    (void)touching;
}

TEST(SpeedTrack, RateLabels) {
    // Whole rates are written without decimals and fractions without trailing zeros.
    struct Case {
        double rate;
        const char* label;
    } cases[] = {{0.25, "0.25x"}, {0.5, "0.5x"}, {0.75, "0.75x"}, {1, "1x"},
                 {1.5, "1.5x"},   {2, "2x"},     {8, "8x"}};
    for (const auto& c : cases)
        EXPECT_EQ(SpeedTimelineTrack::rateLabel(c.rate), QString::fromLatin1(c.label));
}
