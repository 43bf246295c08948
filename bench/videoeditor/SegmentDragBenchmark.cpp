// Dragging the middle of a zoom block on a zoom row that holds 200 zooms: a press, 120 pointer
// moves a second for 5 s and a release, in the editor window of bench_timeline_scrub. Measured:
// the main-thread time of each pointer move with the row's repaint (p95), the document writes a
// second while the pointer moves (at most 30, plus the final one on release), and the undo steps
// the drag left (one). No program drags timeline segments, so there is no peer.
#include "TimelineBench.h"

#include "Features/VideoEditor/Components/Timeline/VideoTimelineView.h"
#include "Features/VideoEditor/Components/Timeline/ZoomTimelineTrack.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace TimelineBench;

constexpr int segmentCount = 200;
constexpr int movesPerSecond = 120;
constexpr double dragSeconds = 5;

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(std::ceil(p * double(values.size())) - 1));
    return values[index];
}

Report segmentDrag(Editor& editor) {
    VideoEditorState& doc = *editor.document;
    auto* row = qobject_cast<ZoomTimelineTrack*>(editor.timeline->zoomTrack());
    if (!row) {
        std::fprintf(stderr, "the timeline has no zoom row\n");
        return {};
    }
    const double duration = doc.timeline().durationSeconds();
    doc.removeAllZooms();
    // Overlapping zooms across the movie; the one dragged sits near the start, so that the drag
    // has room to its right.
    for (int i = 0; i < segmentCount; ++i)
        doc.addZoom(1 + (duration - 4) * i / segmentCount);
    const ZoomSegment dragged = doc.zoomSegments()[segmentCount / 10];
    doc.selectZoom(dragged.id);
    const auto layout = row->core().layout({dragged.id, dragged.startTime, dragged.duration});

    const QPoint press(int(layout.centerX()), 16);
    const int moves = int(movesPerSecond * dragSeconds);
    int writes = 0;
    const auto counter = QObject::connect(&doc, &VideoEditorState::zoomSegmentsChanged, [&] { ++writes; });

    std::vector<double> eventMs;
    int writesWhileMoving = 0;
    const QPoint from = row->mapTo(editor.timeline, press), to = from + QPoint(moves, 0);
    const qint64 start = now();
    drag(editor, from, to, moves, movesPerSecond, [&](qint64 sentAt) {
        // The move with the row's repaint; the release's write is counted apart.
        row->repaint();
        eventMs.push_back(double(now() - sentAt) / 1e6);
        writesWhileMoving = writes;
    });
    const double movingSeconds = double(now() - start) / 1e9;
    const int finalWrites = writes - writesWhileMoving;
    QObject::disconnect(counter);

    const double movedTo = doc.selectedZoomSegment()->startTime;
    int undoSteps = 0;
    while (doc.canUndo() &&
           std::abs(doc.selectedZoomSegment().value_or(dragged).startTime - dragged.startTime) > 1e-9 &&
           undoSteps < 1000) {
        doc.undo();
        ++undoSteps;
    }
    std::printf("segment drag: %d moves in %.2f s, event p95 %.3f ms (max %.3f), %d writes while moving "
                "(%.1f a second) and %d on release, moved %.2f s -> %.2f s, %d undo steps back\n",
                moves, movingSeconds, percentile(eventMs, 0.95), percentile(eventMs, 1), writesWhileMoving,
                writesWhileMoving / movingSeconds, finalWrites, dragged.startTime, movedTo, undoSteps);
    Report report;
    report.ours = QJsonObject{
        {QStringLiteral("event_p95_ms"), percentile(eventMs, 0.95)},
        {QStringLiteral("event_max_ms"), percentile(eventMs, 1)},
        {QStringLiteral("writes_per_second"), writesWhileMoving / movingSeconds},
        {QStringLiteral("final_writes"), finalWrites},
        {QStringLiteral("undo_steps"), undoSteps},
        {QStringLiteral("segments"), int(doc.zoomSegments().size())},
    };
    doc.removeAllZooms();
    return report;
}

} // namespace

TIMELINE_BENCH_CASE(SegmentDrag, segmentDrag);
