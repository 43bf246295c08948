#pragma once

#include "MediaError.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <expected>
#include <stop_token>
#include <vector>

// Reads single frames of a movie file, as they are shown: the track's rotation and pixel aspect
// are applied. Safe to call from any thread; each call opens the file on its own.
class MediaFrameReader {
public:
    virtual ~MediaFrameReader() = default;

    // The frame shown at `seconds` (the last frame when the time lies past the end), scaled down
    // to fit inside `maximumSize` with its aspect ratio kept; never scaled up. An empty size keeps
    // the frame's own size.
    virtual std::expected<QImage, MediaError> frameAt(const QString& path, double seconds,
                                                      const QSize& maximumSize) = 0;

    // The frames at each of `times` (seconds, ascending), in that order, from one opening of the
    // file and one decoder that walks forward and seeks only where a key frame lies between it
    // and the next time. A frame decoded within `toleranceSeconds` before a time is taken for
    // it; at 0 the frame shown at the time. Scaled as `frameAt` does. A time whose frame cannot
    // be had gets its error; a file that cannot be opened gives that error for every time. Once
    // `stop` is requested the times not reached yet get an error, at the latest after one frame.
    virtual std::vector<std::expected<QImage, MediaError>>
    framesAt(const QString& path, const std::vector<double>& times, double toleranceSeconds,
             const QSize& maximumSize, const std::stop_token& stop) {
        (void)toleranceSeconds;
        std::vector<std::expected<QImage, MediaError>> frames;
        frames.reserve(times.size());
        for (const double seconds : times)
            frames.push_back(stop.stop_requested() ? std::unexpected(stopped())
                                                   : frameAt(path, seconds, maximumSize));
        return frames;
    }
    std::vector<std::expected<QImage, MediaError>> framesAt(const QString& path,
                                                            const std::vector<double>& times,
                                                            double toleranceSeconds,
                                                            const QSize& maximumSize) {
        return framesAt(path, times, toleranceSeconds, maximumSize, {});
    }

    // Decoders this reader has opened, for tests and benchmarks.
    virtual int openedDecoders() const { return 0; }

    // The FFmpeg reader.
    static MediaFrameReader& shared();

protected:
    static MediaError stopped() { return {QStringLiteral("Stopped before the frame was read"), 0}; }
};
