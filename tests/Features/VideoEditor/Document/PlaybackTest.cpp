/*
 * Drives the playback controller with a fake player and a real state, timeline and undo history.
 * Commands go through the controller to the player, whose rate and recorded seeks the tests read;
 * positions the player reports come back through the controller into the state. The fixture keeps
 * 2 s to 8 s of a 10 s movie, and the clamps and rewinds are measured against that range.
 */
#include "Features/VideoEditor/Document/VideoEditorPlayback.h"
#include "Features/VideoEditor/Document/VideoEditorPlaybackState.h"
#include "Features/VideoEditor/Document/VideoEditorTimeline.h"
#include "Features/VideoEditor/Document/VideoEditorUndoHistory.h"
#include "support/FakeVideoEditorPlayer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

MediaTime at(double s) {
    return MediaTime::fromSeconds(s);
}

struct VideoEditorPlaybackTest : ::testing::Test {
    FakeVideoEditorPlayer player;
    VideoEditorPlaybackState state;
    VideoEditorUndoHistory history;
    // Members are built in this order and destroyed in reverse, so the history must stand before
    // the timeline, and all of them before the playback that refers to them.
    VideoEditorTimeline timeline{history};
    VideoEditorPlayback playback{player, state, timeline};
    void SetUp() override {
        timeline.setDuration(at(10));
        timeline.setTrimStart(at(2), false, at(0));
        timeline.setTrimEnd(at(8), false, at(0));
    }
};

} // namespace

TEST_F(VideoEditorPlaybackTest, SeeksStayInsideTheKeptRange) {
    QSignalSpy moves(&state, &VideoEditorPlaybackState::currentTimeChanged);
    playback.seek(at(1));
    EXPECT_EQ(state.currentTime(), at(2));
    playback.seek(at(1.5));
    EXPECT_EQ(moves.count(), 1) << "the same clamped time is announced once";
    playback.scrub(at(9));
    EXPECT_EQ(state.currentTime(), at(8));
    EXPECT_EQ(player.seeks.back(), at(8));
    playback.seek(at(2));
    playback.stepTimeline(-1);
    EXPECT_EQ(state.currentTime(), at(2));
    // The five are seek 1, seek 1.5, scrub 9, seek 2 and this step: a request reaches the player
    // even when the clamped time leaves the state as it was.
    EXPECT_EQ(player.seeks.size(), 5u) << "a step at the start still seeks";
    playback.stepTimeline(2.5);
    EXPECT_EQ(state.currentTime(), at(4.5));
}

TEST_F(VideoEditorPlaybackTest, PlayerReportsMoveThePlayheadUnlessScrubbing) {
    playback.play();
    EXPECT_EQ(player.rate(), 1);
    player.advanceTo(at(3));
    EXPECT_EQ(state.currentTime(), at(3));
    playback.startScrubbing();
    EXPECT_FALSE(state.isPlaying());
    EXPECT_EQ(player.rate(), 0);
    player.advanceTo(at(5));
    EXPECT_EQ(state.currentTime(), at(3)) << "the drag alone moves the playhead";
    playback.endScrubbing();

    // Past the kept range's end, and at the movie's end: pause and back to the start.
    playback.play();
    // Reaching the trim end exactly is enough to stop, though the movie runs on to 10 s.
    player.advanceTo(at(8));
    EXPECT_FALSE(state.isPlaying());
    EXPECT_EQ(player.rate(), 0);
    EXPECT_EQ(state.currentTime(), at(2));
    playback.play();
    player.playToEnd();
    EXPECT_FALSE(state.isPlaying());
    EXPECT_EQ(player.seeks.back(), at(2));
}

TEST_F(VideoEditorPlaybackTest, RateFollowsTheSpeedSegments) {
    ASSERT_TRUE(timeline.addSpeed(3, 5, 2));
    EXPECT_EQ(playback.currentPreviewRate(at(1)), 1) << "before the range: its first span";
    playback.seek(at(4));
    playback.play();
    EXPECT_EQ(player.rate(), 2);
    // Reported positions alone switch the rate: 5.5 s lies past the 3 s to 5 s segment, 3.5 s is
    // inside it again.
    player.advanceTo(at(5.5));
    EXPECT_EQ(player.rate(), 1);
    player.advanceTo(at(3.5));
    EXPECT_EQ(player.rate(), 2);
    playback.togglePlayback();
    EXPECT_FALSE(state.isPlaying());
}

TEST(VideoEditorPlaybackTime, Texts) {
    // Fractions are cut, not rounded, and the hours appear from 3600 s on.
    const std::pair<double, const char*> cases[] = {
        {59.9, "00:59"}, {61.5, "01:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {7325, "2:02:05"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(VideoEditorPlayback::formatTime(MediaTime::fromSeconds(seconds)), QLatin1String(text));
    EXPECT_EQ(VideoEditorPlayback::formatTime(MediaTime::invalid()), QStringLiteral("00:00"));
    EXPECT_EQ(VideoEditorPlayback::formatTime(MediaTime::indefinite()), QStringLiteral("00:00"));
}
