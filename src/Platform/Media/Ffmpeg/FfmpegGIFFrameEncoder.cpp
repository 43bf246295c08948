/*
 * Turns images into single-frame GIFs and chooses a shared palette for a whole movie, using
 * libavfilter for colours and libavcodec for encoding. A caller wanting one palette feeds every
 * frame to the builder, calls finish() once and passes the result to the encoder's create();
 * without a palette the encoder picks new colours for each frame. Both classes push images through
 * pushImage() into a graph made by buildGraph(). Their states hold reused frames and a rising
 * timestamp, so calls on one object must not overlap.
 */
#include "FfmpegGIFFrameEncoder.h"

#include "FfmpegSupport.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

#include <bit>
#include <cstring>

using namespace FfmpegSupport;

namespace {

// The library call wants the address of the pointer and frees the whole chain linked behind it.
struct InOutCloser {
    void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};

// GIF stores its 16-bit numbers low byte first: 640, which is 0x0280, becomes 80 02.
void appendLittleEndian16(QByteArray& bytes, int value) {
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
}

// The graph owns the three filter contexts, which are plain pointers into it and die with it.
// Moving the struct keeps them valid, since the graph itself stays where it is on the heap.
struct FilterGraph {
    std::unique_ptr<AVFilterGraph, GraphCloser> graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* paletteSource = nullptr; // only for a graph that is given a palette
    AVFilterContext* sink = nullptr;
};

std::expected<AVFilterContext*, MediaError> bufferSource(AVFilterGraph* graph, const char* name, QSize size,
                                                         AVPixelFormat format) {
    // Timestamps count hundredths of a second here, the same unit as the encoder's time base.
    const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/100:pixel_aspect=1/1")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(int(format))
                                .toLatin1();
    AVFilterContext* source = nullptr;
    if (int rc = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), name, args.constData(),
                                              nullptr, graph);
        rc < 0)
        return std::unexpected(avError("Cannot create the palette filters", rc));
    return source;
}

AVFilterInOut* endpoint(const char* name, AVFilterContext* filter, AVFilterInOut* next) {
    AVFilterInOut* io = avfilter_inout_alloc();
    if (!io)
        return nullptr;
    // The name has to be a heap copy, because freeing the endpoint frees its name as well.
    io->name = av_strdup(name);
    io->filter_ctx = filter;
    // The new endpoint becomes the head of the chain and owns the rest of it.
    io->next = next;
    return io;
}

// The frames go in at "in" (and the palette at "pal" when `withPalette`) and come out at "out".
std::expected<FilterGraph, MediaError> buildGraph(QSize size, const char* description, bool withPalette) {
    FilterGraph g;
    g.graph.reset(avfilter_graph_alloc());
    if (!g.graph)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    g.graph->nb_threads = 1; // the conversion runs on one queue; one thread keeps it predictable
    auto source = bufferSource(g.graph.get(), "in", size, AV_PIX_FMT_BGR0);
    if (!source)
        return std::unexpected(source.error());
    g.source = *source;
    if (withPalette) {
        // 16 by 16 pixels hold the 256 palette entries, one per pixel.
        auto palette = bufferSource(g.graph.get(), "pal", QSize(16, 16), AV_PIX_FMT_RGB32);
        if (!palette)
            return std::unexpected(palette.error());
        g.paletteSource = *palette;
    }
    if (int rc = avfilter_graph_create_filter(&g.sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                              nullptr, g.graph.get());
        rc < 0)
        return std::unexpected(avError("Cannot create the palette filters", rc));

    // Named from the side of the filters that already exist: the sources have open outputs, which
    // feed the description's inputs, and the sink has an open input.
    std::unique_ptr<AVFilterInOut, InOutCloser> outputs(endpoint("in", g.source, nullptr));
    if (outputs && withPalette)
        outputs.reset(endpoint("pal", g.paletteSource, outputs.release()));
    std::unique_ptr<AVFilterInOut, InOutCloser> inputs(endpoint("out", g.sink, nullptr));
    if (!outputs || !inputs)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    // The parser takes over both chains and rewrites the pointers to what it left unlinked. The
    // smart pointers therefore let go first, and the remainder is freed whether or not parsing
    // worked.
    AVFilterInOut* rawInputs = inputs.release();
    AVFilterInOut* rawOutputs = outputs.release();
    const int parsed = avfilter_graph_parse_ptr(g.graph.get(), description, &rawInputs, &rawOutputs, nullptr);
    avfilter_inout_free(&rawInputs);
    avfilter_inout_free(&rawOutputs);
    if (parsed < 0)
        return std::unexpected(avError("Cannot create the palette filters", parsed));
    // Checks the links and settles the formats between filters; no frame can be pushed before
    // this.
    if (int rc = avfilter_graph_config(g.graph.get(), nullptr); rc < 0)
        return std::unexpected(avError("Cannot create the palette filters", rc));
    return g;
}

