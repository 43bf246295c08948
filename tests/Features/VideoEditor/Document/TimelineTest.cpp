/*
 * Drives a video editing timeline through trims, zoom segments and speed segments, and checks the
 * values it stores against the limits it keeps. The fixture joins one timeline to one undo
 * history, so a test can make an edit, read the stored result and count the steps that edit
 * recorded. Its teardown asks the timeline for a broken rule, so a test that ends in an
 * inconsistent state fails even when its own expectations hold. The last test works the other way
 * round: it puts bad values in by reverting made-up actions and expects the check to name each
 * one.
 */
#include "Features/VideoEditor/Document/EditorActionRevert.h"
#include "Features/VideoEditor/Document/VideoEditorTimeline.h"
#include "Features/VideoEditor/Document/VideoEditorUndoHistory.h"
#include "support/RecordingLogger.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

MediaTime seconds(double s) {
    return MediaTime::fromSeconds(s);
}

// The timeline keeps its own rules after a step: the broken one names itself.
#define EXPECT_CONSISTENT(timeline) EXPECT_EQ((timeline).inconsistency().toStdString(), "")

// The history is declared before the timeline because members are built in declaration order and
// the timeline is constructed with it. The movie lasts 10 s unless a test sets another duration,
// and the expected numbers below count on that.
struct TimelineFixture : ::testing::Test {
    RecordingLogger log;
    VideoEditorUndoHistory history;
    VideoEditorTimeline timeline{history};
    // The document's other fields, which timeline edits leave alone.
    bool isMuted = false;
    BackgroundStyle style;
    double padding = 0, shadow = 0, corner = 0;
    void SetUp() override { timeline.setDuration(seconds(10)); }
    void TearDown() override { EXPECT_CONSISTENT(timeline); }
    // An action may concern the mute state or the background instead of the timeline, so the
    // fields for these go along with it. Both undo and redo pass through here: the history picks
    // the action to revert.
    void revert(const EditorAction& a) {
        revertEditorAction(a, timeline, {isMuted, style, padding, shadow, corner});
    }
    bool undo() {
        return history.undo([&](const EditorAction& a) { revert(a); });
    }
    bool redo() {
        return history.redo([&](const EditorAction& a) { revert(a); });
    }
};

struct VideoEditorTimelineTrim : TimelineFixture {};
struct VideoEditorTimelineZoom : TimelineFixture {};
struct VideoEditorTimelineSpeed : TimelineFixture {};

} // namespace

// A trim call returns the time the playhead has to move to, or nothing when the playhead can stay.
// Start 12 in a 10 s movie is held at 9, a second before the end, and a playhead at 9.5 still lies
// inside 9 to 10. Likewise end 0.5 with the start at 2 becomes 3.
TEST_F(VideoEditorTimelineTrim, ClampsKeepOneSecondAndMoveThePlayhead) {
    EXPECT_FALSE(timeline.setTrimStart(seconds(12), true, seconds(9.5)));
    EXPECT_EQ(timeline.trimStart(), seconds(9));
    timeline.setTrimStart(seconds(-3), true, seconds(0));
    EXPECT_EQ(timeline.trimStart(), seconds(0));
    timeline.setTrimStart(seconds(2), true, seconds(5));
    timeline.setTrimEnd(seconds(0.5), true, seconds(5));
    EXPECT_EQ(timeline.trimEnd(), seconds(3));
    timeline.setTrimEnd(seconds(10), true, seconds(5));

    // Both calls push the playhead to the edge it has fallen behind: from 2 forward to the new
    // start 4, and from 8 back to the new end 6.
    EXPECT_EQ(timeline.setTrimStart(seconds(4), false, seconds(2)), seconds(4))
        << "playhead before the start";
    EXPECT_EQ(timeline.setTrimEnd(seconds(6), false, seconds(8)), seconds(6)) << "playhead after the end";
    EXPECT_FALSE(timeline.setTrimEnd(seconds(7), false, seconds(5))) << "inside the range it stays";

    const size_t steps = history.undoStack().size();
    timeline.setTrimEnd(seconds(7), true, seconds(5));
    EXPECT_EQ(history.undoStack().size(), steps) << "the same value records nothing";
    // 4200 units at 600 a second are 7 s, the end already set, so times have to be compared by
    // value and not by their fields.
    timeline.setTrimEnd(MediaTime(4200, 600), true, seconds(5));
    EXPECT_EQ(history.undoStack().size(), steps) << "equal across timescales";
    EXPECT_EQ(timeline.trimmedDuration(), seconds(3));
}

