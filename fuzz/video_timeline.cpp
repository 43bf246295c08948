// The video editor's timeline under any sequence of edits, gestures, undos and redos on a movie
// of 30 s: after every step the kept range and the speed segments stay inside the movie, zooms
// start in it, enabled speed segments never overlap, an edit that leaves no step changes nothing,
// and each undo (redo) brings back the timeline before the step it reverses. At the end, undoing
// every step gives the timeline it started with and redoing them all the one after the last step.
#include "FuzzCheck.h"
#include "QuietLog.h"

#include "Features/VideoEditor/Document/EditorActionRevert.h"
#include "Features/VideoEditor/Document/VideoEditorTimeline.h"
#include "Features/VideoEditor/Document/VideoEditorUndoHistory.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr double movieSeconds = 30;
// Segments meet where one's end is the other's start; sums of seconds may differ in the last bits.
constexpr double slack = 1e-9;

// The bytes as the operations' arguments; past the end, zeros.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    bool flag() { return byte() & 1; }
    // Seconds from before the movie's start to past its end, with the values no control should
    // send but a faulty caller might.
    double seconds() {
        const uint8_t b = byte();
        switch (b) {
        case 255:
            return std::numeric_limits<double>::quiet_NaN();
        case 254:
            return std::numeric_limits<double>::infinity();
        case 253:
            return -std::numeric_limits<double>::infinity();
        default:
            return (b - 10) * (movieSeconds + 10) / 240.0 + (byte() % 8) / 8.0;
        }
    }
    double rate() {
        const uint8_t b = byte();
        if (b < 192)
            return SpeedSegment::presets[b % SpeedSegment::presets.size()];
        return b == 255 ? std::numeric_limits<double>::quiet_NaN() : (b - 200) / 4.0;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// What undo and redo bring back: the kept range and both segment lists (selection is not undone).
// The lists as sets: undoing a removal appends the segment again at the end.
struct Snapshot {
    MediaTime trimStart, trimEnd;
    std::vector<ZoomSegment> zooms;
    std::vector<SpeedSegment> speeds;
    bool operator==(const Snapshot&) const = default;
};

template <typename S> std::vector<S> byId(std::vector<S> segments) {
    std::sort(segments.begin(), segments.end(), [](const S& a, const S& b) { return a.id < b.id; });
    return segments;
}

Snapshot snapshot(const VideoEditorTimeline& timeline) {
    return {timeline.trimStart(), timeline.trimEnd(), byId(timeline.zoomSegments()),
            byId(timeline.speedSegments())};
}

void checkInvariants(const VideoEditorTimeline& timeline) {
    const double start = timeline.trimStart().seconds().value_or(-1);
    const double end = timeline.trimEnd().seconds().value_or(-1);
    FUZZ_CHECK(start >= 0 && end <= movieSeconds);
    FUZZ_CHECK(timeline.trimmedDuration() >= VideoEditorTimeline::minimumTrimLength);
    // A zoom starts inside the movie; moved later without a new length it may reach past the end.
    for (const ZoomSegment& zoom : timeline.zoomSegments()) {
        FUZZ_CHECK(zoom.startTime >= 0 && zoom.startTime <= movieSeconds - 0.5 + slack);
        FUZZ_CHECK(zoom.duration >= 0.5 - slack && std::isfinite(zoom.duration));
    }
    const auto& speeds = timeline.speedSegments();
    for (size_t i = 0; i < speeds.size(); ++i) {
        const SpeedSegment& a = speeds[i];
        FUZZ_CHECK(a.startTime >= 0 && a.endTime() <= movieSeconds + slack);
        FUZZ_CHECK(a.duration >= 0.5 - slack);
        FUZZ_CHECK(a.rate >= 0.25 && a.rate <= 8);
        for (size_t j = i + 1; j < speeds.size() && a.isEnabled; ++j) {
            const SpeedSegment& b = speeds[j];
            if (b.isEnabled)
                FUZZ_CHECK(a.endTime() <= b.startTime + slack || b.endTime() <= a.startTime + slack);
        }
    }
    const auto output = timeline.effectiveOutputDuration().seconds();
    FUZZ_CHECK(output && std::isfinite(*output) && *output > 0);
}

template <typename S> QUuid pick(Bytes& bytes, const std::vector<S>& segments) {
    const size_t index = bytes.byte() % (segments.size() + 1);
    // One past the end: an identifier of no segment.
    return index < segments.size() ? segments[index].id : QUuid::createUuid();
}

// One edit of a person at the timeline. Each argument is read in a statement of its own: the
// order a call evaluates its arguments in differs between compilers, and a seed must mean the same
// edits to the clang fuzz build and the replay of the test build.
void edit(Bytes& bytes, VideoEditorTimeline& timeline, const MediaTime& playhead) {
    switch (bytes.byte() % 13) {
    case 0:
        timeline.setTrimStart(MediaTime::fromSeconds(bytes.seconds()), true, playhead);
        break;
    case 1:
        timeline.setTrimEnd(MediaTime::fromSeconds(bytes.seconds()), true, playhead);
        break;
    case 2: {
        const double time = bytes.seconds();
        timeline.addZoom(time, bytes.flag());
        break;
    }
    case 3: {
        VideoEditorTimeline::ZoomChange change;
        const uint8_t fields = bytes.byte();
        if (fields & 1)
            change.startTime = bytes.seconds();
        if (fields & 2)
            change.duration = bytes.seconds();
        if (fields & 4)
            change.zoomLevel = bytes.byte() / 32.0;
        if (fields & 8) {
            const double x = bytes.byte() / 200.0;
            change.zoomCenter = QPointF(x, bytes.byte() / 200.0);
        }
        if (fields & 16)
            change.isEnabled = bytes.flag();
        timeline.updateZoom(pick(bytes, timeline.zoomSegments()), change);
        break;
    }
    case 4:
        timeline.removeZoom(pick(bytes, timeline.zoomSegments()));
        break;
    case 5:
        timeline.removeAllZooms();
        break;
    case 6:
        timeline.toggleZoomEnabled(pick(bytes, timeline.zoomSegments()));
        break;
    case 7: {
        const double lower = bytes.seconds();
        const double upper = bytes.flag() ? bytes.seconds() : lower + bytes.byte() / 16.0;
        timeline.addSpeed(lower, upper, bytes.rate());
        break;
    }
    case 8: {
        const uint8_t fields = bytes.byte();
        const QUuid id = pick(bytes, timeline.speedSegments());
        const std::optional<double> rate = fields & 1 ? std::optional(bytes.rate()) : std::nullopt;
        const std::optional<double> start = fields & 2 ? std::optional(bytes.seconds()) : std::nullopt;
        const std::optional<double> length = fields & 4 ? std::optional(bytes.seconds()) : std::nullopt;
        timeline.updateSpeed(id, rate, start, length);
        break;
    }
    case 9:
        timeline.toggleSpeedEnabled(pick(bytes, timeline.speedSegments()));
        break;
    case 10:
        timeline.removeSpeed(pick(bytes, timeline.speedSegments()));
        break;
    case 11:
        timeline.removeAllSpeeds();
        break;
    default: {
        const QUuid id = pick(bytes, timeline.zoomSegments());
        const ZoomType type = bytes.flag() ? ZoomType::auto_ : ZoomType::manual;
        timeline.setZoomMode(id, type, bytes.flag());
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietLog quiet;
    Bytes bytes(data, size);
    VideoEditorUndoHistory history;
    VideoEditorTimeline timeline(history);
    timeline.setDuration(MediaTime::fromSeconds(movieSeconds));
    bool muted = false;
    BackgroundStyle style;
    double padding = 0, shadow = 0, corner = 0;
    const EditorActionFields fields{muted, style, padding, shadow, corner};
    const auto revert = [&](const EditorAction& action) { revertEditorAction(action, timeline, fields); };

    // The timeline before each step of the undo stack, and after each of the redo stack.
    std::vector<Snapshot> past, future;
    const Snapshot start = snapshot(timeline);
    // The history drops its oldest step past its limit: stop short of it, so every step is undone.
    while (!bytes.done() && history.undoStack().size() + 1 < VideoEditorUndoHistory::maxUndoStackSize) {
        const Snapshot before = snapshot(timeline);
        const size_t steps = history.undoStack().size();
        const uint8_t kind = bytes.byte() % 8;
        if (kind == 0) {
            FUZZ_CHECK(history.undo(revert) == !past.empty());
            if (!past.empty()) {
                FUZZ_CHECK(snapshot(timeline) == past.back());
                past.pop_back();
                future.push_back(before);
            }
        } else if (kind == 1) {
            FUZZ_CHECK(history.redo(revert) == !future.empty());
            if (!future.empty()) {
                FUZZ_CHECK(snapshot(timeline) == future.back());
                future.pop_back();
                past.push_back(before);
            }
        } else {
            // A gesture (a drag) folds its edits into one step; else one edit.
            const int edits = kind == 2 ? 1 + bytes.byte() % 4 : 1;
            if (kind == 2)
                history.beginGroup();
            for (int i = 0; i < edits; ++i)
                edit(bytes, timeline, MediaTime::fromSeconds(bytes.seconds()));
            if (kind == 2)
                history.endGroup();
            if (history.undoStack().size() == steps) {
                FUZZ_CHECK(snapshot(timeline) == before);
            } else {
                FUZZ_CHECK(history.undoStack().size() == steps + 1 && !history.canRedo());
                past.push_back(before);
                future.clear();
            }
        }
        FUZZ_CHECK(history.undoStack().size() == past.size() && history.redoStack().size() == future.size());
        checkInvariants(timeline);
    }

    // The far end of the redo stack, where steps were undone last.
    const Snapshot end = future.empty() ? snapshot(timeline) : future.front();
    while (history.undo(revert))
        checkInvariants(timeline);
    FUZZ_CHECK(snapshot(timeline) == start);
    while (history.redo(revert))
        checkInvariants(timeline);
    FUZZ_CHECK(snapshot(timeline) == end);
    return 0;
}
