/*
 * Stores each changed value before announcing it, so a directly connected handler reads the new
 * one, and setting that same value again from there ends at the equality check.
 */
#include "Features/VideoEditor/Document/VideoEditorPlaybackState.h"

void VideoEditorPlaybackState::setCurrentTime(MediaTime time) {
    if (time == m_currentTime)
        return;
    m_currentTime = time;
    Q_EMIT currentTimeChanged(time);
}

void VideoEditorPlaybackState::setPlaying(bool playing) {
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    Q_EMIT isPlayingChanged(playing);
}

void VideoEditorPlaybackState::setScrubbing(bool scrubbing) {
    if (scrubbing == m_isScrubbing)
        return;
    m_isScrubbing = scrubbing;
    Q_EMIT isScrubbingChanged(scrubbing);
}
