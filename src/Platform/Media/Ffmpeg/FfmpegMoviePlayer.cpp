#include "FfmpegMoviePlayer.h"

#include "FfmpegSupport.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

extern "C" {
#include <libavutil/channel_layout.h>
}

using namespace FfmpegSupport;

namespace {

using PlayerClock = std::chrono::steady_clock;

constexpr int kRate = AudioPlaybackStream::sampleRate;
constexpr int kChannels = AudioPlaybackStream::channels;
// Sound decoded ahead of the output, and the longest the picture waits on it.
constexpr double kSoundAhead = 0.25;
constexpr auto kSoundPoll = std::chrono::milliseconds(10);
constexpr double kSoundStall = 1.0;

struct SoundTrack {
    int stream = -1;
    std::unique_ptr<AVCodecContext, CodecCloser> decoder;
    std::unique_ptr<AudioPlaybackStream> output;
};

class FfmpegMoviePlayer final : public MoviePlayer {
public:
    FfmpegMoviePlayer(std::unique_ptr<AVFormatContext, FormatCloser> format, int stream,
                      std::unique_ptr<AVCodecContext, CodecCloser> decoder, SoundTrack sound, double duration,
                      Callbacks callbacks)
        : m_format(std::move(format)), m_stream(stream), m_decoder(std::move(decoder)),
          m_sound(std::move(sound)), m_duration(duration), m_callbacks(std::move(callbacks)) {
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
        if (m_sound.output)
            m_sound.output->setPaused(false);
        m_wake.notify_all();
    }

    void pause() override {
        std::lock_guard lock(m_mutex);
        if (!m_playing)
            return;
        m_position = clockLocked();
        m_playing = false;
        if (m_sound.output)
            m_sound.output->setPaused(true);
        m_wake.notify_all();
    }

    void seek(double seconds) override {
        std::lock_guard lock(m_mutex);
        m_position = std::clamp(seconds, 0.0, m_duration > 0 ? m_duration : seconds);
        m_anchorPosition = m_position;
        m_anchor = PlayerClock::now();
        m_seekRequest = m_position;
        m_soundClock = false; // until the output has dropped what it held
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
        double t = 0;
        if (m_soundClock) {
            t = m_soundBase + m_sound.output->playedSeconds();
        } else {
            const double elapsed = std::chrono::duration<double>(PlayerClock::now() - m_anchor).count();
            t = m_anchorPosition + elapsed;
        }
        return m_duration > 0 ? std::min(t, m_duration) : t;
    }

    // The steady clock takes over where the sound stands: the sound ended or its output stalled.
    void leaveSoundClockLocked() {
        if (!m_soundClock)
            return;
        m_anchorPosition = clockLocked();
        m_anchor = PlayerClock::now();
        m_soundClock = false;
        // Nothing feeds the output any more: what is held, and what would be decoded, is dropped
        // until a seek brings the sound back.
        m_soundPending.clear();
        m_soundAbandoned = true;
    }

    // Seconds from the picture's start, for the picture's frames and the sound's alike.
    double secondsOf(const AVFrame* frame, int stream) const {
        const int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            return 0;
        double t = double(pts) * av_q2d(m_format->streams[stream]->time_base);
        const AVStream* picture = m_format->streams[m_stream];
        if (picture->start_time != AV_NOPTS_VALUE)
            t -= double(picture->start_time) * av_q2d(picture->time_base);
        return t;
    }

    // Reads one packet: the picture's wait in their queue, the sound is decoded at once. False at
    // the end of the movie (or on a read error).
    bool readPacket() {
        if (m_drained)
            return false;
        if (av_read_frame(m_format.get(), m_packet.get()) < 0) {
            m_drained = true;
            if (m_sound.decoder) {
                avcodec_send_packet(m_sound.decoder.get(), nullptr);
                decodeSound();
            }
            return false;
        }
        if (m_packet->stream_index == m_stream) {
            std::unique_ptr<AVPacket, PacketCloser> queued(av_packet_alloc());
            av_packet_move_ref(queued.get(), m_packet.get());
            m_videoPackets.push_back(std::move(queued));
        } else if (m_sound.decoder && !m_soundAbandoned && m_packet->stream_index == m_sound.stream) {
            avcodec_send_packet(m_sound.decoder.get(), m_packet.get());
            decodeSound();
        }
        av_packet_unref(m_packet.get());
        return true;
    }

