#pragma once

#include "Platform/Media/GIFFrameEncoder.h"

#include <QSize>
#include <memory>
#include <optional>

// Every picture runs through paletteuse (Sierra-2-4A error diffusion) onto its own palettegen
// palette (256 colours, none kept for transparency) or onto the file's one palette, then FFmpeg's
// GIF encoder without its inter-frame cropping and transparency, so each result stands alone.
class FfmpegGIFFrameEncoder final : public GIFFrameEncoder {
public:
    static std::expected<std::unique_ptr<FfmpegGIFFrameEncoder>, MediaError>
    create(const QSize& size, const std::optional<GIFPalette>& palette = std::nullopt);
    ~FfmpegGIFFrameEncoder() override;

    std::expected<QByteArray, MediaError> encodeSingleFrameGIF(const QImage& image) override;

private:
    struct State;
    explicit FfmpegGIFFrameEncoder(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// palettegen over every frame it is given (stats_mode=full).
class FfmpegGIFPaletteBuilder final : public GIFPaletteBuilder {
public:
    static std::expected<std::unique_ptr<FfmpegGIFPaletteBuilder>, MediaError> create(const QSize& size);
    ~FfmpegGIFPaletteBuilder() override;

    std::expected<void, MediaError> add(const QImage& image) override;
    std::expected<GIFPalette, MediaError> finish() override;

private:
    struct State;
    explicit FfmpegGIFPaletteBuilder(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};
