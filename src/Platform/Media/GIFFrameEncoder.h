#pragma once

#include "MediaError.h"

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <array>
#include <expected>
#include <memory>

// One colour table for every frame of a file, in GIF order (unused entries black).
using GIFPalette = std::array<QRgb, 256>;

// Reduces one picture to a palette of up to 256 colours with error-diffusion dithering and
// encodes it as a one-frame GIF in memory. One encoder serves the frames of one size.
class GIFFrameEncoder {
public:
    virtual ~GIFFrameEncoder() = default;
    virtual std::expected<QByteArray, MediaError> encodeSingleFrameGIF(const QImage& image) = 0;

    // Each frame gets its own palette: FFmpeg's palettegen and paletteuse and its GIF encoder.
    static std::expected<std::unique_ptr<GIFFrameEncoder>, MediaError> create(const QSize& size);
    // Every frame is mapped onto `palette`, so all of them carry the same colour table.
    static std::expected<std::unique_ptr<GIFFrameEncoder>, MediaError>
    createWithPalette(const QSize& size, const GIFPalette& palette);
};

// The first of two passes over a file's frames: gathers the colours of all of them and picks one
// palette for the whole file. Only the colour counts are kept, never the frames.
class GIFPaletteBuilder {
public:
    virtual ~GIFPaletteBuilder() = default;
    virtual std::expected<void, MediaError> add(const QImage& image) = 0;
    // Ends the pass; call once.
    virtual std::expected<GIFPalette, MediaError> finish() = 0;

    static std::expected<std::unique_ptr<GIFPaletteBuilder>, MediaError> create(const QSize& size);
};
