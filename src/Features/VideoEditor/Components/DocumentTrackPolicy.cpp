/*
 * Answers the segment rows by forwarding their questions and edits to the VideoEditorState they
 * share, keeping no copy of its values.
 */
#include "Features/VideoEditor/Components/DocumentTrackPolicy.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"

double DocumentTrackPolicy::videoDuration() const {
    // A duration that has no value in seconds reads as 0.
    return m_state.duration().seconds().value_or(0);
}

double DocumentTrackPolicy::playheadTime() const {
    return m_state.playbackState().currentTime().seconds().value_or(0);
}

void DocumentTrackPolicy::stepPlayhead(double seconds) {
    m_state.playback().stepTimeline(seconds);
}

double DocumentTrackPolicy::frameSeconds() const {
    return m_state.frameDurationSeconds();
}

void DocumentTrackPolicy::beginGesture() {
    m_state.beginUndoGroup();
}

void DocumentTrackPolicy::endGesture() {
    m_state.endUndoGroup();
}
