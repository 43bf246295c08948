#pragma once

#include "Features/VideoEditor/Components/Timeline/SegmentBlockPainter.h"
#include "Features/VideoEditor/Components/Timeline/SegmentTimelineTrack.h"

#include <QPointer>

class SpeedRatePicker;
class VideoEditorState;

// The speed row of the timeline: the document's speed segments as blocks in their rate colours,
// added by a click on empty track (3 s at 2×, fitted by the document into the free room), selected
// by a click, re-rated in the popover a double click opens, moved and resized by dragging (one
// undo step a drag), and added, re-rated, enabled, disabled or removed from its menu. A block over
// an enabled zoom is marked.
class SpeedTimelineTrack : public SegmentTimelineTrack {
    Q_OBJECT

public:
    explicit SpeedTimelineTrack(VideoEditorState& state, QWidget* parent = nullptr);
    SpeedTimelineTrack(VideoEditorState& state, SegmentTrackCore::Clock clock, QWidget* parent = nullptr);
    ~SpeedTimelineTrack() override;

    QMenu* makeContextMenu() override;
    QString blockAccessibleName(const QUuid& id) const override;
    QString blockAccessibleDescription(const QUuid& id) const override;
    static QString rateLabel(double rate);
    // Strictly: spans that only touch do not overlap.
    bool overlapsEnabledZoom(const SegmentTrackPolicy::Span& span) const;
    std::optional<QUuid> ratePickerSegmentId() const { return m_ratePickerSegmentId; }
    SpeedRatePicker* ratePicker() const;

protected:
    Header header() const override;
    PlaceholderLook placeholderLook() const override;
    void paintBlocks(QPainter& painter) override;
    QString blockToolTip(QPointF pos) const override;

private:
    void openRatePicker(const QUuid& id);
    // The popover follows the document: the rate it shows, and it closes with its segment.
    void syncRatePicker();
    void forEachVisual(const std::function<void(const struct SpeedBlockVisual&)>& body) const;

    VideoEditorState& m_state;
    SegmentBlockPainter::BlockLayers m_layers;
    QPointer<SpeedRatePicker> m_ratePicker;
    std::optional<QUuid> m_ratePickerSegmentId;
};
