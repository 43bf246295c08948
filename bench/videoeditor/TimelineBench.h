#pragma once

// The editor's timeline under a pointer, shared by the cases of bench_timeline_scrub: a real
// document over a movie with its preview player, the zoom preview and the timeline in one window on
// the offscreen platform, a pointer that presses, moves at a steady rate and releases, and a meter
// of the longest main-thread event. A case lives in a file of its own (videoeditor/*DragBenchmark.cpp
// beside ScrubBenchmark.cpp) and registers itself with TIMELINE_BENCH_CASE.
#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

class MovieVideoEditorPlayer;
class QWidget;
class VideoEditorState;
class VideoTimelineView;
class ZoomableVideoPlayerSection;

namespace TimelineBench {

struct Editor {
    QString moviePath;
    VideoEditorState* document = nullptr;
    MovieVideoEditorPlayer* player = nullptr;
    QWidget* window = nullptr;
    ZoomableVideoPlayerSection* preview = nullptr;
    VideoTimelineView* timeline = nullptr;
    int rounds = 5;
};

// What a case measured: its fields of "ours" and "peer" in the report.
struct Report {
    QJsonObject ours, peer;
};
using Case = std::function<Report(Editor&)>;

// Adds a case under its name; the benchmark runs every case, or the one `--case NAME` names.
bool registerCase(const QString& name, Case run);
#define TIMELINE_BENCH_CASE(name, function)                                                                  \
    [[maybe_unused]] static const bool timelineBenchCase_##name = TimelineBench::registerCase(#name, function)

// The longest single main-thread event (paints, timers, input) since the last reset, in ms; the
// drag's own timer is no event of the editor's, each move it sends is one.
void resetStall();
double stallMaxMs();
// That event's type and receiver, its time on the processor, how often it waited or was
// preempted, and the longest event sent inside it.
QString stallEvent();
// Called after each paint of `widget` (one watcher at a time; none to stop).
void watchPaints(QWidget* widget, std::function<void()> painted);

// A press at `from`, `moves` pointer moves at `perSecond` a second on the straight line to `to`,
// and a release there, each on the timeline's window as the display would send them, with the
// event loop running in between; `moved`, when given, is called after each move with the
// steady-clock time just before it was sent. Returns the steady-clock time of the last move, in ns.
qint64 drag(Editor& editor, QPoint from, QPoint to, int moves, double perSecond,
            const std::function<void(qint64 sentAt)>& moved = {});
// Runs the event loop until `done` holds or `timeoutMs` passes; false on the timeout.
bool runUntil(const std::function<bool()>& done, int timeoutMs);
// The steady clock in ns, as `drag` reports it.
qint64 now();

double median(std::vector<double> values);

} // namespace TimelineBench
