#pragma once

// Shared by the FFmpeg-backed readers and encoders of this folder; includes FFmpeg headers, so
// only their .cpp files include it.

#include "Platform/Media/MediaError.h"

#include <QFile>
#include <QImage>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <expected>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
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

// Clockwise quarter turns the display matrix asks for (0…3).
inline int quarterTurns(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    const long turns = std::lround(-counterClockwise / 90.0);
    return int(((turns % 4) + 4) % 4);
}

// `size` shrunk to fit `box` with its aspect kept; as it is when it fits or the box is empty.
inline QSize fittedSize(QSize size, const QSize& box) {
    if (box.isEmpty() || (size.width() <= box.width() && size.height() <= box.height()))
        return size;
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Bounds on what opening a file may cost: how much is read and how much time is looked at to
// find the streams, and the largest picture side we accept (a claimed 30000 × 30000 stream would
// ask for gigabytes per frame).
constexpr int64_t kProbeSize = 8 << 20;                // bytes
constexpr int64_t kAnalyzeDuration = 5 * AV_TIME_BASE; // microseconds
constexpr int kLargestSide = 16384;

// A movie file opened for reading, its streams found within the bounds above.
struct OpenedMovie {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    int video = -1;         // the best picture stream; -1 when the file has none
    std::vector<int> audio; // every sound stream, in the file's order
    int quarterTurns = 0;   // clockwise turns the picture is shown with
};

inline bool tooLarge(const AVStream* stream) {
    const AVCodecParameters* p = stream->codecpar;
    return p->codec_type == AVMEDIA_TYPE_VIDEO && (p->width > kLargestSide || p->height > kLargestSide);
}

// Opens `path` with the bounds above. A file without a picture is refused unless `pictureNeeded`
// is false; the error carries the demuxer's text.
inline std::expected<OpenedMovie, MediaError> openMovieFile(const QString& path, bool pictureNeeded = true) {
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "probesize", kProbeSize, 0);
    av_dict_set_int(&options, "analyzeduration", kAnalyzeDuration, 0);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return std::unexpected(avError("Cannot open the movie", opened));
    OpenedMovie movie;
    movie.format.reset(raw);
    const auto refuseLarge = [&]() -> std::optional<MediaError> {
        for (unsigned i = 0; i < raw->nb_streams; ++i)
            if (tooLarge(raw->streams[i]))
                return MediaError{
                    QStringLiteral("The movie's picture is larger than %1 pixels a side").arg(kLargestSide),
                    AVERROR_INVALIDDATA};
        return std::nullopt;
    };
    // Checked before the streams are analysed too: analysing decodes, and would allocate frames.
    if (auto error = refuseLarge())
        return std::unexpected(*error);
    // The decoders the analysis opens are held to the same bound.
    std::vector<AVDictionary*> streamOptions(raw->nb_streams, nullptr);
    for (auto& o : streamOptions)
        av_dict_set_int(&o, "max_pixels", int64_t(kLargestSide) * kLargestSide, 0);
    const int found = avformat_find_stream_info(raw, streamOptions.empty() ? nullptr : streamOptions.data());
    for (auto& o : streamOptions)
        av_dict_free(&o);
    if (found < 0)
        return std::unexpected(avError("Cannot read the movie", found));
    if (auto error = refuseLarge())
        return std::unexpected(*error);
    const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0 && pictureNeeded)
        return std::unexpected(avError("The movie has no picture", video));
    movie.video = std::max(video, -1);
    if (movie.video >= 0)
        movie.quarterTurns = quarterTurns(raw->streams[movie.video]);
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            movie.audio.push_back(int(i));
    return movie;
}

// Threads a decoder of ours runs with at most. Left to choose, FFmpeg takes one a core (sixteen at
// most), and each frame thread keeps a frame pool and reference pictures of its own: a 4K movie's
// player alone held a gigabyte. The player's few keep a 4K movie playing and a seek's second of
// pictures quick; the frame strip and the size estimate are background work.
inline constexpr int kPlayerDecoderThreads = 4;
inline constexpr int kBackgroundDecoderThreads = 2;

inline int boundedThreads(int bound) {
    return std::clamp(int(std::thread::hardware_concurrency()), 1, bound);
}

// An opened decoder for `stream`, held to the largest picture above; empty when there is no
// decoder for it or it cannot be opened. `threads` 0 lets the decoder choose.
inline std::unique_ptr<AVCodecContext, CodecCloser> openDecoder(const AVStream* stream, int threads = 1) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return nullptr;
    decoder->pkt_timebase = stream->time_base;
    decoder->max_pixels = int64_t(kLargestSide) * kLargestSide;
    decoder->thread_count = threads;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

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
    // the last pixel of a row. The image takes the buffer over: no copy between scale and display.
    const int stride = FFALIGN(size.width() * 4, 64);
    auto* pixels = static_cast<uint8_t*>(av_malloc(size_t(stride) * size_t(size.height() + 2)));
    if (!pixels)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    QImage image(pixels, size.width(), size.height(), stride, QImage::Format_RGB32, av_free, pixels);
    // From YUV without alpha the converters write 255 in the padding byte; from the other
    // formats it is made so here, as the opaque format wants.
    const AVPixFmtDescriptor* source = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!source || (source->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) ||
        source->nb_components < 3)
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(stride));
            for (int x = 0; x < size.width(); ++x)
                row[x] |= 0xff000000u;
        }
    return image;
}

// The picture in Format_RGB32 of `size`, its last column and row repeated into what it lacks:
// an odd-sized picture made even, as 4:2:0 wants.
inline QImage edgePadded(const QImage& image, QSize size) {
    QImage out(size, QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    for (int y = 0; y < size.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(std::min(y, h - 1)));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        std::memcpy(to, from, size_t(w) * 4);
        for (int x = w; x < size.width(); ++x)
            to[x] = from[w - 1];
    }
    return out;
}

// The converter of 32-bit RGB pictures (`format` BGR0 or BGRA, full range) of `from` pixels to
// limited-range BT.709 YUV 4:2:0 of `to`, bilinear, on `threads` threads: the writer's frames and
// every other picture that becomes planes.
inline std::unique_ptr<SwsContext, ScaleCloser> rgbToPlanarScaler(QSize from, AVPixelFormat format, QSize to,
                                                                  int threads) {
    std::unique_ptr<SwsContext, ScaleCloser> scaler(sws_alloc_context());
    SwsContext* c = scaler.get();
    if (!c)
        return nullptr;
    av_opt_set_int(c, "srcw", from.width(), 0);
    av_opt_set_int(c, "srch", from.height(), 0);
    av_opt_set_int(c, "src_format", format, 0);
    av_opt_set_int(c, "dstw", to.width(), 0);
    av_opt_set_int(c, "dsth", to.height(), 0);
    av_opt_set_int(c, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(c, "threads", threads, 0);
    if (sws_init_context(c, nullptr, nullptr) < 0)
        return nullptr;
    sws_setColorspaceDetails(c, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0,
                             0, 1 << 16, 1 << 16);
    return scaler;
}

// The frame scaled to `size` (as stored, before turning) and turned `turns` quarter turns clockwise.
inline std::expected<QImage, MediaError> uprightImage(std::unique_ptr<SwsContext, ScaleCloser>& scaler,
                                                      const AVFrame* frame, QSize size, int turns) {
    auto image = scaledImage(scaler, frame, size);
    if (image && turns != 0)
        *image = image->transformed(QTransform().rotate(90.0 * turns));
    return image;
}

} // namespace FfmpegSupport
