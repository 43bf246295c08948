#pragma once

#include "Platform/Media/MediaFrameReader.h"

// MediaFrameReader over libavformat, libavcodec and libswscale.
class FfmpegMediaFrameReader : public MediaFrameReader {
public:
    std::expected<QImage, MediaError> frameAt(const QString& path, double seconds,
                                              const QSize& maximumSize) override;
};
