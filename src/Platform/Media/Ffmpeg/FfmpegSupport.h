#pragma once

// Shared by the FFmpeg-backed readers and encoders of this folder; includes FFmpeg headers, so
// only their .cpp files include it.

#include "Platform/Media/MediaError.h"

#include <QImage>
#include <expected>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace FfmpegSupport {

inline MediaError avError(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return {QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(text)), code};
}

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleCloser {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct ResamplerCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
// An output context with the file it opened.
struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct GraphCloser {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};

// The frame scaled to `size` as opaque Format_RGB32; `scaler` is reused while it still fits.
// Chroma is interpolated to every output pixel: without it, subsampled movies come out with
// chroma blocks twice as wide as the pixels, softening every coloured edge.
inline std::expected<QImage, MediaError> scaledImage(std::unique_ptr<SwsContext, ScaleCloser>& scaler,
                                                     const AVFrame* frame, QSize size) {
    scaler.reset(sws_getCachedContext(
        scaler.release(), frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
        size.height(), AV_PIX_FMT_RGB32, SWS_BICUBIC | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!scaler)
        return std::unexpected(avError("Cannot convert frame", AVERROR(EINVAL)));
    // The movie's own matrix and range (BT.709 for ours and most HD movies), BT.601 when untagged.
    const int matrix = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(matrix),
                             frame->color_range == AVCOL_RANGE_JPEG, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             0, 1 << 16, 1 << 16);
    // Rows padded to 64 bytes and two spare rows: the vector converters write whole blocks past
    // the last pixel of a row.
    const int stride = FFALIGN(size.width() * 4, 64);
    std::vector<uint8_t> pixels(size_t(stride) * size_t(size.height() + 2));
    uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    // The padding byte is not always 255: the opaque format makes it so (and copies the pixels out).
    return QImage(pixels.data(), size.width(), size.height(), stride, QImage::Format_ARGB32)
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace FfmpegSupport
