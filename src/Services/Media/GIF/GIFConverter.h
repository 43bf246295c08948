#pragma once

#include "GIFConversionError.h"
#include "GIFConversionJob.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

// Turns a recorded movie into an animated GIF beside it, frame by frame.
namespace GIFConverter {

struct Options {
    int fps = 15;          // output grid rate; below 1 acts as 1
    double maxWidth = 960; // the movie is only ever scaled down
    int loopCount = 0;     // 0 plays forever

    static Options defaults() { return {}; }
};

// Lets a caller stop a running conversion from any thread.
class Cancellation {
public:
    void cancel();
    bool isCancelled() const;

private:
    friend struct CancellationLink;
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    GIFConversionJob* m_job = nullptr;
};

// Where the movie is read and frames are encoded; tests put doubles in.
struct Dependencies {
    std::function<std::expected<std::unique_ptr<MovieSampleReader>, MediaError>(const QString&)> openReader =
        &MovieSampleReader::open;
    GIFConversionJob::EncoderFactory createEncoder = &GIFFrameEncoder::create;
};

// The GIF's size: the movie's size scaled by min(maxWidth / width, 1), each side at least 1.
QSize outputSize(QSize naturalSize, double maxWidth);

// Writes "<movie name>.gif" in the movie's folder, or "<movie name> 2.gif"… when that name is
// taken: an existing file is never replaced. Progress fractions (0…1) reach `onProgress` on the
// main thread. Returns the path of the GIF; on failure no GIF is left behind.
QCoro::Task<std::expected<QString, GIFConversionError>>
convert(QString videoPath, Options options = {}, std::function<void(double)> onProgress = {},
        std::shared_ptr<Cancellation> cancellation = {}, Dependencies dependencies = {});

// The GIFs that conversions killed midway left half written beside their movies in `folder`
// (hidden, never under a GIF's name), older than `writtenBefore`, removed; their number. At the
// start, before any conversion of this process.
int sweepStalePartials(const QString& folder, const QDateTime& writtenBefore);

} // namespace GIFConverter
