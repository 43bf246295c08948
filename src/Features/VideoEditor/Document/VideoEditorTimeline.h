#pragma once

#include "Features/VideoEditor/Document/EditorAction.h"
#include "Features/VideoEditor/Models/MediaTime.h"
#include "Features/VideoEditor/Models/SpeedSegment.h"
#include "Features/VideoEditor/Models/ZoomSegment.h"
#include "Features/VideoEditor/Services/SpeedTimeMap.h"

#include <QUuid>
#include <optional>
#include <vector>

class VideoEditorUndoHistory;

// The edit on a document's timeline: the kept range, the zoom segments and the speed segments,
// with the operations that change them and record their undo steps. Values are clamped, never
// refused, except where the speeds' free room says no; an identifier of no segment does nothing.
// Segment lists keep insertion order.
class VideoEditorTimeline {
public:
    // The minimum kept length.
    static inline const MediaTime minimumTrimLength{600, 600};

    explicit VideoEditorTimeline(VideoEditorUndoHistory& history) : m_history(history) {}

    // Loading: the full length and the whole range kept; nothing is recorded.
    void setDuration(MediaTime duration);
    MediaTime duration() const { return m_duration; }
    double durationSeconds() const { return m_duration.seconds().value_or(0); }

    // --- kept range
    MediaTime trimStart() const { return m_trimStart; }
    MediaTime trimEnd() const { return m_trimEnd; }
    MediaTime trimmedDuration() const { return m_trimEnd - m_trimStart; }
    // Clamped to 0...end − 1 s (start + 1 s...duration for the end); a request whose permitted
    // range is empty keeps the current value. The playhead to seek to when it fell outside.
    std::optional<MediaTime> setTrimStart(MediaTime requested, bool recordUndo, MediaTime playhead);
    std::optional<MediaTime> setTrimEnd(MediaTime requested, bool recordUndo, MediaTime playhead);

    // --- zoom segments
    struct ZoomChange {
        std::optional<double> startTime = {}, duration = {}, zoomLevel = {};
        std::optional<QPointF> zoomCenter = {};
        std::optional<ZoomType> zoomType = {};
        std::optional<double> followSpeed = {}, focusMargin = {};
        std::optional<bool> isEnabled = {};
    };
    const std::vector<ZoomSegment>& zoomSegments() const { return m_zoomSegments; }
    std::optional<QUuid> selectedZoomId() const { return m_selectedZoomId; }
    void setSelectedZoomId(std::optional<QUuid> id) {
        m_selectedZoomId = id;
        if (id)
            m_lastSelected = BlockKind::zoom;
    }
    // The length of an added zoom, centred on the time it is added at.
    static constexpr double addedZoomSeconds = 2;
    // Automatic when the recording has cursor samples; selected.
    QUuid addZoom(double time, bool hasMouseTrackingData);
    // Records a step when the segment changed (fold a drag into one with the history's group).
    void updateZoom(const QUuid& id, const ZoomChange& change);
    void removeZoom(const QUuid& id);
    // One undo step; undoing it brings the list back in its order.
    void removeAllZooms();
    void toggleZoomEnabled(const QUuid& id);
    // Automatic only with cursor samples.
    void setZoomMode(const QUuid& id, ZoomType type, bool hasMouseTrackingData);
    std::optional<ZoomSegment> selectedZoomSegment() const;
    std::optional<ZoomSegment> activeZoomSegment(double time) const;

    // --- speed segments
    const std::vector<SpeedSegment>& speedSegments() const { return m_speedSegments; }
    std::optional<QUuid> selectedSpeedId() const { return m_selectedSpeedId; }
    void setSelectedSpeedId(std::optional<QUuid> id) {
        m_selectedSpeedId = id;
        if (id)
            m_lastSelected = BlockKind::speed;
    }
    // None when the range has no free room beside the other enabled segments.
    std::optional<QUuid> addSpeed(double lower, double upper, double rate);
    void updateSpeed(const QUuid& id, std::optional<double> rate, std::optional<double> startTime,
                     std::optional<double> duration);
    // Enabling takes only the free room beside the other enabled segments; with none it is refused.
    void toggleSpeedEnabled(const QUuid& id);
    void removeSpeed(const QUuid& id);
    // One undo step; undoing it brings the list back in its order.
    void removeAllSpeeds();
    std::optional<SpeedSegment> selectedSpeedSegment() const;
    bool hasSpeedSegments() const;
    // Built once per change of the segments or the kept range.
    const SpeedTimeMap& speedTimeMap() const;
    MediaTime effectiveOutputDuration() const;

    // --- an edit given back (a draft): every segment at once, each under the rules its own edits
    // keep (clamped into the movie, enabled speed segments apart; a disabled one keeps its place
    // and length), with new identifiers. One undo step; nothing is selected.
    void addSegments(const std::vector<ZoomSegment>& zooms, const std::vector<SpeedSegment>& speeds);

    // --- the block the user works on: of the zoom and the speed selection, the one made last
    enum class BlockKind { zoom, speed };
    struct BlockRef {
        BlockKind kind;
        QUuid id;
        bool operator==(const BlockRef&) const = default;
    };
    // The selected block of the kind selected last, else the other kind's; none without a selection.
    std::optional<BlockRef> lastSelectedBlock() const;

    // The first rule of the timeline that its values break, empty when they keep every one: the
    // kept range inside the movie and at least the minimum long (or the whole of a shorter movie),
    // each zoom starting in the movie and at least half a second long with the values its controls'
    // clamps leave, each speed segment inside the movie with a rate its clamp leaves, enabled speed
    // segments apart, identifiers unique, a selection on the timeline, the speed map kept equal to
    // the one rebuilt from the segments, and a finite output duration. The tests and the fuzzer ask
    // after every step.
    QString inconsistency() const;

    // Undo and redo of the timeline's own edits; revertEditorAction picks the one an action needs.
    void revert(const EditorAction::TrimStart& edit);
    void revert(const EditorAction::TrimEnd& edit);
    void revert(const EditorAction::AddZoom& edit);
    void revert(const EditorAction::RemoveZoom& edit);
    void revert(const EditorAction::UpdateZoom& edit);
    void revert(const EditorAction::AddSpeed& edit);
    void revert(const EditorAction::RemoveSpeed& edit);
    void revert(const EditorAction::UpdateSpeed& edit);

private:
    struct Room {
        double start, duration;
    };
    std::optional<Room> clampedSpeedRange(double lower, double upper, std::optional<QUuid> excluding) const;
    // `s` with `change` applied, each value clamped as the zoom controls clamp it.
    ZoomSegment changedZoom(ZoomSegment s, const ZoomChange& change) const;
    // `s` inside the movie, when it fits there at all.
    std::optional<SpeedSegment> speedInMovie(SpeedSegment s) const;
    void setTrim(MediaTime start, MediaTime end);
    void setSpeedSegments(std::vector<SpeedSegment> segments);
    template <typename S>
    static typename std::vector<S>::iterator find(std::vector<S>& list, const QUuid& id);

    VideoEditorUndoHistory& m_history;
    MediaTime m_duration = MediaTime::zero();
    MediaTime m_trimStart = MediaTime::zero();
    MediaTime m_trimEnd = MediaTime::zero();
    std::vector<ZoomSegment> m_zoomSegments;
    std::optional<QUuid> m_selectedZoomId;
    std::vector<SpeedSegment> m_speedSegments;
    std::optional<QUuid> m_selectedSpeedId;
    BlockKind m_lastSelected = BlockKind::zoom;
    mutable std::optional<SpeedTimeMap> m_cachedSpeedTimeMap;
};
