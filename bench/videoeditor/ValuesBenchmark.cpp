// The video editor's per-export values: the camera path of one automatic zoom over a ten-minute
// recording at 60 cursor samples a second, and the camera state and speed map lookups for every
// frame of a 60 s export at 30 fps. No program computes these, so the budgets are absolute:
// path at most 50 ms, the 1800 lookups at most 4 ms together, the path's peak memory under 16 MB.
// Usage: bench_video_values [--rounds N] [--json FILE]; exits 1 when a figure is over its budget.

#include "Features/VideoEditor/Services/SpeedTimeMap.h"
#include "Features/VideoEditor/Services/VideoEditorAutoFocusEngine.h"

#include "BenchOptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <random>
#include <vector>

// Every allocation counted, so the path's peak (what it holds and what building it takes) is measured.
namespace {
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

void* counted(void* p) {
    if (!p)
        throw std::bad_alloc();
    const int64_t now = liveBytes.fetch_add(int64_t(malloc_usable_size(p))) + int64_t(malloc_usable_size(p));
    int64_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void uncounted(void* p) {
    if (p) {
        liveBytes.fetch_sub(int64_t(malloc_usable_size(p)));
        std::free(p);
    }
}
} // namespace

void* operator new(size_t n) {
    return counted(std::malloc(n ? n : 1));
}
void* operator new[](size_t n) {
    return counted(std::malloc(n ? n : 1));
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, size_t) noexcept {
    uncounted(p);
}

namespace Engine = VideoEditorAutoFocusEngine;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A person's cursor: glides toward a goal, rests now and then, jumps to another window, leaves the capture.
RecordingMetadata cursorWalk(double seconds, int samplesPerSecond, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    RecordingMetadata m;
    m.captureSize = {1920, 1080};
    m.samplesPerSecond = samplesPerSecond;
    const int count = int(seconds * samplesPerSecond);
    m.mouseSamples.reserve(size_t(count));
    double x = 0.5, y = 0.5, goalX = 0.5, goalY = 0.5;
    int rest = 0;
    for (int i = 0; i < count; ++i) {
        if (rest > 0)
            --rest;
        else if (unit(random) < 0.01) {
            goalX = unit(random) * 1.1 - 0.05;
            goalY = unit(random) * 1.1 - 0.05;
            if (unit(random) < 0.2) {
                x = goalX;
                y = goalY;
            }
        } else if (unit(random) < 0.005)
            rest = int(unit(random) * 3 * samplesPerSecond);
        else {
            x += (goalX - x) * 0.08 + (unit(random) - 0.5) * 0.002;
            y += (goalY - y) * 0.08 + (unit(random) - 0.5) * 0.002;
        }
        const bool inside = x >= 0 && x <= 1 && y >= 0 && y <= 1;
        m.mouseSamples.push_back({double(i) / samplesPerSecond, x, y, inside});
    }
    return m;
}

struct PathFigures {
    double milliseconds = 0; // median
    double peakMegabytes = 0;
    size_t samples = 0;
};

PathFigures measurePath(const RecordingMetadata& recording, const ZoomSegment& segment, double videoDuration,
                        int rounds) {
    std::vector<double> times;
    int64_t peak = 0;
    PathFigures figures;
    for (int r = 0; r < rounds; ++r) {
        const int64_t before = liveBytes.load();
        peakBytes.store(before);
        const auto start = Clock::now();
        const AutoFocusCameraPath path = Engine::buildPath(recording, segment, videoDuration);
        times.push_back(millisecondsSince(start));
        peak = std::max(peak, peakBytes.load() - before);
        figures.samples = path.size();
    }
    figures.milliseconds = median(times);
    figures.peakMegabytes = double(peak) / (1024.0 * 1024.0);
    return figures;
}

ZoomSegment zoom(double start, double duration, ZoomType type, QPointF center = {0.5, 0.5}) {
    return ZoomSegment({.id = QUuid::createUuid(),
                        .startTime = start,
                        .duration = duration,
                        .zoomLevel = 2.0,
                        .zoomCenter = center,
                        .zoomType = type,
                        .followSpeed = 0.6,
                        .focusMargin = 0.5,
                        .isEnabled = true});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv, 15);
    const int rounds = options.rounds;

