#pragma once

#include "Features/VideoEditor/Components/SegmentTrackPolicy.h"

class VideoEditorState;

// What both rows ask of the document alike: its length, the playhead, and the undo group of a drag.
class DocumentTrackPolicy : public SegmentTrackPolicy {
public:
    explicit DocumentTrackPolicy(VideoEditorState& state) : m_state(state) {}

    double videoDuration() const override;
    double playheadTime() const override;
    void stepPlayhead(double seconds) override;
    double frameSeconds() const override;
    void beginGesture() override;
    void endGesture() override;

protected:
    VideoEditorState& m_state;
};
