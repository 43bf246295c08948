#include "FfmpegGIFFrameEncoder.h"

#include "FfmpegSupport.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

using namespace FfmpegSupport;

struct FfmpegGIFFrameEncoder::State {
    QSize size;
    std::unique_ptr<AVFilterGraph, GraphCloser> graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    std::unique_ptr<AVCodecContext, CodecCloser> encoder;
    std::unique_ptr<AVFrame, FrameCloser> input{av_frame_alloc()};
    std::unique_ptr<AVFrame, FrameCloser> paletted{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketCloser> packet{av_packet_alloc()};
    int64_t nextPts = 0;
};

namespace {

struct InOutCloser {
    void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};

void appendLittleEndian16(QByteArray& bytes, int value) {
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
}

} // namespace

FfmpegGIFFrameEncoder::FfmpegGIFFrameEncoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}
FfmpegGIFFrameEncoder::~FfmpegGIFFrameEncoder() = default;

std::expected<std::unique_ptr<FfmpegGIFFrameEncoder>, MediaError>
FfmpegGIFFrameEncoder::create(const QSize& size) {
    if (size.isEmpty() || size.width() > 65535 || size.height() > 65535)
        return std::unexpected(avError("GIF size out of range", AVERROR(EINVAL)));
    // palettegen reports every frame's colour count and duplicates on stderr; failures come back
    // as return codes instead.
    if (av_log_get_level() > AV_LOG_ERROR)
        av_log_set_level(AV_LOG_ERROR);
    auto s = std::make_unique<State>();
    s->size = size;
    if (!s->input || !s->paletted || !s->packet)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));

    s->graph.reset(avfilter_graph_alloc());
    if (!s->graph)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    s->graph->nb_threads = 1; // the conversion runs on one queue; one thread keeps it predictable
    const QByteArray sourceArgs =
        QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/100:pixel_aspect=1/1")
            .arg(size.width())
            .arg(size.height())
            .arg(int(AV_PIX_FMT_BGR0))
            .toLatin1();
    if (int rc = avfilter_graph_create_filter(&s->source, avfilter_get_by_name("buffer"), "in",
                                              sourceArgs.constData(), nullptr, s->graph.get());
        rc < 0)
        return std::unexpected(avError("Cannot create the palette filters", rc));
    if (int rc = avfilter_graph_create_filter(&s->sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                              nullptr, s->graph.get());
        rc < 0)
        return std::unexpected(avError("Cannot create the palette filters", rc));

    std::unique_ptr<AVFilterInOut, InOutCloser> outputs(avfilter_inout_alloc());
    std::unique_ptr<AVFilterInOut, InOutCloser> inputs(avfilter_inout_alloc());
    if (!outputs || !inputs)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    outputs->name = av_strdup("in");
    outputs->filter_ctx = s->source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = s->sink;
    AVFilterInOut* rawInputs = inputs.release();
    AVFilterInOut* rawOutputs = outputs.release();
    const int parsed =
        avfilter_graph_parse_ptr(s->graph.get(),
                                 "split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0[p];"
                                 "[b][p]paletteuse=new=1:dither=sierra2_4a",
                                 &rawInputs, &rawOutputs, nullptr);
    avfilter_inout_free(&rawInputs);
    avfilter_inout_free(&rawOutputs);
    if (parsed < 0)
        return std::unexpected(avError("Cannot create the palette filters", parsed));
    if (int rc = avfilter_graph_config(s->graph.get(), nullptr); rc < 0)
        return std::unexpected(avError("Cannot create the palette filters", rc));

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!codec)
        return std::unexpected(avError("No GIF encoder", AVERROR_ENCODER_NOT_FOUND));
    s->encoder.reset(avcodec_alloc_context3(codec));
    if (!s->encoder)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    s->encoder->width = size.width();
    s->encoder->height = size.height();
    s->encoder->pix_fmt = AV_PIX_FMT_PAL8;
    s->encoder->time_base = AVRational{1, 100};
    // Whole frames with their own palette: the writer lays them out itself.
    av_opt_set(s->encoder->priv_data, "gifflags", "0", 0);
    av_opt_set_int(s->encoder->priv_data, "global_palette", 0, 0);
    if (int rc = avcodec_open2(s->encoder.get(), codec, nullptr); rc < 0)
        return std::unexpected(avError("Cannot open the GIF encoder", rc));
    return std::unique_ptr<FfmpegGIFFrameEncoder>(new FfmpegGIFFrameEncoder(std::move(s)));
}

std::expected<QByteArray, MediaError> FfmpegGIFFrameEncoder::encodeSingleFrameGIF(const QImage& image) {
    State& s = *m_state;
    const QImage rgb = image.size() == s.size ? image.convertToFormat(QImage::Format_RGB32)
                                              : image.scaled(s.size).convertToFormat(QImage::Format_RGB32);
    AVFrame* in = s.input.get();
    av_frame_unref(in);
    in->format = AV_PIX_FMT_BGR0;
    in->width = rgb.width();
    in->height = rgb.height();
    in->pts = s.nextPts++;
    if (int rc = av_frame_get_buffer(in, 0); rc < 0)
        return std::unexpected(avError("Out of memory", rc));
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(in->data[0] + ptrdiff_t(y) * in->linesize[0], rgb.constScanLine(y),
                    size_t(rgb.width()) * 4);
    if (int rc = av_buffersrc_add_frame_flags(s.source, in, AV_BUFFERSRC_FLAG_PUSH); rc < 0)
        return std::unexpected(avError("Cannot reduce the frame to a palette", rc));
    av_frame_unref(s.paletted.get());
    if (int rc = av_buffersink_get_frame(s.sink, s.paletted.get()); rc < 0)
        return std::unexpected(avError("Cannot reduce the frame to a palette", rc));

    if (int rc = avcodec_send_frame(s.encoder.get(), s.paletted.get()); rc < 0)
        return std::unexpected(avError("Cannot encode the GIF frame", rc));
    av_packet_unref(s.packet.get());
    if (int rc = avcodec_receive_packet(s.encoder.get(), s.packet.get()); rc < 0)
        return std::unexpected(avError("Cannot encode the GIF frame", rc));
    const QByteArray data(reinterpret_cast<const char*>(s.packet->data), s.packet->size);
    if (data.startsWith("GIF8"))
        return data;
    // The encoder gave the image block alone: put a screen descriptor without colours before it.
    QByteArray gif("GIF89a");
    appendLittleEndian16(gif, s.size.width());
    appendLittleEndian16(gif, s.size.height());
    gif.append(3, '\0');
    gif.append(data);
    gif.append(char(0x3b));
    return gif;
}
