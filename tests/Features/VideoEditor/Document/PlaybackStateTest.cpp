/*
 * Checks that the playback state signals a change only when a value really differs, counting with
 * one spy per signal.
 */
#include "Features/VideoEditor/Document/VideoEditorPlaybackState.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(VideoEditorPlaybackState, AnnouncesOnlyRealChanges) {
    VideoEditorPlaybackState state;
    QSignalSpy times(&state, &VideoEditorPlaybackState::currentTimeChanged);
    QSignalSpy playing(&state, &VideoEditorPlaybackState::isPlayingChanged);
    QSignalSpy scrubbing(&state, &VideoEditorPlaybackState::isScrubbingChanged);

    state.setCurrentTime(MediaTime(1200, 600));
    state.setCurrentTime(MediaTime(120000, 60000)); // the same time on another timescale
    state.setCurrentTime(MediaTime(1201, 600));
    // 1200/600 and 120000/60000 are both 2 s, so the second call is silent; 1201/600 is one tick
    // later and gives the second signal.
    EXPECT_EQ(times.count(), 2);
    EXPECT_EQ(state.currentTime(), MediaTime(1201, 600));

    state.setPlaying(false);
    state.setPlaying(true);
    state.setPlaying(true);
    state.setScrubbing(true);
    state.setScrubbing(false);
    EXPECT_EQ(playing.count(), 1);
    EXPECT_EQ(scrubbing.count(), 2);
    EXPECT_TRUE(state.isPlaying());
    EXPECT_FALSE(state.isScrubbing());
}