// With 0.6 s of movie there is no room for the one second a trim has to keep, so both requests
// leave the whole movie and no undo step. The same holds for times that are not numeric, which
// must not reach the clamping arithmetic.
TEST_F(VideoEditorTimelineTrim, ShortVideoAndBadRequestsKeepTheRange) {
    timeline.setDuration(seconds(0.6));
    timeline.setTrimStart(seconds(0.3), true, seconds(0));
    timeline.setTrimEnd(seconds(0.2), true, seconds(0));
    EXPECT_EQ(timeline.trimStart(), seconds(0));
    EXPECT_EQ(timeline.trimEnd(), seconds(0.6));
    EXPECT_FALSE(history.canUndo());

    timeline.setDuration(seconds(10));
    timeline.setTrimStart(MediaTime::invalid(), true, seconds(0));
    timeline.setTrimEnd(MediaTime::indefinite(), true, seconds(0));
    EXPECT_EQ(timeline.trimStart(), seconds(0));
    EXPECT_EQ(timeline.trimEnd(), seconds(10));
    EXPECT_FALSE(history.canUndo());
}

// A new zoom is 2 s long and centred on the requested time, then fitted to the movie. At 0.4 the
// start would be -0.6 and becomes 0 with the full length. At 9.8 the start is 8.8, which leaves
// 1.2 s to the end. A movie of 0 s still gets a segment, of length 0.
TEST_F(VideoEditorTimelineZoom, AddClampsToTheVideoAndSelects) {
    struct Case {
        double duration, at, start, length;
        bool mouse;
    } cases[] = {{10, 0.4, 0, 2, true},
                 {10, 9.8, 8.8, 1.2, false},
                 {10, 10.2, 9.2, 0.8, false},
                 {0.3, 1, 0, 0.3, false},
                 {0, 1, 0, 0, false}};
    for (const auto& c : cases) {
        // Loading a movie of another length starts from an empty timeline.
        timeline.removeAllZooms();
        timeline.setDuration(seconds(c.duration));
        const QUuid id = timeline.addZoom(c.at, c.mouse);
        EXPECT_CONSISTENT(timeline) << c.duration << " s, at " << c.at;
        const auto s = timeline.selectedZoomSegment();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->id, id);
        // The tolerance is for binary rounding: a value such as 10.2 - 1 need not equal the
        // literal 9.2 exactly.
        EXPECT_NEAR(s->startTime, c.start, 1e-12) << c.at;
        EXPECT_NEAR(s->duration, c.length, 1e-12) << c.at;
        EXPECT_EQ(s->zoomLevel, 2);
        EXPECT_EQ(s->followSpeed, 0.55);
        EXPECT_EQ(s->focusMargin, 0.45);
        EXPECT_EQ(s->zoomType, c.mouse ? ZoomType::auto_ : ZoomType::manual);
    }
    EXPECT_EQ(log.entries(QStringLiteral("Adding zoom segment")).front().context->value("time"), "0.40");
}