// palettegen reports every frame's colour count and duplicates on stderr; failures come back as
// return codes instead.
void quietFilters() {
    // The log level belongs to the whole process, so it is only ever lowered and a quieter setting
    // is left alone.
    if (av_log_get_level() > AV_LOG_ERROR)
        av_log_set_level(AV_LOG_ERROR);
}

std::expected<void, MediaError> pushImage(AVFrame* in, AVFilterContext* source, const QImage& image,
                                          QSize size, int64_t pts) {
    // The graph was built for one fixed size, so another size is stretched to it without keeping
    // its proportions. Format_RGB32 has the byte order of BGR0 on a little-endian machine, which
    // lets the rows be copied as they are.
    const QImage rgb = image.size() == size ? image.convertToFormat(QImage::Format_RGB32)
                                            : image.scaled(size).convertToFormat(QImage::Format_RGB32);
    // The frame is reused, so whatever an earlier call left in it is released before new buffers
    // are requested.
    av_frame_unref(in);
    in->format = AV_PIX_FMT_BGR0;
    in->width = rgb.width();
    in->height = rgb.height();
    in->pts = pts;
    if (int rc = av_frame_get_buffer(in, 0); rc < 0)
        return std::unexpected(avError("Out of memory", rc));
    // Copied row by row because the frame's rows may be padded and so be longer than width times
    // 4.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(in->data[0] + ptrdiff_t(y) * in->linesize[0], rgb.constScanLine(y),
                    size_t(rgb.width()) * 4);
    // Pushing runs the filters at once, so their failures show up here and not only when the sink
    // is read. On success the graph takes the frame's buffers.
    if (int rc = av_buffersrc_add_frame_flags(source, in, AV_BUFFERSRC_FLAG_PUSH); rc < 0)
        return std::unexpected(avError("Cannot reduce the frame to a palette", rc));
    return {};
}

// A GIF has 16 bits for each dimension, so 65535 is the largest that can be written.
bool validSize(QSize size) {
    return !size.isEmpty() && size.width() <= 65535 && size.height() <= 65535;
}

} // namespace

// encoderTable is filled only on a fixed palette, and create() makes sure of it before handing the
// encoder out. Without a palette it stays empty, which tells encodeSingleFrameGIF() that the image
// block brings its own colours.
struct FfmpegGIFFrameEncoder::State {
    QSize size;
    std::optional<GIFPalette> palette;
    QByteArray encoderTable; // the colour table of the encoder's first frame, as it wrote it
    FilterGraph filters;
    std::unique_ptr<AVCodecContext, CodecCloser> encoder;
    std::unique_ptr<AVFrame, FrameCloser> input{av_frame_alloc()};
    std::unique_ptr<AVFrame, FrameCloser> paletted{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketCloser> packet{av_packet_alloc()};
    int64_t nextPts = 0;
};

FfmpegGIFFrameEncoder::FfmpegGIFFrameEncoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}
FfmpegGIFFrameEncoder::~FfmpegGIFFrameEncoder() = default;

