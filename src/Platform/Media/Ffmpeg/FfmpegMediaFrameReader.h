/*
 * Pulls still pictures out of a movie for one time or a list of them, opening the file and a
 * decoder afresh in each call and keeping nothing between calls but a count of opened decoders.
 */
#pragma once

#include "Platform/Media/MediaFrameReader.h"

#include <atomic>

// MediaFrameReader over libavformat, libavcodec and libswscale. A single frame is a walk of one
// time.
class FfmpegMediaFrameReader : public MediaFrameReader {
public:
    std::expected<QImage, MediaError> frameAt(const QString& path, double seconds,
                                              const QSize& maximumSize) override;
    using MediaFrameReader::framesAt;
    std::vector<std::expected<QImage, MediaError>> framesAt(const QString& path,
                                                            const std::vector<double>& times,
                                                            double toleranceSeconds, const QSize& maximumSize,
                                                            const std::stop_token& stop) override;
    int openedDecoders() const override { return m_openedDecoders.load(); }

private:
    // Atomic so that calls on several threads can count without a lock; failed opens are not
    // counted.
    std::atomic<int> m_openedDecoders{0};
};
