#include "FfmpegMoviePlayer.h"

#include "FfmpegSupport.h"

#include <QFile>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace FfmpegSupport;

namespace {

using PlayerClock = std::chrono::steady_clock;

class FfmpegMoviePlayer final : public MoviePlayer {
public:
    FfmpegMoviePlayer(std::unique_ptr<AVFormatContext, FormatCloser> format, int stream,
                      std::unique_ptr<AVCodecContext, CodecCloser> decoder, double duration,
                      Callbacks callbacks)
        : m_format(std::move(format)), m_stream(stream), m_decoder(std::move(decoder)), m_duration(duration),
          m_callbacks(std::move(callbacks)) {
        m_seekRequest = 0;
        m_thread = std::thread([this] { loop(); });
    }

    ~FfmpegMoviePlayer() override {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void play() override {
        std::lock_guard lock(m_mutex);
        if (m_playing)
            return;
        m_anchorPosition = m_position;
        m_anchor = PlayerClock::now();
        m_playing = true;
        m_wake.notify_all();
    }

    void pause() override {
        std::lock_guard lock(m_mutex);
        if (!m_playing)
            return;
        m_position = clockLocked();
        m_playing = false;
        m_wake.notify_all();
    }

    void seek(double seconds) override {
        std::lock_guard lock(m_mutex);
        m_position = std::clamp(seconds, 0.0, m_duration > 0 ? m_duration : seconds);
        m_anchorPosition = m_position;
        m_anchor = PlayerClock::now();
        m_seekRequest = m_position;
        m_wake.notify_all();
    }

    bool isPlaying() const override {
        std::lock_guard lock(m_mutex);
        return m_playing;
    }

    double currentTime() const override {
        std::lock_guard lock(m_mutex);
        return m_playing ? clockLocked() : m_position;
    }

    double duration() const override { return m_duration; }

private:
    double clockLocked() const {
        const double elapsed = std::chrono::duration<double>(PlayerClock::now() - m_anchor).count();
        const double t = m_anchorPosition + elapsed;
        return m_duration > 0 ? std::min(t, m_duration) : t;
    }

    double secondsOf(const AVFrame* frame) const {
        const AVStream* s = m_format->streams[m_stream];
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            return 0;
        if (s->start_time != AV_NOPTS_VALUE)
            pts -= s->start_time;
        return double(pts) * av_q2d(s->time_base);
    }

    // The next decoded frame, or none at the end of the movie (or on a read error).
    bool decodeNext(AVFrame* frame) {
        for (;;) {
            const int rc = avcodec_receive_frame(m_decoder.get(), frame);
            if (rc == 0)
                return true;
            if (rc != AVERROR(EAGAIN))
                return false;
            if (m_drained)
                return false;
            const int read = av_read_frame(m_format.get(), m_packet.get());
            if (read < 0) {
                m_drained = true;
                avcodec_send_packet(m_decoder.get(), nullptr);
                continue;
            }
            if (m_packet->stream_index == m_stream)
                avcodec_send_packet(m_decoder.get(), m_packet.get());
            av_packet_unref(m_packet.get());
        }
    }

    void publish(const AVFrame* frame, double seconds) {
        auto image = scaledImage(m_scaler, frame, QSize(frame->width, frame->height));
        if (image && m_callbacks.onFrame)
            m_callbacks.onFrame(*image, seconds);
    }

    // From the key frame before `target` up to the last frame that starts at or before it.
    void seekTo(double target, AVFrame* frame) {
        const AVStream* s = m_format->streams[m_stream];
        int64_t ts = int64_t(std::llround(target / av_q2d(s->time_base)));
        if (s->start_time != AV_NOPTS_VALUE)
            ts += s->start_time;
        av_seek_frame(m_format.get(), m_stream, ts, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(m_decoder.get());
        m_drained = false;
        m_pending.reset();
        std::unique_ptr<AVFrame, FrameCloser> shown(av_frame_alloc());
        bool have = false;
        while (decodeNext(frame)) {
            const double t = secondsOf(frame);
            if (have && t > target + 1e-6) {
                m_pending.reset(av_frame_clone(frame)); // the next one to play
                av_frame_unref(frame);
                break;
            }
            av_frame_unref(shown.get());
            av_frame_move_ref(shown.get(), frame);
            have = true;
        }
        if (have)
            publish(shown.get(), secondsOf(shown.get()));
    }

    void loop() {
        m_packet.reset(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (m_seekRequest) {
                const double target = *m_seekRequest;
                m_seekRequest.reset();
                lock.unlock();
                seekTo(target, frame.get());
                lock.lock();
                if (!m_seekRequest) { // playing goes on from the shown frame, however long the seek took
                    m_anchor = PlayerClock::now();
                    m_anchorPosition = target;
                }
                continue;
            }
            if (!m_playing) {
                m_wake.wait(lock, [&] { return m_stopping || m_playing || m_seekRequest; });
                continue;
            }
            lock.unlock();
            if (!m_pending) {
                if (decodeNext(frame.get()))
                    m_pending.reset(av_frame_clone(frame.get()));
                av_frame_unref(frame.get());
            }
            lock.lock();
            if (!m_pending) {
                // The end: paused on the last frame, the clock at the duration.
                m_playing = false;
                m_position = m_duration;
                lock.unlock();
                if (m_callbacks.onEnd)
                    m_callbacks.onEnd();
                lock.lock();
                continue;
            }
            const double due = secondsOf(m_pending.get());
            const auto when = m_anchor + std::chrono::duration_cast<PlayerClock::duration>(
                                             std::chrono::duration<double>(due - m_anchorPosition));
            if (m_wake.wait_until(lock, when, [&] { return m_stopping || !m_playing || m_seekRequest; }))
                continue; // the pending frame stays for later, unless a seek drops it
            std::unique_ptr<AVFrame, FrameCloser> now(m_pending.release());
            lock.unlock();
            publish(now.get(), due);
            lock.lock();
        }
    }

    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    int m_stream = -1;
    std::unique_ptr<AVCodecContext, CodecCloser> m_decoder;
    const double m_duration;
    Callbacks m_callbacks;
    std::unique_ptr<AVPacket, PacketCloser> m_packet;
    std::unique_ptr<SwsContext, ScaleCloser> m_scaler;
    std::unique_ptr<AVFrame, FrameCloser> m_pending; // decoded, not yet shown
    bool m_drained = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_playing = false;
    std::optional<double> m_seekRequest;
    double m_position = 0;
    double m_anchorPosition = 0;
    PlayerClock::time_point m_anchor = PlayerClock::now();
    std::thread m_thread;
};

} // namespace

std::expected<std::unique_ptr<MoviePlayer>, MediaError>
openFfmpegMoviePlayer(const QString& path, MoviePlayer::Callbacks callbacks) {
    AVFormatContext* raw = nullptr;
    if (int rc = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr); rc < 0)
        return std::unexpected(avError("Cannot open the movie", rc));
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0)
        return std::unexpected(avError("Cannot read the movie", rc));
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return std::unexpected(avError("The movie has no picture", stream));
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return std::unexpected(avError("No decoder for the movie", AVERROR_DECODER_NOT_FOUND));
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    avcodec_parameters_to_context(decoder.get(), parameters);
    decoder->pkt_timebase = format->streams[stream]->time_base;
    if (int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0)
        return std::unexpected(avError("Cannot open the decoder", rc));
    double duration = 0;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        duration = double(format->duration) / AV_TIME_BASE;
    return std::make_unique<FfmpegMoviePlayer>(std::move(format), stream, std::move(decoder), duration,
                                               std::move(callbacks));
}