    // The next decoded frame, or none at the end of the movie.
    bool decodeNext(AVFrame* frame) {
        for (;;) {
            const int rc = avcodec_receive_frame(m_decoder.get(), frame);
            if (rc == 0)
                return true;
            if (rc != AVERROR(EAGAIN))
                return false;
            if (!m_videoPackets.empty()) {
                avcodec_send_packet(m_decoder.get(), m_videoPackets.front().get());
                m_videoPackets.pop_front();
                continue;
            }
            if (!readPacket() && m_videoPackets.empty()) {
                if (m_videoFlushed)
                    return false;
                m_videoFlushed = true;
                avcodec_send_packet(m_decoder.get(), nullptr);
            }
        }
    }

    // Decoded sound goes on the queue at its place in the movie: what lies before the queue's end
    // (decoded from before a seek's target) is dropped, a gap is filled with silence.
    void decodeSound() {
        while (avcodec_receive_frame(m_sound.decoder.get(), m_soundFrame.get()) == 0) {
            const AVFrame* frame = m_soundFrame.get();
            if (!m_resampler) {
                SwrContext* raw = nullptr;
                AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                AVChannelLayout source = frame->ch_layout;
                if (swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, kRate, &source,
                                        AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                    swr_init(raw) < 0) {
                    swr_free(&raw);
                    av_frame_unref(m_soundFrame.get());
                    continue;
                }
                m_resampler.reset(raw);
            }
            const int room = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
            std::vector<float> out(size_t(std::max(room, 0)) * kChannels);
            uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
            const int got =
                room > 0 ? swr_convert(m_resampler.get(), planes, room,
                                       const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples)
                         : 0;
            const double start = secondsOf(frame, m_sound.stream);
            av_frame_unref(m_soundFrame.get());
            if (got <= 0)
                continue;
            const double queueEnd = m_soundBase + double(m_soundQueued) / kRate;
            auto first = int64_t(std::llround((queueEnd - start) * kRate));
            if (first < 0) { // a gap before this frame
                m_soundPending.insert(m_soundPending.end(), size_t(-first) * kChannels, 0.0f);
                m_soundQueued += -first;
                first = 0;
            }
            if (first >= got)
                continue;
            m_soundPending.insert(m_soundPending.end(), out.begin() + first * kChannels,
                                  out.begin() + size_t(got) * kChannels);
            m_soundQueued += got - first;
        }
    }

    double pendingSoundSeconds() const { return double(m_soundPending.size() / kChannels) / kRate; }

