#pragma once

#include <QUuid>
#include <optional>
#include <vector>

// What a segment row of the timeline edits: the zoom row and the speed row share the pointer
// logic (SegmentTrackCore) and differ only in the document calls behind these.
class SegmentTrackPolicy {
public:
    // The part of a segment the row places and drags, in seconds of the source.
    struct Span {
        QUuid id;
        double startTime = 0;
        double duration = 0;
        double endTime() const { return startTime + duration; }
        bool operator==(const Span&) const = default;
    };

    virtual ~SegmentTrackPolicy() = default;

    // Seconds of the whole source; 0 while unknown.
    virtual double videoDuration() const = 0;
    // In the document's order.
    virtual std::vector<Span> spans() const = 0;
    virtual std::optional<QUuid> selectedId() const = 0;
    virtual void select(const QUuid& id) = 0;
    // Seconds of the playhead, where the menu adds when the pointer is not over the row.
    virtual double playheadTime() const = 0;
    // A click on empty track at this time.
    virtual void addAt(double time) = 0;
    // A double click on a block (Return on it).
    virtual void open(const QUuid& id) = 0;
    // Delete on the row's selected block.
    virtual void remove(const QUuid& id) = 0;
    // The arrow keys on a row without a selected block move the playhead, a frame at a time.
    virtual void stepPlayhead(double seconds) = 0;
    virtual double frameSeconds() const = 0;
    // One throttled write of a drag.
    virtual void write(const Span& span) = 0;
    // The length a click adds, which the placeholder shows.
    virtual double addedSeconds() const = 0;
    // Around the writes of one drag, so that the drag is one undo step.
    virtual void beginGesture() = 0;
    virtual void endGesture() = 0;
};
