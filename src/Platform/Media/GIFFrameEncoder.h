#pragma once

#include "MediaError.h"

#include <QByteArray>
#include <QImage>
#include <expected>
#include <memory>

// Reduces one picture to its own palette of up to 256 colours with error-diffusion dithering
// and encodes it as a one-frame GIF in memory. One encoder serves the frames of one size.
class GIFFrameEncoder {
public:
    virtual ~GIFFrameEncoder() = default;
    virtual std::expected<QByteArray, MediaError> encodeSingleFrameGIF(const QImage& image) = 0;

    // FFmpeg's palettegen and paletteuse filters and its GIF encoder.
    static std::expected<std::unique_ptr<GIFFrameEncoder>, MediaError> create(const QSize& size);
};