// The segment begins as 4 to 6. Its length has a floor of 0.5 s, so the latest start in a 10 s
// movie is 9.5, which is where the requests for 20 and 9.8 both end up.
TEST_F(VideoEditorTimelineZoom, UpdateClampsEachValue) {
    const QUuid id = timeline.addZoom(5, false);
    timeline.updateZoom(id, {.duration = 0.2});
    EXPECT_EQ(timeline.zoomSegments()[0].duration, 0.5);
    timeline.updateZoom(id, {.startTime = 20});
    EXPECT_EQ(timeline.zoomSegments()[0].startTime, 9.5);
    EXPECT_EQ(timeline.zoomSegments()[0].duration, 0.5) << "a start alone keeps the duration";
    timeline.updateZoom(id, {.startTime = 9.8, .duration = 5});
    EXPECT_EQ(timeline.zoomSegments()[0].startTime, 9.5);
    EXPECT_EQ(timeline.zoomSegments()[0].duration, 0.5) << "the floor wins over the end";
    // Each field is limited by itself: level 6 to 4, centre (1.4, -0.2) to (1, 0), follow speed
    // 0.05 up to 0.2 and margin 0.95 down to 0.9.
    timeline.updateZoom(
        id, {.zoomLevel = 6, .zoomCenter = QPointF(1.4, -0.2), .followSpeed = 0.05, .focusMargin = 0.95});
    const ZoomSegment s = timeline.zoomSegments()[0];
    EXPECT_EQ(s.zoomLevel, 4);
    EXPECT_EQ(s.zoomCenter, QPointF(1, 0));
    EXPECT_EQ(s.followSpeed, 0.2);
    EXPECT_EQ(s.focusMargin, 0.9);

    timeline.setZoomMode(id, ZoomType::auto_, false);
    EXPECT_EQ(timeline.zoomSegments()[0].zoomType, ZoomType::manual)
        << "no automatic zoom without cursor data";
    timeline.setZoomMode(id, ZoomType::auto_, true);
    EXPECT_EQ(timeline.zoomSegments()[0].zoomType, ZoomType::auto_);

    // The first update names an unknown identifier, the second repeats the level that clamping
    // already stored. Neither may leave a step that undoes nothing visible.
    const size_t steps = history.undoStack().size();
    timeline.updateZoom(QUuid::createUuid(), {.zoomLevel = 3});
    timeline.updateZoom(id, {.zoomLevel = 4});
    EXPECT_EQ(history.undoStack().size(), steps) << "no change, no step";
}

// Zooms may overlap, unlike enabled speeds. These cover 0 to 2 and 1 to 3, so 1.5 lies in both,
// and disabling the second lets the first show through. Removing a segment that is not selected
// leaves the selection alone.
TEST_F(VideoEditorTimelineZoom, RemoveSelectionAndActiveSegment) {
    const QUuid first = timeline.addZoom(1, false);
    const QUuid second = timeline.addZoom(2, false);
    EXPECT_EQ(timeline.activeZoomSegment(1.5)->id, second) << "the later one wins the overlap";
    timeline.toggleZoomEnabled(second);
    EXPECT_EQ(timeline.activeZoomSegment(1.5)->id, first);
    timeline.removeZoom(first);
    EXPECT_EQ(timeline.selectedZoomId(), second);
    timeline.removeZoom(second);
    EXPECT_FALSE(timeline.selectedZoomId());
    log.clear();
    timeline.removeZoom(QUuid::createUuid());
    EXPECT_TRUE(log.contains(QStringLiteral("Removing zoom segment"))) << "logged even for no segment";
    EXPECT_TRUE(timeline.zoomSegments().empty());
}