std::expected<std::unique_ptr<FfmpegGIFFrameEncoder>, MediaError>
FfmpegGIFFrameEncoder::create(const QSize& size, const std::optional<GIFPalette>& palette) {
    if (!validSize(size))
        return std::unexpected(avError("GIF size out of range", AVERROR(EINVAL)));
    quietFilters();
    auto s = std::make_unique<State>();
    s->size = size;
    s->palette = palette;
    if (!s->input || !s->paletted || !s->packet)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));

    // On a given palette frames are only mapped to it. Otherwise each frame is split: one copy
    // yields a palette for that frame alone, and new=1 makes paletteuse take the fresh palette
    // each time. The unlabelled ends of the second description connect to "in" and "out" by
    // default.
    auto filters = palette
                       ? buildGraph(size, "[in][pal]paletteuse=dither=sierra2_4a[out]", true)
                       : buildGraph(size,
                                    "split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0[p];"
                                    "[b][p]paletteuse=new=1:dither=sierra2_4a",
                                    false);
    if (!filters)
        return std::unexpected(filters.error());
    s->filters = std::move(*filters);
    if (palette) {
        // The palette goes in once; paletteuse keeps using its last palette after the end.
        AVFrame* frame = s->input.get();
        frame->format = AV_PIX_FMT_RGB32;
        frame->width = 16;
        frame->height = 16;
        frame->pts = 0;
        if (int rc = av_frame_get_buffer(frame, 0); rc < 0)
            return std::unexpected(avError("Out of memory", rc));
        // Row y takes entries 16y to 16y + 15, so entry 35 lands in row 2, column 3.
        for (int y = 0; y < 16; ++y)
            std::memcpy(frame->data[0] + ptrdiff_t(y) * frame->linesize[0], palette->data() + y * 16,
                        16 * sizeof(QRgb));
        if (int rc = av_buffersrc_add_frame_flags(s->filters.paletteSource, frame, 0); rc < 0)
            return std::unexpected(avError("Cannot create the palette filters", rc));
        av_frame_unref(frame);
        // A null frame marks the end of the palette stream; without it the filter would wait for
        // another palette before letting frames out.
        if (int rc = av_buffersrc_add_frame_flags(s->filters.paletteSource, nullptr, 0); rc < 0)
            return std::unexpected(avError("Cannot create the palette filters", rc));
    }

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!codec)
        return std::unexpected(avError("No GIF encoder", AVERROR_ENCODER_NOT_FOUND));
    s->encoder.reset(avcodec_alloc_context3(codec));
    if (!s->encoder)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    s->encoder->width = size.width();
    s->encoder->height = size.height();
    // Palette indices, the format that paletteuse delivers.
    s->encoder->pix_fmt = AV_PIX_FMT_PAL8;
    s->encoder->time_base = AVRational{1, 100};
    // Whole frames, each with its own colour table or, on a fixed palette, all on the first one's
    // global table (the encoder would shrink a local table to the colours in use): the writer
    // lays them out itself.
    av_opt_set(s->encoder->priv_data, "gifflags", "0", 0);
    av_opt_set_int(s->encoder->priv_data, "global_palette", palette ? 1 : 0, 0);
    if (int rc = avcodec_open2(s->encoder.get(), codec, nullptr); rc < 0)
        return std::unexpected(avError("Cannot open the GIF encoder", rc));
    // Built before the warm-up below, which already runs through the ordinary encoding method.
    std::unique_ptr<FfmpegGIFFrameEncoder> encoder(new FfmpegGIFFrameEncoder(std::move(s)));
    if (palette) {
        // The encoder's first frame brings the global table and a local one of its own; a black
        // frame thrown away takes that turn, so that every real frame uses the global table.
        QImage black(size, QImage::Format_RGB32);
        black.fill(Qt::black);
        // This uses up timestamp 0, so the first real frame gets 1.
        if (auto first = encoder->encodeSingleFrameGIF(black); !first)
            return std::unexpected(first.error());
        if (encoder->m_state->encoderTable.isEmpty())
            return std::unexpected(avError("The GIF encoder wrote no colour table", AVERROR_BUG));
    }
    return encoder;
}

// Works in lockstep: one image goes in, one paletted frame and one packet come out, and a stage
// with nothing ready counts as an error. The timestamp advances even when the push fails, so no
// value is used twice.
std::expected<QByteArray, MediaError> FfmpegGIFFrameEncoder::encodeSingleFrameGIF(const QImage& image) {
    State& s = *m_state;
    if (auto pushed = pushImage(s.input.get(), s.filters.source, image, s.size, s.nextPts++); !pushed)
        return std::unexpected(pushed.error());
    av_frame_unref(s.paletted.get());
    if (int rc = av_buffersink_get_frame(s.filters.sink, s.paletted.get()); rc < 0)
        return std::unexpected(avError("Cannot reduce the frame to a palette", rc));

    if (int rc = avcodec_send_frame(s.encoder.get(), s.paletted.get()); rc < 0)
        return std::unexpected(avError("Cannot encode the GIF frame", rc));
    av_packet_unref(s.packet.get());
    if (int rc = avcodec_receive_packet(s.encoder.get(), s.packet.get()); rc < 0)
        return std::unexpected(avError("Cannot encode the GIF frame", rc));
    // A deep copy, so the packet can be reused by the next call.
    const QByteArray data(reinterpret_cast<const char*>(s.packet->data), s.packet->size);
    // A packet that already begins with the file header is returned unchanged.
    if (data.startsWith("GIF8")) {
        // On a fixed palette the encoder writes its global table once, with the first frame;
        // later frames' indices refer to it.
        if (s.palette && s.encoderTable.isEmpty() && data.size() > 13 && (std::uint8_t(data.at(10)) & 0x80))
            s.encoderTable = data.mid(13, 3 * (1 << ((std::uint8_t(data.at(10)) & 7) + 1)));
        return data;
    }
    // The encoder gave the image block alone: put a screen descriptor before it, with the
    // encoder's global table when it wrote one.
    QByteArray gif("GIF89a");
    appendLittleEndian16(gif, s.size.width());
    appendLittleEndian16(gif, s.size.height());
    if (!s.encoderTable.isEmpty()) {
        // The reverse of reading the size: 768 bytes are 256 colours, whose bit width 9 less 2
        // gives 7, so the byte is 0xF7. The result is right only for a power of two, which the
        // table's length has by the way it was cut out.
        gif.append(char(0xF0 | (std::bit_width(unsigned(s.encoderTable.size() / 3)) - 2)));
        // Background index and pixel aspect ratio, both unset.
        gif.append(2, '\0');
        gif.append(s.encoderTable);
    } else {
        // No global table, then background and aspect ratio as above.
        gif.append(3, '\0');
    }
    gif.append(data);
    // The trailer byte that ends a GIF.
    gif.append(char(0x3b));
    return gif;
}

