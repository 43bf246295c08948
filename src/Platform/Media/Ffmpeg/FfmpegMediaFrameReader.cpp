#include "FfmpegMediaFrameReader.h"

#include <cmath>
#include <limits>
#include <memory>

#include "FfmpegSupport.h"

using namespace FfmpegSupport;

namespace {

// The decoded frame as it is shown: pixel aspect applied, turned, scaled down to fit the box.
std::expected<QImage, MediaError> shownImage(AVFormatContext* format, AVStream* stream, AVFrame* frame,
                                             int turns, const QSize& maximumSize,
                                             std::unique_ptr<SwsContext, ScaleCloser>& scaler) {
    QSize display(frame->width, frame->height);
    const AVRational sar = av_guess_sample_aspect_ratio(format, stream, frame);
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        display.setWidth(std::max(1, int(std::lround(double(frame->width) * sar.num / sar.den))));
    const QSize turned = (turns % 2) ? display.transposed() : display;
    QSize scaled = fittedSize(turned, maximumSize);
    if (turns % 2)
        scaled.transpose();
    return uprightImage(scaler, frame, scaled, turns);
}

// One decoder walking forward through the picture stream.
class FrameWalk {
public:
    FrameWalk(AVFormatContext* format, int index, AVCodecContext* decoder)
        : m_format(format), m_index(index), m_stream(format->streams[index]), m_decoder(decoder) {}

    bool allocated() const { return m_packet && m_frame && m_held; }
    AVFrame* held() const { return m_haveFrame ? m_held.get() : nullptr; }
    int lastError() const { return m_lastError; }
    // The demuxer has reached the end of what can be read.
    bool passedEnd() const { return m_flushing; }

    // Leaves the first frame at or after `target` (stream ticks) in `held`, or the last frame of
    // the movie when none lies there.
    // Stops early, its frame short of the target, once `stop` is requested.
    void advance(int64_t target, const std::stop_token& stop) {
        if (m_haveFrame && pts(m_held.get()) >= target)
            return;
        if (shouldSeek(target) && av_seek_frame(m_format, m_index, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(m_decoder);
            m_readPts = AV_NOPTS_VALUE;
            m_flushing = false;
        }
        while (!stop.stop_requested()) {
            int rc = avcodec_receive_frame(m_decoder, m_frame.get());
            if (rc == 0) {
                av_frame_unref(m_held.get());
                av_frame_move_ref(m_held.get(), m_frame.get());
                m_haveFrame = true;
                if (const int64_t p = pts(m_held.get()); p == AV_NOPTS_VALUE || p >= target)
                    return;
                continue;
            }
            if (rc != AVERROR(EAGAIN)) {
                if (rc != AVERROR_EOF)
                    m_lastError = rc;
                return;
            }
            if (m_flushing)
                return;
            rc = av_read_frame(m_format, m_packet.get());
            if (rc < 0) {
                m_flushing = true;
                avcodec_send_packet(m_decoder, nullptr);
                continue;
            }
            if (m_packet->stream_index == m_index) {
                if (m_packet->pts != AV_NOPTS_VALUE)
                    m_readPts =
                        std::max(m_readPts == AV_NOPTS_VALUE ? m_packet->pts : m_readPts, m_packet->pts);
                const int sent = avcodec_send_packet(m_decoder, m_packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN))
                    m_lastError = sent;
            }
            av_packet_unref(m_packet.get());
        }
    }

private:
    static int64_t pts(const AVFrame* frame) { return frame->best_effort_timestamp; }

    // Seeking costs a decode from the key frame on: only worth it when a key frame lies between
    // what has been read and the target (or nothing has been read yet and the target is past
    // the start), or when the walk has passed the end.
    bool shouldSeek(int64_t target) const {
        if (m_flushing)
            return true;
        if (m_readPts == AV_NOPTS_VALUE)
            return target > startTicks();
        const int key = av_index_search_timestamp(m_stream, target, AVSEEK_FLAG_BACKWARD);
        const AVIndexEntry* entry = key >= 0 ? avformat_index_get_entry(m_stream, key) : nullptr;
        return entry && entry->timestamp > m_readPts;
    }