// The middle of the requested range decides which gap is meant, and the range is then cut at its
// neighbours. For 3 to 9 the middle is 6, so the block at 4 to 6 counts as left and 6 to 9
// remains. For 1 to 8 the middle 4.5 falls inside the block, and for 5.8 to 6.2 just 0.2 s is
// left.
TEST_F(VideoEditorTimelineSpeed, FreeRoomBesideOtherSegments) {
    const auto other = timeline.addSpeed(4, 6, 2);
    ASSERT_TRUE(other);
    struct Case {
        double lower, upper;
        std::optional<std::pair<double, double>> room;
    } cases[] = {
        {3, 9, std::pair{6.0, 3.0}},  // the other lies left of the middle
        {1, 8, std::nullopt},         // the middle is inside the other
        {5.8, 6.2, std::nullopt},     // the room is shorter than 0.5 s
        {-1, 3, std::pair{0.0, 3.0}}, // cut at the kept range
        {7, 6, std::nullopt},         // reversed
    };
    for (const auto& c : cases) {
        const auto id = timeline.addSpeed(c.lower, c.upper, 1.5);
        EXPECT_CONSISTENT(timeline) << c.lower << "..." << c.upper;
        ASSERT_EQ(id.has_value(), c.room.has_value()) << c.lower << "..." << c.upper;
        if (!id)
            continue;
        // Adding selects the new segment, so it can be read without knowing its place in the list.
        // It is removed again below so that the next case meets no neighbour but the first block.
        const SpeedSegment s = *timeline.selectedSpeedSegment();
        EXPECT_EQ(s.startTime, c.room->first);
        EXPECT_EQ(s.duration, c.room->second);
        timeline.removeSpeed(*id);
        EXPECT_CONSISTENT(timeline);
    }
    timeline.toggleSpeedEnabled(*other);
    EXPECT_EQ(timeline.speedSegments()[0].startTime, 4);
    // With the block disabled the full 3 to 9 is free, and the rate 20 is held at 8.
    const auto over = timeline.addSpeed(3, 9, 20);
    ASSERT_TRUE(over) << "a disabled segment does not block";
    EXPECT_EQ(timeline.selectedSpeedSegment()->rate, 8);
    EXPECT_EQ(timeline.selectedSpeedSegment()->duration, 6);

    // Enabling the covered segment again finds no room and is refused: enabled segments never overlap.
    timeline.toggleSpeedEnabled(*other);
    EXPECT_FALSE(timeline.speedSegments()[0].isEnabled);
    // The kept range cannot shrink to 0.4 s: its end stays a second after the start, at 3. The add
    // fails because the requested 2 to 2.4 is itself shorter than the 0.5 s minimum.
    timeline.setTrimStart(seconds(2), false, seconds(0));
    timeline.setTrimEnd(seconds(2.4), false, seconds(0));
    log.clear();
    EXPECT_FALSE(timeline.addSpeed(2, 2.4, 2));
    EXPECT_TRUE(log.contains(QStringLiteral("Speed segment add rejected (no room)")));
}

TEST_F(VideoEditorTimelineSpeed, UpdatesMapAndOutputDuration) {
    const QUuid id = *timeline.addSpeed(4, 6, 2);
    const auto blocker = timeline.addSpeed(6.5, 8, 0.5);
    ASSERT_TRUE(blocker);
    EXPECT_TRUE(timeline.hasSpeedSegments());
    // In order: 4 s untouched, 2 s at double rate give 1, the gap of 0.5, 1.5 s at half rate give
    // 3, and the last 2 s.
    EXPECT_EQ(timeline.effectiveOutputDuration(), seconds(4 + 1 + 0.5 + 3 + 2));

    const size_t steps = history.undoStack().size();
    timeline.updateSpeed(id, 2, std::nullopt, std::nullopt);
    EXPECT_EQ(history.undoStack().size(), steps) << "equal values record nothing";
    // An update is applied whole or not at all. Start 6 with the kept length 2 would span 6 to 8,
    // so the rate 3 sent with it must be dropped too.
    timeline.updateSpeed(id, 3, 6, std::nullopt); // middle 7 inside the other: refused with its rate
    EXPECT_EQ(timeline.speedSegments()[0].rate, 2);
    EXPECT_EQ(timeline.speedSegments()[0].startTime, 4);
    // The rate floor of 0.25 stretches the 2 s segment to 8 s.
    timeline.updateSpeed(id, 0.1, std::nullopt, std::nullopt);
    EXPECT_EQ(timeline.speedSegments()[0].rate, 0.25);
    EXPECT_EQ(timeline.speedTimeMap().scaledDuration(), 4 + 8 + 0.5 + 3 + 2);

    timeline.setTrimEnd(seconds(7), false, seconds(0));
    EXPECT_EQ(timeline.speedTimeMap().originalDuration(), 7) << "a trim change rebuilds the map";

    timeline.setSelectedSpeedId(*blocker);
    timeline.removeAllSpeeds();
    EXPECT_TRUE(timeline.speedSegments().empty());
    EXPECT_FALSE(timeline.selectedSpeedId());
    EXPECT_FALSE(timeline.hasSpeedSegments());
    EXPECT_EQ(timeline.effectiveOutputDuration(), seconds(7));
    EXPECT_EQ(log.entries(QStringLiteral("Removing speed segment")).size(), 2u);
}

