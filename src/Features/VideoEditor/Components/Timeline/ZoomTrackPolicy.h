#pragma once

#include "Features/VideoEditor/Components/Timeline/DocumentTrackPolicy.h"
#include "Features/VideoEditor/Document/VideoEditorTimeline.h"

// The zoom row's document calls: zooms may overlap, a click adds a zoom around its time (of the
// timeline's added length) and a double click opens the zoom in the right inspector.
class ZoomTrackPolicy : public DocumentTrackPolicy {
public:
    using DocumentTrackPolicy::DocumentTrackPolicy;

    std::vector<Span> spans() const override;
    std::optional<QUuid> selectedId() const override;
    void select(const QUuid& id) override;
    void addAt(double time) override;
    void open(const QUuid& id) override;
    void remove(const QUuid& id) override;
    void write(const Span& span) override;
    double addedSeconds() const override { return VideoEditorTimeline::addedZoomSeconds; }
};
