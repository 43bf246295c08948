#pragma once

#include "Features/VideoEditor/Components/Timeline/SegmentTrackPolicy.h"

#include <functional>
#include <optional>

// The pointer logic of a segment row: where each block is drawn, which block a position hits,
// clicks, the drag of a block or of one of its edges with a preview that follows every pointer
// change while the document is written at most once per 1/30 s (and once more when the drag
// ends), and the placeholder that shows where a click would add. Positions are the row's own x,
// the row being the timeline's width W; times map through the timeline geometry.
class SegmentTrackCore {
public:
    using Span = SegmentTrackPolicy::Span;
    enum class DragMode { none, position, startEdge, endEdge };
    struct SegmentLayout {
        double visualStartX = 0, visualEndX = 0, visualWidth = 0;
        double centerX() const { return visualStartX + visualWidth / 2; }
        bool operator==(const SegmentLayout&) const = default;
    };
    struct Hit {
        Span segment;
        SegmentLayout layout;
    };
    // Steady seconds (the system's uptime).
    using Clock = std::function<double()>;

    static constexpr double trackHeight = 32;
    static constexpr double blockHeight = 28;
    static constexpr double handleWidth = 8;
    static constexpr double minVisualBlockWidth = 64;
    static constexpr double dragModelUpdateInterval = 1.0 / 30;
    static constexpr double dragThreshold = 3;
    static constexpr double minimumSegmentSeconds = 0.5;

    static double systemUptime();

    explicit SegmentTrackCore(SegmentTrackPolicy& policy, Clock clock = systemUptime);

    void setTimelineWidth(double width) { m_width = width; }
    double timelineWidth() const { return m_width; }
    double videoDuration() const { return m_policy.videoDuration(); }
    double pixelsPerSecond() const;
    double hoverTime() const;

    SegmentLayout layout(const Span& segment) const;
    // The drawn block under x: the selected one wins, else the nearest drawn centre, and at equal
    // distance the later in the list.
    std::optional<Hit> interactionSegment(double x) const;

    // Nothing is added, opened or dragged while the length of the source is unknown.
    void handleTap(double x);
    void handleDoubleTap(double x);
    void beginDrag(double x);
    void continueDrag(double translationX);
    Span previewSegment(const Span& from, double deltaSeconds) const;
    void commitDragPreviewIfNeeded(const Span& preview, bool force);
    void endDrag();

    DragMode dragMode() const { return m_dragMode; }
    std::optional<QUuid> dragSegmentId() const { return m_dragSegmentId; }
    const std::optional<Span>& dragPreviewSegment() const { return m_dragPreview; }
    // The span a block is drawn from: the preview while it is dragged.
    Span drawnSpan(const Span& segment) const;

    void hover(double x);
    void hoverEnded() { m_isHovering = false; }
    bool isHovering() const { return m_isHovering; }
    double hoverX() const { return m_hoverX; }
    bool isHoveringOverSegment() const { return interactionSegment(m_hoverX).has_value(); }
    bool shouldShowPlaceholder() const;
    double placeholderWidth() const;
    double placeholderX() const;

private:
    SegmentTrackPolicy& m_policy;
    Clock m_clock;
    double m_width = 0;
    DragMode m_dragMode = DragMode::none;
    std::optional<QUuid> m_dragSegmentId;
    double m_dragInitialStartTime = 0, m_dragInitialEndTime = 0;
    std::optional<Span> m_dragPreview;
    // No write yet in this drag: the first change is written at once.
    std::optional<double> m_lastDragModelUpdateTime;
    bool m_gestureOpen = false;
    bool m_isHovering = false;
    double m_hoverX = 0;
};