// An edit given back at once (a draft) leaves the speed map it keeps equal to the one its segments
// give, also when a map was built before it.
TEST_F(VideoEditorTimelineSpeed, AnEditGivenBackLeavesNoStaleSpeedMap) {
    ASSERT_TRUE(timeline.addSpeed(1, 3, 2));
    // Reading the duration before the next edit matters, since a map left over from this moment
    // would still answer 9. The added segment spans 5 to 7 at rate 4, turning 2 s into 0.5, hence
    // 7.5.
    EXPECT_EQ(timeline.effectiveOutputDuration(), seconds(9));
    timeline.addSegments({}, {SpeedSegment(QUuid::createUuid(), 5, 2, 4, true)});
    EXPECT_CONSISTENT(timeline);
    EXPECT_EQ(timeline.effectiveOutputDuration(), seconds(7.5));
}

// The check names each rule a timeline can break. No edit breaks one, so each case puts a faulty
// value back the way a faulty undo would.
TEST(VideoEditorTimelineConsistency, NamesEachBrokenRule) {
    const auto zoom = [](double start, double length) {
        return ZoomSegment({.id = QUuid::createUuid(), .startTime = start, .duration = length});
    };
    // The rate is assigned to the finished segment, so a value out of range arrives as written.
    const auto speed = [](double start, double length, double rate = 2) {
        SpeedSegment s(QUuid::createUuid(), start, length, 2, true);
        s.rate = rate;
        return s;
    };
    ZoomSegment notANumberLong = zoom(2, 1);
    notANumberLong.duration = std::numeric_limits<double>::quiet_NaN();
    const ZoomSegment twice = zoom(1, 1);
    ZoomSegment tooDeep = zoom(1, 1);
    tooDeep.zoomLevel = 9;
    // The actions are reverted, not applied: a trim puts back its first value, and a removal puts
    // its segment into the list. That bypasses the clamping of the edit methods. The last field is
    // a piece of the message expected for the broken rule.
    struct Case {
        const char* broken;
        std::vector<EditorAction> undone;
        const char* named;
    } cases[] = {
        {"start before the movie", {EditorAction::TrimStart{seconds(-1), seconds(0)}}, "kept range"},
        {"end past the movie", {EditorAction::TrimEnd{seconds(12), seconds(10)}}, "outside the movie"},
        {"range too short", {EditorAction::TrimStart{seconds(9.5), seconds(0)}}, "shorter than"},
        {"zoom starting at the end", {EditorAction::RemoveZoom{zoom(9.8, 0.5)}}, "zoom starting at"},
        {"zoom of no length", {EditorAction::RemoveZoom{notANumberLong}}, "lasting"},
        {"speed past the end", {EditorAction::RemoveSpeed{speed(9, 2)}}, "speed segment"},
        {"rate out of range", {EditorAction::RemoveSpeed{speed(1, 1, 20)}}, "with the rate"},
        {"enabled speeds overlapping",
         {EditorAction::RemoveSpeed{speed(2, 2)}, EditorAction::RemoveSpeed{speed(3, 2)}},
         "overlap"},
        {"one identifier twice",
         {EditorAction::RemoveZoom{twice}, EditorAction::RemoveZoom{twice}},
         "identifier"},
        {"zoom deeper than its control goes",
         {EditorAction::RemoveZoom{tooDeep}},
         "outside its control's range"},
        // Undoing a change of a zoom no longer there selects it.
        {"selection of no zoom", {EditorAction::UpdateZoom{twice, twice}}, "selected zoom"},
    };
    // Each case gets a new history and timeline, so one fault cannot hide the next. The shared
    // fixture would not do here, as its teardown expects a timeline without faults.
    for (const auto& c : cases) {
        VideoEditorUndoHistory history;
        VideoEditorTimeline timeline(history);
        timeline.setDuration(seconds(10));
        EXPECT_EQ(timeline.inconsistency().toStdString(), "");
        bool muted = false;
        BackgroundStyle style;
        double padding = 0, shadow = 0, corner = 0;
        for (const auto& action : c.undone)
            revertEditorAction(action, timeline, {muted, style, padding, shadow, corner});
        EXPECT_TRUE(timeline.inconsistency().contains(QLatin1String(c.named)))
            << c.broken << ": " << timeline.inconsistency().toStdString();
    }
}
