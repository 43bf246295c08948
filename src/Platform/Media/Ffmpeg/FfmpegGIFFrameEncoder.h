#pragma once

#include "Platform/Media/GIFFrameEncoder.h"

#include <QSize>
#include <memory>

// Every picture runs through palettegen (its own 256 colours, none kept for transparency) and
// paletteuse (Sierra-2-4A error diffusion), then FFmpeg's GIF encoder without its inter-frame
// cropping and transparency, so each result stands alone.
class FfmpegGIFFrameEncoder final : public GIFFrameEncoder {
public:
    static std::expected<std::unique_ptr<FfmpegGIFFrameEncoder>, MediaError> create(const QSize& size);
    ~FfmpegGIFFrameEncoder() override;

    std::expected<QByteArray, MediaError> encodeSingleFrameGIF(const QImage& image) override;

private:
    struct State;
    explicit FfmpegGIFFrameEncoder(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};
