/*
 * Decodes the video track of a movie one frame at a time, in the order the decoder gives them out.
 * Opening sets up the demuxer and decoder; each read then replaces the current frame, whose time
 * and size can be asked for until the next read. Holding a frame takes a second reference to it,
 * so a caller can read ahead and still render the one it chose. A movie without a video track
 * opens too, and its first read reports the end.
 */
#include "FfmpegMovieSampleReader.h"

#include "FfmpegSupport.h"

#include <cmath>

using namespace FfmpegSupport;

struct FfmpegMovieSampleReader::State {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> decoder;
    std::unique_ptr<AVPacket, PacketCloser> packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameCloser> current{av_frame_alloc()};
    // Has its own reference to the picture, so reading on does not take it away.
    std::unique_ptr<AVFrame, FrameCloser> held{av_frame_alloc()};
    std::unique_ptr<SwsContext, ScaleCloser> scaler;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    MovieTrackInfo info;
    bool hasCurrent = false;
    bool hasHeld = false;
    // The file has run out and the decoder was told so, but frames it kept back may still come.
    bool flushing = false;
    bool ended = false;
};

FfmpegMovieSampleReader::FfmpegMovieSampleReader(std::unique_ptr<State> state) : m_state(std::move(state)) {}
FfmpegMovieSampleReader::~FfmpegMovieSampleReader() = default;

std::expected<std::unique_ptr<FfmpegMovieSampleReader>, MediaError>
FfmpegMovieSampleReader::openFile(const QString& path) {
    auto state = std::make_unique<State>();
    if (!state->packet || !state->current || !state->held)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    AVFormatContext* rawFormat = nullptr;
    if (int rc = avformat_open_input(&rawFormat, path.toUtf8().constData(), nullptr, nullptr); rc < 0)
        return std::unexpected(avError("Cannot open movie", rc));
    state->format.reset(rawFormat);
    if (int rc = avformat_find_stream_info(rawFormat, nullptr); rc < 0)
        return std::unexpected(avError("Cannot read movie streams", rc));
    // The container counts in AV_TIME_BASE units, a million to the second: 2500000 is 2.5 seconds.
    if (rawFormat->duration != AV_NOPTS_VALUE)
        state->info.durationSeconds = double(rawFormat->duration) / AV_TIME_BASE;

    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(rawFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    // A cover picture is stored as a video stream but is no movie track. Such a file gets a reader
    // without a decoder and keeps hasVideoTrack at its default.
    if (index < 0 || (rawFormat->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return std::unique_ptr<FfmpegMovieSampleReader>(new FfmpegMovieSampleReader(std::move(state)));
    AVStream* stream = rawFormat->streams[index];
    state->info.hasVideoTrack = true;
    state->info.naturalSize = QSize(stream->codecpar->width, stream->codecpar->height);
    // The track's own duration fills in where the container gave none.
    if (stream->duration != AV_NOPTS_VALUE && !(state->info.durationSeconds > 0))
        state->info.durationSeconds = double(stream->duration) * av_q2d(stream->time_base);
    if (!codec)
        return std::unexpected(avError("No decoder for the video track", AVERROR_DECODER_NOT_FOUND));
    state->streamIndex = index;
    state->timeBase = stream->time_base;

    state->decoder.reset(avcodec_alloc_context3(codec));
    if (!state->decoder)
        return std::unexpected(avError("Cannot create decoder", AVERROR(ENOMEM)));
    if (int rc = avcodec_parameters_to_context(state->decoder.get(), stream->codecpar); rc < 0)
        return std::unexpected(avError("Cannot configure decoder", rc));
    state->decoder->thread_count = 0; // as many as the decoder finds useful
    if (int rc = avcodec_open2(state->decoder.get(), codec, nullptr); rc < 0)
        return std::unexpected(avError("Cannot open decoder", rc));
    return std::unique_ptr<FfmpegMovieSampleReader>(new FfmpegMovieSampleReader(std::move(state)));
}

MovieTrackInfo FfmpegMovieSampleReader::trackInfo() const {
    return m_state->info;
}

// True means a new current frame, false the end of the movie, and an error a failed read or
// decode. The decoder is asked for a frame before it is fed, so it is empty of finished frames
// whenever a packet goes in. One packet need not give one frame: the loop feeds packets until a
// frame comes out.
std::expected<bool, MediaError> FfmpegMovieSampleReader::readNextSample() {
    State& s = *m_state;
    s.hasCurrent = false;
    av_frame_unref(s.current.get());
    if (s.ended || !s.decoder)
        return false;
    while (true) {
        int rc = avcodec_receive_frame(s.decoder.get(), s.current.get());
        if (rc == 0) {
            s.hasCurrent = true;
            return true;
        }
        if (rc == AVERROR_EOF) {
            s.ended = true;
            return false;
        }
        if (rc != AVERROR(EAGAIN))
            return std::unexpected(avError("Cannot decode the movie", rc));
        // A flushing decoder can get no more input, so asking for some counts as the end.
        if (s.flushing) {
            s.ended = true;
            return false;
        }
        rc = av_read_frame(s.format.get(), s.packet.get());
        if (rc == AVERROR_EOF) {
            s.flushing = true;
            // A null packet starts the flush. Without it the last frames, kept back for reordering
            // or by decoder threads, would be lost.
            avcodec_send_packet(s.decoder.get(), nullptr);
            continue;
        }
        if (rc < 0)
            return std::unexpected(avError("Cannot read the movie", rc));
        if (s.packet->stream_index == s.streamIndex) {
            // A damaged packet is skipped, as players do; the frames around it still count.
            avcodec_send_packet(s.decoder.get(), s.packet.get());
        }
        // Packets of other streams end up here too; each read needs the packet released first.
        av_packet_unref(s.packet.get());
    }
}

bool FfmpegMovieSampleReader::sampleHasImage() const {
    return m_state->hasCurrent && m_state->current->width > 0 && m_state->current->height > 0;
}

double FfmpegMovieSampleReader::samplePresentationSeconds() const {
    const AVFrame* frame = m_state->current.get();
    // The decoder's best guess comes first, as a frame's own time may be missing. In a time base
    // of 1/90000, 45000 gives 0.5 seconds; with no time at all the answer is 0.
    const int64_t pts =
        frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (pts == AV_NOPTS_VALUE)
        return 0;
    return double(pts) * av_q2d(m_state->timeBase);
}

void FfmpegMovieSampleReader::holdSample() {
    State& s = *m_state;
    av_frame_unref(s.held.get());
    // References the frame's buffers instead of copying pixels. With no current frame, or if the
    // reference fails, nothing is held and the earlier held picture is gone.
    s.hasHeld = s.hasCurrent && av_frame_ref(s.held.get(), s.current.get()) == 0;
}

std::expected<QImage, MediaError> FfmpegMovieSampleReader::renderHeldSample(const QSize& size) {
    State& s = *m_state;
    if (!s.hasHeld || size.isEmpty())
        return std::unexpected(MediaError{QStringLiteral("No picture to render"), AVERROR(EINVAL)});
    return scaledImage(s.scaler, s.held.get(), size);
}
