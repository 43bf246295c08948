// The video editor's document under any sequence of edits of its timeline, mute and background,
// gestures, undos and redos on a movie of 30 s: after every step the document keeps its rules
// (VideoEditorDocumentEdits::inconsistency), an edit that leaves no step changes nothing, and each
// undo (redo) brings back the document before the step it reverses. At the end, undoing every step
// gives the document it started with and redoing them all the one after the last step. A violation
// prints the operations the input decoded to.
#include "FuzzCheck.h"
#include "QuietLog.h"
#include "support/VideoDocumentParts.h"

#include "Features/VideoEditor/Document/VideoEditorDocumentEdits.h"
#include "Features/VideoEditor/Document/VideoEditorTimeline.h"
#include "Features/VideoEditor/Document/VideoEditorUndoHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double movieSeconds = 30;

// One decoded operation, for the account a violation prints.
[[gnu::format(printf, 1, 2)]] void step(const char* format, ...) {
    char line[200];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    fuzzSteps().emplace_back(line);
}

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).left(8);
}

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

// What undo and redo bring back: the kept range, both segment lists, mute and background
// (selection is not undone). The lists as sets: undoing a removal appends the segment again at the end.
struct Snapshot {
    MediaTime trimStart, trimEnd;
    std::vector<ZoomSegment> zooms;
    std::vector<SpeedSegment> speeds;
    bool muted;
    BackgroundStyle style;
    double padding, shadow, corner;
    bool operator==(const Snapshot&) const = default;
};

template <typename S> std::vector<S> byId(std::vector<S> segments) {
    std::sort(segments.begin(), segments.end(), [](const S& a, const S& b) { return a.id < b.id; });
    return segments;
}

// The document: the timeline and the fields outside it, edited and reverted as the editor does.
struct Document : VideoDocumentParts {

    Snapshot snapshot() const {
        return {timeline.trimStart(),
                timeline.trimEnd(),
                byId(timeline.zoomSegments()),
                byId(timeline.speedSegments()),
                muted,
                style,
                padding,
                shadow,
                corner};
    }
    void checkConsistent() const {
        const QString fault = edits.inconsistency();
        if (!fault.isEmpty())
            std::fprintf(stderr, "inconsistent: %s\n", qPrintable(fault));
        FUZZ_CHECK(fault.isEmpty());
    }
};

template <typename S> QUuid pick(Bytes& bytes, const std::vector<S>& segments) {
    const size_t index = bytes.byte() % (segments.size() + 1);
    // One past the end: an identifier of no segment.
    return index < segments.size() ? segments[index].id : QUuid::createUuid();
}