// Once finished is set the builder accepts no more calls; nothing resets it.
struct FfmpegGIFPaletteBuilder::State {
    QSize size;
    FilterGraph filters;
    std::unique_ptr<AVFrame, FrameCloser> input{av_frame_alloc()};
    int64_t nextPts = 0;
    bool finished = false;
};

FfmpegGIFPaletteBuilder::FfmpegGIFPaletteBuilder(std::unique_ptr<State> state) : m_state(std::move(state)) {}
FfmpegGIFPaletteBuilder::~FfmpegGIFPaletteBuilder() = default;

std::expected<std::unique_ptr<FfmpegGIFPaletteBuilder>, MediaError>
FfmpegGIFPaletteBuilder::create(const QSize& size) {
    if (!validSize(size))
        return std::unexpected(avError("GIF size out of range", AVERROR(EINVAL)));
    quietFilters();
    auto s = std::make_unique<State>();
    s->size = size;
    if (!s->input)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    // With full statistics the filter gathers colours over all frames and delivers its palette
    // only at the end of the stream. No entry is set aside for transparency, so all 256 can hold
    // colours.
    auto filters = buildGraph(size, "palettegen=stats_mode=full:reserve_transparent=0", false);
    if (!filters)
        return std::unexpected(filters.error());
    s->filters = std::move(*filters);
    return std::unique_ptr<FfmpegGIFPaletteBuilder>(new FfmpegGIFPaletteBuilder(std::move(s)));
}

std::expected<void, MediaError> FfmpegGIFPaletteBuilder::add(const QImage& image) {
    State& s = *m_state;
    if (s.finished)
        return std::unexpected(avError("The palette is already chosen", AVERROR(EINVAL)));
    return pushImage(s.input.get(), s.filters.source, image, s.size, s.nextPts++);
}

std::expected<GIFPalette, MediaError> FfmpegGIFPaletteBuilder::finish() {
    State& s = *m_state;
    if (s.finished)
        return std::unexpected(avError("The palette is already chosen", AVERROR(EINVAL)));
    // Set before anything can fail, so a failed finish() cannot be repeated.
    s.finished = true;
    // The null frame ends the stream, which makes palettegen compute and release its one palette.
    if (int rc = av_buffersrc_add_frame_flags(s.filters.source, nullptr, 0); rc < 0)
        return std::unexpected(avError("Cannot choose the palette", rc));
    std::unique_ptr<AVFrame, FrameCloser> out(av_frame_alloc());
    if (!out)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    if (int rc = av_buffersink_get_frame(s.filters.sink, out.get()); rc < 0)
        return std::unexpected(avError("Cannot choose the palette", rc));
    // The copy below relies on this: any other size could run past the 256 entries, and another
    // format would be misread as colours.
    if (out->width * out->height != 256 || out->format != AV_PIX_FMT_RGB32)
        return std::unexpected(avError("Cannot choose the palette", AVERROR_BUG));
    GIFPalette palette{};
    for (int y = 0; y < out->height; ++y)
        std::memcpy(palette.data() + y * out->width, out->data[0] + ptrdiff_t(y) * out->linesize[0],
                    size_t(out->width) * sizeof(QRgb));
    // Every entry opaque: paletteuse would take a clear one for transparency.
    for (QRgb& colour : palette)
        colour |= 0xff000000u;
    return palette;
}
