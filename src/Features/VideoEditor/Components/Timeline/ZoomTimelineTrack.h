#pragma once

#include "Features/VideoEditor/Components/Timeline/SegmentBlockPainter.h"
#include "Features/VideoEditor/Components/Timeline/SegmentTimelineTrack.h"

class VideoEditorState;

// The zoom row of the timeline: the document's zoom segments as blocks, added by a click on empty
// track, selected by a click, opened in the right inspector by a double click, moved and resized
// by dragging (one undo step a drag), and added, enabled, disabled or removed from its menu.
class ZoomTimelineTrack : public SegmentTimelineTrack {
    Q_OBJECT

public:
    explicit ZoomTimelineTrack(VideoEditorState& state, QWidget* parent = nullptr);
    ZoomTimelineTrack(VideoEditorState& state, SegmentTrackCore::Clock clock, QWidget* parent = nullptr);

    QMenu* makeContextMenu() override;
    QString blockAccessibleName(const QUuid& id) const override;
    QString blockAccessibleDescription(const QUuid& id) const override;

protected:
    Header header() const override;
    PlaceholderLook placeholderLook() const override;
    void paintBlocks(QPainter& painter) override;

private:
    VideoEditorState& m_state;
    SegmentBlockPainter::BlockLayers m_layers;
};