// One edit of a person at the document. Each argument is read in a statement of its own: the
// order a call evaluates its arguments in differs between compilers, and a seed must mean the same
// edits to the clang fuzz build and the replay of the test build.
void edit(Bytes& bytes, Document& document, const MediaTime& playhead) {
    VideoEditorTimeline& timeline = document.timeline;
    const double at = playhead.seconds().value_or(-1);
    switch (bytes.byte() % 15) {
    case 0: {
        const double time = bytes.seconds();
        step("setTrimStart(%g, playhead %g)", time, at);
        timeline.setTrimStart(MediaTime::fromSeconds(time), true, playhead);
        break;
    }
    case 1: {
        const double time = bytes.seconds();
        step("setTrimEnd(%g, playhead %g)", time, at);
        timeline.setTrimEnd(MediaTime::fromSeconds(time), true, playhead);
        break;
    }
    case 2: {
        const double time = bytes.seconds();
        const bool mouse = bytes.flag();
        step("addZoom(%g, %s)", time, mouse ? "with cursor samples" : "without cursor samples");
        timeline.addZoom(time, mouse);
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
        const QUuid id = pick(bytes, timeline.zoomSegments());
        const QPointF centre = change.zoomCenter.value_or(QPointF(-1, -1));
        step("updateZoom(%s, start %g, length %g, level %g, centre %g %g, enabled %d)",
             qPrintable(idText(id)), change.startTime.value_or(-1), change.duration.value_or(-1),
             change.zoomLevel.value_or(-1), centre.x(), centre.y(),
             change.isEnabled ? int(*change.isEnabled) : -1);
        timeline.updateZoom(id, change);
        break;
    }
    case 4: {
        const QUuid id = pick(bytes, timeline.zoomSegments());
        step("removeZoom(%s)", qPrintable(idText(id)));
        timeline.removeZoom(id);
        break;
    }
    case 5:
        step("removeAllZooms()");
        timeline.removeAllZooms();
        break;
    case 6: {
        const QUuid id = pick(bytes, timeline.zoomSegments());
        step("toggleZoomEnabled(%s)", qPrintable(idText(id)));
        timeline.toggleZoomEnabled(id);
        break;
    }
    case 7: {
        const double lower = bytes.seconds();
        const double upper = bytes.flag() ? bytes.seconds() : lower + bytes.byte() / 16.0;
        const double rate = bytes.rate();
        step("addSpeed(%g, %g, rate %g)", lower, upper, rate);
        timeline.addSpeed(lower, upper, rate);
        break;
    }
    case 8: {
        const uint8_t fields = bytes.byte();
        const QUuid id = pick(bytes, timeline.speedSegments());
        const std::optional<double> rate = fields & 1 ? std::optional(bytes.rate()) : std::nullopt;
        const std::optional<double> start = fields & 2 ? std::optional(bytes.seconds()) : std::nullopt;
        const std::optional<double> length = fields & 4 ? std::optional(bytes.seconds()) : std::nullopt;
        step("updateSpeed(%s, rate %g, start %g, length %g)", qPrintable(idText(id)), rate.value_or(-1),
             start.value_or(-1), length.value_or(-1));
        timeline.updateSpeed(id, rate, start, length);
        break;
    }
    case 9: {
        const QUuid id = pick(bytes, timeline.speedSegments());
        step("toggleSpeedEnabled(%s)", qPrintable(idText(id)));
        timeline.toggleSpeedEnabled(id);
        break;
    }
    case 10: {
        const QUuid id = pick(bytes, timeline.speedSegments());
        step("removeSpeed(%s)", qPrintable(idText(id)));
        timeline.removeSpeed(id);
        break;
    }
    case 11:
        step("removeAllSpeeds()");
        timeline.removeAllSpeeds();
        break;
    case 12: {
        const QUuid id = pick(bytes, timeline.zoomSegments());
        const ZoomType type = bytes.flag() ? ZoomType::auto_ : ZoomType::manual;
        const bool mouse = bytes.flag();
        step("setZoomMode(%s, %s, %s)", qPrintable(idText(id)), type == ZoomType::auto_ ? "auto" : "manual",
             mouse ? "with cursor samples" : "without cursor samples");
        timeline.setZoomMode(id, type, mouse);
        break;
    }
    case 13: {
        const bool muted = bytes.flag();
        step("setMuted(%d)", int(muted));
        document.edits.setMuted(muted);
        break;
    }
    default: {
        // One of the background's controls: the style, or one slider's value.
        const uint8_t control = bytes.byte() % 4;
        BackgroundStyle style = document.style;
        double padding = document.padding, shadow = document.shadow, corner = document.corner;
        const uint8_t value = bytes.byte();
        if (control == 0)
            style = value < 64
                        ? BackgroundStyle()
                        : BackgroundStyle(BackgroundStyle::SolidColor{QColor::fromHsv(value, 200, 200)});
        else if (control == 1)
            padding = value / 4.0;
        else if (control == 2)
            shadow = value / 255.0;
        else
            corner = value / 8.0;
        const auto* colour = style.as<BackgroundStyle::SolidColor>();
        step("applyBackground(%s, padding %g, shadow %g, corner %g)",
             colour ? qPrintable(colour->color.name()) : "none", padding, shadow, corner);
        document.edits.applyBackground(style, padding, shadow, corner, true);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietLog quiet;
    fuzzSteps().clear();
    Bytes bytes(data, size);
    Document document;
    VideoEditorUndoHistory& history = document.history;
    document.timeline.setDuration(MediaTime::fromSeconds(movieSeconds));

    // The document before each step of the undo stack, and after each of the redo stack.
    std::vector<Snapshot> past, future;
    const Snapshot start = document.snapshot();
    // The history drops its oldest step past its limit: stop short of it, so every step is undone.
    while (!bytes.done() && history.undoStack().size() + 1 < VideoEditorUndoHistory::maxUndoStackSize) {
        const Snapshot before = document.snapshot();
        const size_t steps = history.undoStack().size();
        const uint8_t kind = bytes.byte() % 8;
        if (kind == 0) {
            step("undo");
            FUZZ_CHECK(document.edits.undo() == !past.empty());
            if (!past.empty()) {
                FUZZ_CHECK(document.snapshot() == past.back());
                past.pop_back();
                future.push_back(before);
            }
        } else if (kind == 1) {
            step("redo");
            FUZZ_CHECK(document.edits.redo() == !future.empty());
            if (!future.empty()) {
                FUZZ_CHECK(document.snapshot() == future.back());
                future.pop_back();
                past.push_back(before);
            }
        } else {
            // A gesture (a drag) folds its edits into one step; else one edit.
            const int edits = kind == 2 ? 1 + bytes.byte() % 4 : 1;
            if (kind == 2) {
                step("a gesture of %d edits:", edits);
                history.beginGroup();
            }
            for (int i = 0; i < edits; ++i)
                edit(bytes, document, MediaTime::fromSeconds(bytes.seconds()));
            if (kind == 2)
                history.endGroup();
            if (history.undoStack().size() == steps) {
                FUZZ_CHECK(document.snapshot() == before);
            } else {
                FUZZ_CHECK(history.undoStack().size() == steps + 1 && !history.canRedo());
                past.push_back(before);
                future.clear();
            }
        }
        FUZZ_CHECK(history.undoStack().size() == past.size() && history.redoStack().size() == future.size());
        document.checkConsistent();
    }

    // The far end of the redo stack, where steps were undone last.
    const Snapshot end = future.empty() ? document.snapshot() : future.front();
    step("undo every step");
    while (document.edits.undo())
        document.checkConsistent();
    FUZZ_CHECK(document.snapshot() == start);
    step("redo every step");
    while (document.edits.redo())
        document.checkConsistent();
    FUZZ_CHECK(document.snapshot() == end);
    return 0;
}