    const RecordingMetadata recording = cursorWalk(600, 60, 87);
    // One automatic zoom of the longest kind, in the middle of the recording.
    const ZoomSegment followed = zoom(300, 30, ZoomType::auto_);

    const PathFigures path = measurePath(recording, followed, 600, rounds);
    // The same zoom near the end of a ten-hour recording: the path holds only the zoom's range.
    const RecordingMetadata tenHours = cursorWalk(36000, 60, 88);
    const PathFigures tenHourPath =
        measurePath(tenHours, zoom(35000, 30, ZoomType::auto_), 36000, std::max(1, rounds / 5));

    // A 60 s export: two automatic and two manual zooms, three speed changes.
    const std::vector<ZoomSegment> zooms{
        zoom(302, 6, ZoomType::auto_), zoom(310, 5, ZoomType::manual, {0.3, 0.4}),
        zoom(320, 20, ZoomType::auto_), zoom(345, 8, ZoomType::manual, {0.7, 0.6})};
    Engine::CameraPaths paths;
    for (const ZoomSegment& z : zooms)
        if (z.isAutoMode())
            paths.insert(z.id, Engine::buildPath(recording, z, 600));
    const std::vector<SpeedSegment> speeds{SpeedSegment(QUuid::createUuid(), 305, 4, 2, true),
                                           SpeedSegment(QUuid::createUuid(), 330, 6, 0.5, true),
                                           SpeedSegment(QUuid::createUuid(), 350, 3, 4, true)};
    const SpeedTimeMap map(speeds, 300, 360);
    std::vector<double> lookupTimes;
    double checksum = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        for (int frame = 0; frame < 1800; ++frame) {
            const double t = frame / 30.0;
            const auto state = Engine::resolvedCameraState(300 + t, zooms, paths, 0.4);
            checksum +=
                state.zoomLevel + state.center.x() + map.toScaled(t) + map.rate(t) + map.toOriginal(t);
        }
        lookupTimes.push_back(millisecondsSince(start));
    }

    const double pathMs = path.milliseconds, lookupsMs = median(lookupTimes), peakMb = path.peakMegabytes;
    const double longMs = tenHourPath.milliseconds, longPeakMb = tenHourPath.peakMegabytes;
    const size_t pathSamples = path.samples;
    const bool within = pathMs <= 50 && lookupsMs <= 4 && peakMb < 16 && longPeakMb < 16;
    std::printf("path of one 30 s automatic zoom over 10 min at 60 Hz: %.3f ms (budget 50), %zu samples, "
                "peak %.3f MB (budget 16)\n",
                pathMs, pathSamples, peakMb);
    std::printf("the same zoom near the end of 10 h at 60 Hz: %.3f ms, peak %.3f MB (budget 16)\n", longMs,
                longPeakMb);
    std::printf("camera state and speed map for 1800 frames: %.3f ms (budget 4)   [checksum %.3f]\n",
                lookupsMs, checksum);
    std::printf("%s (median of %d rounds)\n", within ? "within budget" : "OVER BUDGET", rounds);
    const QJsonObject ours{{QStringLiteral("path_ms"), pathMs},
                           {QStringLiteral("lookups_ms"), lookupsMs},
                           {QStringLiteral("path_peak_mb"), peakMb},
                           {QStringLiteral("path_samples"), qint64(pathSamples)},
                           {QStringLiteral("ten_hour_path_ms"), longMs},
                           {QStringLiteral("ten_hour_path_peak_mb"), longPeakMb},
                           {QStringLiteral("rounds"), rounds}};
    if (!options.writeOurs(ours))
        return 2;
    return within ? 0 : 1;
}
