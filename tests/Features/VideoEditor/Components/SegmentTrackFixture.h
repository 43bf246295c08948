/*
 * Builds a document of a chosen length for the row tests and fills it with zoom or speed segments
 * through the document's own calls. The policies it hands out refer to that document and the clock
 * refers to the fixture itself, so a TrackDocument has to outlive the policies and cores made from
 * it. A wrapper policy counts the writes passed through it, which makes the pacing of a drag
 * testable.
 */
#pragma once

#include "Features/VideoEditor/Components/SegmentTrackCore.h"
#include "Features/VideoEditor/Components/SpeedTrackPolicy.h"
#include "Features/VideoEditor/Components/ZoomTrackPolicy.h"
#include "Features/VideoEditor/Document/DocumentFixture.h"

#include <cmath>
#include <memory>

enum class TrackKind { zoom, speed };

inline const char* kindName(TrackKind k) {
    return k == TrackKind::zoom ? "zoom" : "speed";
}

// A document of a known length with segments of either row placed where a test wants them, and
// a steady clock the test moves by hand.
struct TrackDocument {
    Opened o;
    std::unique_ptr<VideoEditorState> doc;
    double now = 1000;

    explicit TrackDocument(double seconds) {
        doc = o.open(o.movie);
        setLength(seconds);
    }
    void setLength(double seconds) {
        // Lengths are rounded to whole 600ths of a second, so 0.3 s becomes 180/600. Tests pass 0
        // for a movie whose length is unknown.
        doc->setMediaFacts(MediaTime(std::llround(seconds * 600), 600), QSizeF(1280, 720), {});
    }
    SegmentTrackCore::Clock clock() {
        // Reads now at each call, so raising it between two drag steps is seen by a core that
        // already holds the clock.
        return [this] { return now; };
    }
    // The rate counts for speed segments only. addSpeed takes an end time, not a duration, and an
    // add that yields no id comes back as a null one.
    QUuid add(TrackKind kind, double start, double duration, double rate = 2) {
        if (kind == TrackKind::speed)
            return doc->addSpeed(start, start + duration, rate).value_or(QUuid());
        const QUuid id = doc->addZoom(start + 1);
        // Replaces the span addZoom chose with the one the test asked for.
        doc->updateZoom(id, {.startTime = start, .duration = duration});
        return id;
    }
    std::unique_ptr<SegmentTrackPolicy> policy(TrackKind kind) {
        if (kind == TrackKind::zoom)
            return std::make_unique<ZoomTrackPolicy>(*doc);
        return std::make_unique<SpeedTrackPolicy>(*doc);
    }
    void deselect() {
        doc->selectZoom(std::nullopt);
        doc->selectSpeed(std::nullopt);
    }
    // Looks through both rows, so a caller needs only the id. It reads what the document holds,
    // not a drag's preview.
    std::optional<SegmentTrackPolicy::Span> span(const QUuid& id) const {
        for (const ZoomSegment& s : doc->zoomSegments())
            if (s.id == id)
                return SegmentTrackPolicy::Span{s.id, s.startTime, s.duration};
        for (const SpeedSegment& s : doc->speedSegments())
            if (s.id == id)
                return SegmentTrackPolicy::Span{s.id, s.startTime, s.duration};
        return std::nullopt;
    }
};

// Counts the writes a drag makes while passing everything on.
class CountingPolicy : public SegmentTrackPolicy {
public:
    explicit CountingPolicy(std::unique_ptr<SegmentTrackPolicy> inner) : m_inner(std::move(inner)) {}
    int writes = 0;
    double videoDuration() const override { return m_inner->videoDuration(); }
    std::vector<Span> spans() const override { return m_inner->spans(); }
    std::optional<QUuid> selectedId() const override { return m_inner->selectedId(); }
    double playheadTime() const override { return m_inner->playheadTime(); }
    void select(const QUuid& id) override { m_inner->select(id); }
    void addAt(double time) override { m_inner->addAt(time); }
    void open(const QUuid& id) override { m_inner->open(id); }
    void remove(const QUuid& id) override { m_inner->remove(id); }
    void stepPlayhead(double seconds) override { m_inner->stepPlayhead(seconds); }
    double frameSeconds() const override { return m_inner->frameSeconds(); }
    void write(const Span& span) override {
        // Counted before the inner policy sees it, whatever that policy then does with the span.
        ++writes;
        m_inner->write(span);
    }
    double addedSeconds() const override { return m_inner->addedSeconds(); }
    void beginGesture() override { m_inner->beginGesture(); }
    void endGesture() override { m_inner->endGesture(); }

private:
    std::unique_ptr<SegmentTrackPolicy> m_inner;
};

// Readable ids in failure messages.
inline void PrintTo(const QUuid& id, std::ostream* os) {
    *os << id.toString(QUuid::WithoutBraces).left(8).toStdString();
}
