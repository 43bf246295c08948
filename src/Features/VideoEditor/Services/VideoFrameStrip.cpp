/*
 * Samples a movie into a row of small pictures. The file's stream facts select a profile, the
 * profile sets how many times are sampled, and one reader call decodes them on a pool thread. The
 * coroutine then resumes to record the elapsed time and log the outcome. Extractions share one
 * stop source for the whole process, and a requested stop cannot be withdrawn.
 */
#include "VideoFrameStrip.h"

#include "Platform/Media/MediaDecodeTurns.h"
#include "Platform/Media/MovieStreamFacts.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <stop_token>

FrameExtractionProfile FrameExtractionProfile::choose(bool hasVideoTrack, QSizeF naturalSize,
                                                      std::optional<double> dataRate) {
    if (!hasVideoTrack)
        return {25, 0, QStringLiteral("default-no-track")};
    const double pixels = naturalSize.width() * naturalSize.height();
    // An unknown rate counts as 0, leaving the pixel count to decide alone.
    const double rate = dataRate.value_or(0);
    // Either limit is enough, and the higher tier must be tested first because its videos pass the
    // lower limits too. 3840x2160 is 8,294,400 pixels and lands here; 1920x1080 at 50 Mbit/s is
    // only 2,073,600 pixels but reaches the next tier by its rate.
    if (pixels >= 7'000'000 || rate >= 80'000'000)
        return {12, 1.0 / 20, QStringLiteral("very-heavy")};
    if (pixels >= 3'700'000 || rate >= 45'000'000)
        return {16, 1.0 / 30, QStringLiteral("heavy")};
    return {25, 0, QStringLiteral("default")};
}

namespace VideoFrameStrip {

std::vector<double> times(int frameCount, double totalSeconds) {
    // A zero or negative count still yields one time.
    const int n = std::max(1, frameCount);
    std::vector<double> result;
    result.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // Dividing by n - 1 puts the last sample at the end: 5 frames over 10 s give 0, 2.5, 5,
        // 7.5 and 10. A single frame would divide 0 by 0, hence its own case.
        const double fraction = n == 1 ? 0.0 : double(i) / double(n - 1);
        // On the 1/600 s grid the times of the original are given on.
        result.push_back(std::round(fraction * totalSeconds * 600.0) / 600.0);
    }
    return result;
}

namespace {

std::stop_source& ending() {
    static std::stop_source source;
    return source;
}

} // namespace

void stopEveryExtraction() {
    ending().request_stop();
}

QCoro::Task<Result> extract(QString path, QSizeF naturalSize, double totalSeconds, MediaFrameReader* reader) {
    QElapsedTimer clock;
    clock.start();
    auto work = QtConcurrent::run([path, naturalSize, totalSeconds, reader, stop = ending().get_token()] {
        Result result;
        const auto facts = MovieStreamFacts::read(path);
        const bool hasVideo = facts && facts->hasVideoTrack;
        std::optional<double> rate;
        if (facts && facts->videoDataRate > 0)
            rate = facts->videoDataRate;
        result.profile = FrameExtractionProfile::choose(hasVideo, naturalSize, rate);
        // Held until the lambda returns, so it covers the decoding below. Without a turn the
        // result carries the profile but no frames.
        const auto turn = MediaDecodeTurns::take([&stop] { return !stop.stop_requested(); });
        if (!turn)
            return result;
        // A frame that cannot be had keeps its place as an empty picture, so that the others stay
        // under their times (a movie cut short shows its frames up to the break).
        bool any = false;
        for (auto& frame : reader->framesAt(path, times(result.profile.frameCount, totalSeconds),
                                            result.profile.toleranceSeconds, thumbnailSize, stop)) {
            any = any || frame.has_value();
            result.frames.push_back(frame ? std::move(*frame) : QImage());
        }
        if (!any)
            result.frames.clear();
        return result;
    });
    Result result = co_await work;
    // Includes the waits for a pool thread and for the decode turn.
    result.elapsedMilliseconds = clock.elapsed();
    logInfo(DiagnosticLogCategory::editor, QStringLiteral("Frame strip extracted"),
            LogContext{{QStringLiteral("strategy"), result.profile.strategy},
                       {QStringLiteral("requestedFrames"), QString::number(result.profile.frameCount)},
                       {QStringLiteral("generatedFrames"),
                        QString::number(std::ranges::count_if(result.frames,
                                                              [](const QImage& f) { return !f.isNull(); }))},
                       {QStringLiteral("elapsedMs"), QString::number(result.elapsedMilliseconds)}});
    co_return result;
}

} // namespace VideoFrameStrip