    // Hands the output what it takes and decodes on until a little is held ahead of it.
    void feedSound() {
        while (!m_drained && pendingSoundSeconds() < kSoundAhead && m_videoPackets.size() < 240)
            readPacket();
        if (m_soundPending.empty())
            return;
        const size_t taken = m_sound.output->write(m_soundPending);
        m_soundPending.erase(m_soundPending.begin(), m_soundPending.begin() + ptrdiff_t(taken * kChannels));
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
        m_videoPackets.clear();
        m_drained = false;
        m_videoFlushed = false;
        m_pending.reset();
        if (m_sound.decoder) {
            avcodec_flush_buffers(m_sound.decoder.get());
            m_resampler.reset();
            m_soundPending.clear();
            m_soundAbandoned = false;
            m_soundQueued = 0;
            m_soundBase = target;
            if (m_sound.output)
                m_sound.output->reset();
        }
        std::unique_ptr<AVFrame, FrameCloser> shown(av_frame_alloc());
        bool have = false;
        while (decodeNext(frame)) {
            const double t = secondsOf(frame, m_stream);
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
            publish(shown.get(), secondsOf(shown.get(), m_stream));
    }

    // While the sound times the picture: the clock passes to the steady one once the sound has
    // been heard to its end, or when the output has not moved for a while.
    void watchSoundLocked() {
        if (!m_soundClock)
            return;
        const double heard = m_sound.output->playedSeconds();
        const auto now = PlayerClock::now();
        if (heard != m_lastHeard) {
            m_lastHeard = heard;
            m_lastHeardChange = now;
        }
        const bool ended =
            m_drained && m_soundPending.empty() && heard >= double(m_soundQueued) / kRate - 0.03;
        if (ended || std::chrono::duration<double>(now - m_lastHeardChange).count() > kSoundStall)
            leaveSoundClockLocked();
    }

    void loop() {
        m_packet.reset(av_packet_alloc());
        m_soundFrame.reset(av_frame_alloc());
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
                    m_soundClock = m_sound.output != nullptr;
                    m_lastHeard = 0;
                    m_lastHeardChange = PlayerClock::now();
                }
                continue;
            }
            if (!m_playing) {
                m_wake.wait(lock, [&] { return m_stopping || m_playing || m_seekRequest; });
                m_lastHeardChange = PlayerClock::now(); // a pause is no stall
                continue;
            }
            const bool timedBySound = m_soundClock;
            lock.unlock();
            if (timedBySound)
                feedSound();
            if (!m_pending) {
                if (decodeNext(frame.get()))
                    m_pending.reset(av_frame_clone(frame.get()));
                av_frame_unref(frame.get());
            }
            lock.lock();
            watchSoundLocked();
            if (!m_pending) {
                // The end: paused on the last frame, the clock at the duration.
                m_playing = false;
                m_position = m_duration;
                if (m_sound.output)
                    m_sound.output->setPaused(true);
                lock.unlock();
                if (m_callbacks.onEnd)
                    m_callbacks.onEnd();
                lock.lock();
                continue;
            }
            const double due = secondsOf(m_pending.get(), m_stream);
            auto when = PlayerClock::now() + std::chrono::duration_cast<PlayerClock::duration>(
                                                 std::chrono::duration<double>(due - clockLocked()));
            if (m_soundClock) // the sound's clock is looked at again, and the output fed, meanwhile
                when = std::min(when, PlayerClock::now() + kSoundPoll);
            if (due > clockLocked() && (m_wake.wait_until(lock, when, [&] {
                    return m_stopping || !m_playing || m_seekRequest;
                }) || due > clockLocked()))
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
    SoundTrack m_sound;
    const double m_duration;
    Callbacks m_callbacks;
    std::unique_ptr<AVPacket, PacketCloser> m_packet;
    std::unique_ptr<SwsContext, ScaleCloser> m_scaler;
    std::unique_ptr<AVFrame, FrameCloser> m_pending;                    // decoded, not yet shown
    std::deque<std::unique_ptr<AVPacket, PacketCloser>> m_videoPackets; // read, not yet decoded
    bool m_drained = false;
    bool m_videoFlushed = false;
    // The sound: decoded and not yet taken by the output, and how much was queued since the seek.
    std::unique_ptr<AVFrame, FrameCloser> m_soundFrame;
    std::unique_ptr<SwrContext, ResamplerCloser> m_resampler;
    std::vector<float> m_soundPending;
    bool m_soundAbandoned = false; // the player thread's: the picture goes on without the sound
    int64_t m_soundQueued = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_playing = false;
    std::optional<double> m_seekRequest;
    double m_position = 0;
    double m_anchorPosition = 0;
    PlayerClock::time_point m_anchor = PlayerClock::now();
    // The picture follows the sound's clock: the movie time of the output's start, and its watch.
    bool m_soundClock = false;
    double m_soundBase = 0;
    double m_lastHeard = 0;
    PlayerClock::time_point m_lastHeardChange = PlayerClock::now();
    std::thread m_thread;
};

} // namespace

std::expected<std::unique_ptr<MoviePlayer>, MediaError>
openFfmpegMoviePlayer(const QString& path, MoviePlayer::Callbacks callbacks) {
    auto opened = openMovieFile(path);
    if (!opened)
        return std::unexpected(opened.error());
    std::unique_ptr<AVFormatContext, FormatCloser> format = std::move(opened->format);
    const int stream = opened->video;
    if (!avcodec_find_decoder(format->streams[stream]->codecpar->codec_id))
        return std::unexpected(avError("No decoder for the movie", AVERROR_DECODER_NOT_FOUND));
    auto decoder = openDecoder(format->streams[stream]);
    if (!decoder)
        return std::unexpected(avError("Cannot open the decoder", AVERROR(EINVAL)));
    // The sound, when the movie has a track we can decode and an output is offered; else silent.
    SoundTrack sound;
    const int audio = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, stream, nullptr, 0);
    if (audio >= 0 && callbacks.openSound) {
        if (auto soundDecoder = openDecoder(format->streams[audio]))
            if (auto output = callbacks.openSound()) {
                sound.stream = audio;
                sound.decoder = std::move(soundDecoder);
                sound.output = std::move(output);
            }
    }
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != stream && int(i) != sound.stream)
            format->streams[i]->discard = AVDISCARD_ALL;
    double duration = 0;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        duration = double(format->duration) / AV_TIME_BASE;
    return std::make_unique<FfmpegMoviePlayer>(std::move(format), stream, std::move(decoder),
                                               std::move(sound), duration, std::move(callbacks));
}