    int64_t startTicks() const { return m_stream->start_time == AV_NOPTS_VALUE ? 0 : m_stream->start_time; }

    AVFormatContext* m_format;
    int m_index;
    AVStream* m_stream;
    AVCodecContext* m_decoder;
    std::unique_ptr<AVPacket, PacketCloser> m_packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameCloser> m_frame{av_frame_alloc()};
    std::unique_ptr<AVFrame, FrameCloser> m_held{av_frame_alloc()};
    bool m_haveFrame = false;
    bool m_flushing = false;
    int m_lastError = 0;
    int64_t m_readPts = AV_NOPTS_VALUE; // the latest picture packet handed to the decoder
};

} // namespace

std::expected<QImage, MediaError> FfmpegMediaFrameReader::frameAt(const QString& path, double seconds,
                                                                  const QSize& maximumSize) {
    return std::move(framesAt(path, {seconds}, 0, maximumSize).front());
}

std::vector<std::expected<QImage, MediaError>>
FfmpegMediaFrameReader::framesAt(const QString& path, const std::vector<double>& times,
                                 double toleranceSeconds, const QSize& maximumSize,
                                 const std::stop_token& stop) {
    std::vector<std::expected<QImage, MediaError>> frames;
    const auto everyTime = [&](const MediaError& error) {
        frames.assign(times.size(), std::unexpected(error));
        return frames;
    };
    auto opened = openMovieFile(path);
    if (!opened)
        return everyTime(opened.error());
    AVFormatContext* format = opened->format.get();
    AVStream* stream = format->streams[opened->video];
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != opened->video)
            format->streams[i]->discard = AVDISCARD_ALL;
    auto decoder = openDecoder(stream, boundedThreads(kBackgroundDecoderThreads));
    if (!decoder)
        return everyTime(avError("Cannot open decoder", AVERROR_DECODER_NOT_FOUND));
    ++m_openedDecoders;
    FrameWalk walk(format, opened->video, decoder.get());
    if (!walk.allocated())
        return everyTime(avError("Out of memory", AVERROR(ENOMEM)));

    const double tick = av_q2d(stream->time_base);
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const int64_t tolerance = std::max<int64_t>(0, std::llround(std::max(0.0, toleranceSeconds) / tick));
    std::unique_ptr<SwsContext, ScaleCloser> scaler;
    const int64_t second = std::llround(1.0 / tick);
    const int64_t end = format->duration > 0
                            ? start + av_rescale_q(format->duration, AV_TIME_BASE_Q, stream->time_base)
                            : std::numeric_limits<int64_t>::min();
    frames.reserve(times.size());
    for (const double seconds : times) {
        const double wanted = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
        const int64_t target = start + std::llround(wanted / tick) - tolerance;
        walk.advance(target, stop);
        if (stop.stop_requested()) {
            frames.resize(times.size(), std::unexpected(stopped()));
            break;
        }
        AVFrame* frame = walk.held();
        // A movie cut short (its index going on past the break) has no frame for the times within
        // its length more than a second past the last picture it could read: the last one does not
        // stand in for them. Past the movie's length the last picture stays the answer.
        if (frame && walk.passedEnd() && frame->best_effort_timestamp != AV_NOPTS_VALUE && target <= end &&
            frame->best_effort_timestamp + second < target) {
            frames.push_back(
                std::unexpected(avError("No frame past the movie's break", AVERROR_INVALIDDATA)));
            continue;
        }
        if (!frame) {
            frames.push_back(std::unexpected(avError(
                "No frame could be decoded", walk.lastError() ? walk.lastError() : AVERROR_INVALIDDATA)));
            continue;
        }
        frames.push_back(shownImage(format, stream, frame, opened->quarterTurns, maximumSize, scaler));
    }
    return frames;
}
