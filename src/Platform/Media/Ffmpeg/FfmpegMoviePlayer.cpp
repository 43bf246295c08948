#include "FfmpegMoviePlayer.h"

#include "FfmpegSupport.h"
#include "FfmpegTempoFilter.h"

#include <QTransform>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

using namespace FfmpegSupport;

namespace {

using PlayerClock = std::chrono::steady_clock;

constexpr int kRate = AudioPlaybackStream::sampleRate;
constexpr int kChannels = AudioPlaybackStream::channels;
// Sound written to the output ahead of what has been heard, and the longest the picture waits
// on an output that does not move.
constexpr double kSoundAhead = 0.25;
constexpr auto kSoundPoll = std::chrono::milliseconds(10);
constexpr double kSoundStall = 1.0;
// Sound frames that start this close to where the track has reached follow on: containers round
// their times (Matroska to the millisecond), and a few samples of silence or cut would click.
constexpr int64_t kTimestampSlack = kRate / 500;
// Frames of the mix handed to the tempo filter at a time.
constexpr int64_t kMixChunk = 1024;
// A sound track this far behind what the file has been read to has nothing there: a gap, or its end.
constexpr int64_t kInterleaveSlack = kRate;
// Pictures read ahead while the sound is fed; at 8× the sound runs far ahead of the picture.
constexpr size_t kMostQueuedPackets = 1024;

struct SoundTrack {
    int stream = -1;
    int index = 0; // among the file's sound tracks
    std::unique_ptr<AVCodecContext, CodecCloser> decoder;
    std::unique_ptr<SwrContext, ResamplerCloser> resampler;
    std::vector<float> pending; // decoded, from the mix's position on
    int64_t end = 0;            // frames since the sound's start that the track has reached
    bool finished = false;
};

// Output frames from `output` on play the movie from `movie` seconds at `rate`.
struct RateSpan {
    int64_t output = 0;
    double movie = 0;
    double rate = 1;
};

struct OpenedPlayer {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    int video = -1;
    int quarterTurns = 0;
    std::unique_ptr<AVCodecContext, CodecCloser> decoder;
    std::vector<SoundTrack> tracks;
    int soundTrackCount = 0;
    std::unique_ptr<AudioPlaybackStream> output;
    double duration = 0;
    QSize naturalSize; // the pixel aspect applied, turned upright
};

// The decode thread and everything it touches; the player's handle may go before it ends.
class PlayerCore {
public:
    PlayerCore(OpenedPlayer opened, MoviePlayer::Callbacks callbacks)
        : m_format(std::move(opened.format)), m_stream(opened.video), m_turns(opened.quarterTurns),
          m_decoder(std::move(opened.decoder)), m_tracks(std::move(opened.tracks)),
          m_output(std::move(opened.output)), m_duration(opened.duration), m_naturalSize(opened.naturalSize),
          m_soundTrackCount(opened.soundTrackCount), m_callbacks(std::move(callbacks)) {
        m_gains.assign(size_t(m_soundTrackCount), 1.0f);
        m_seekRequest = 0;
    }

    static void start(const std::shared_ptr<PlayerCore>& core) {
        core->m_thread = std::thread([core] { core->loop(); });
    }

    // The thread is left to end by itself; no callback runs once this returns.
    void close() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_stop = true;
        }
        m_wake.notify_all();
        {
            std::lock_guard lock(m_callbackMutex);
            m_callbacksOff = true;
        }
        m_thread.detach();
    }

    void play() {
        std::lock_guard lock(m_mutex);
        if (m_playing)
            return;
        m_anchorPosition = m_position;
        m_anchor = PlayerClock::now();
        m_playing = true;
        if (m_soundBehind && !m_seekRequest)
            refreshSoundLocked();
        if (m_output)
            m_output->setPaused(false);
        m_wake.notify_all();
    }

    void pause() {
        std::lock_guard lock(m_mutex);
        if (!m_playing)
            return;
        m_position = clockLocked();
        m_playing = false;
        if (m_output)
            m_output->setPaused(true);
        m_wake.notify_all();
    }

    // A seek to where the picture stands that only brings the sound there.
    void refreshSoundLocked() {
        m_soundBehind = false;
        m_seekRequest = m_position;
        m_fullSeek = true;
        m_wake.notify_all();
    }

    void seek(double seconds) {
        std::lock_guard lock(m_mutex);
        if (!std::isfinite(seconds))
            seconds = 0;
        m_position = std::clamp(seconds, 0.0, m_duration > 0 ? m_duration : std::max(seconds, 0.0));
        m_anchorPosition = m_position;
        m_anchor = PlayerClock::now();
        m_seekRequest = m_position;
        m_fullSeek = false;
        m_requestSerial = m_requestSerial + 1;
        m_lastTold = m_position;
        m_soundClock = false; // until the output has dropped what it held
        m_wake.notify_all();
    }

    uint64_t seekSerial() const { return m_requestSerial; }

    bool isPlaying() const {
        std::lock_guard lock(m_mutex);
        return m_playing;
    }

    // Once a seek is asked for, the time stands at its target until the seek is done, and from
    // there it only goes forward.
    double currentTime() const {
        std::lock_guard lock(m_mutex);
        if (!m_playing || m_seekRequest || m_seeking)
            return m_position;
        m_lastTold = std::max(m_lastTold, clockLocked());
        return m_lastTold;
    }

    double duration() const { return m_duration; }

    void setRate(double rate) {
        if (!std::isfinite(rate))
            return;
        rate = std::clamp(rate, MoviePlayer::slowestRate, MoviePlayer::fastestRate);
        std::lock_guard lock(m_mutex);
        if (rate == m_rate)
            return;
        if (m_playing && !m_soundClock) {
            m_anchorPosition = clockLocked();
            m_anchor = PlayerClock::now();
        }
        m_rate = rate; // the thread tells the tempo filter and marks where the output changes
        m_wake.notify_all();
    }

    double rate() const {
        std::lock_guard lock(m_mutex);
        return m_rate;
    }

    void setTrackGains(const std::vector<MoviePlayer::TrackGain>& gains) {
        std::lock_guard lock(m_mutex);
        std::fill(m_gains.begin(), m_gains.end(), 1.0f);
        for (const auto& g : gains)
            if (g.track >= 0 && g.track < int(m_gains.size()) && std::isfinite(g.gain))
                m_gains[size_t(g.track)] = std::max(g.gain, 0.0f);
    }

    void setMuted(bool muted) { m_muted = muted; }
    void setVolume(float volume) {
        if (std::isfinite(volume))
            m_volume = std::max(volume, 0.0f);
    }

    void setOutputSize(QSize size) {
        std::lock_guard lock(m_mutex);
        if (size == m_outputSize)
            return;
        m_outputSize = size;
        m_republish = true;
        m_wake.notify_all();
    }

    QSize naturalSize() const { return m_naturalSize; }
    int soundTrackCount() const { return m_soundTrackCount; }

    MoviePlayer::Statistics statistics() const {
        return {m_framesDecoded.load(), m_seeks.load(), m_decodeErrors.load()};
    }

private:
    // Movie seconds of what the output has played: the rate spans map its frames onto the movie.
    double soundClockLocked() const {
        const double heard = m_output->playedSeconds() * kRate;
        const RateSpan* span = &m_spans.front();
        for (const RateSpan& s : m_spans)
            if (double(s.output) <= heard)
                span = &s;
        return span->movie + std::max(0.0, heard - double(span->output)) / kRate * span->rate;
    }

    double clockLocked() const {
        double t = 0;
        if (m_soundClock) {
            t = soundClockLocked();
        } else {
            const double elapsed = std::chrono::duration<double>(PlayerClock::now() - m_anchor).count();
            t = m_anchorPosition + elapsed * m_rate;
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
        // Nothing feeds the output any more, until a seek brings the sound back.
        m_soundAbandoned = true;
    }

    // A new rate reaches the tempo filter; the output frames pulled from now on play at it.
    void applyRateLocked() {
        if (m_appliedRate == m_rate)
            return;
        if (m_output) {
            const RateSpan& last = m_spans.back();
            const double movie = last.movie + double(m_outPulled - last.output) / kRate * last.rate;
            m_spans.push_back({m_outPulled, movie, m_rate});
            while (m_spans.size() > 1 && double(m_spans[1].output) <= m_output->playedSeconds() * kRate)
                m_spans.pop_front();
        }
        m_appliedRate = m_rate;
        m_tempo.setRate(m_rate);
    }

    // Seconds from the picture's start, for the picture's frames and the sound's alike.
    double secondsOf(int64_t pts, int stream) const {
        if (pts == AV_NOPTS_VALUE)
            return 0;
        double t = double(pts) * av_q2d(m_format->streams[stream]->time_base);
        const AVStream* picture = m_format->streams[m_stream];
        if (picture->start_time != AV_NOPTS_VALUE)
            t -= double(picture->start_time) * av_q2d(picture->time_base);
        return t;
    }
    double secondsOf(const AVFrame* frame, int stream) const {
        return secondsOf(frame->best_effort_timestamp, stream);
    }

    SoundTrack* trackOf(int stream) {
        for (auto& t : m_tracks)
            if (t.stream == stream)
                return &t;
        return nullptr;
    }

    bool soundWanted() const { return m_output && !m_soundAbandoned; }

    // Reads one packet: the picture's wait in their queue, the sound is decoded at once. False at
    // the end of the movie (or on a read error).
    bool readPacket() {
        if (m_drained)
            return false;
        if (av_read_frame(m_format.get(), m_packet.get()) < 0) {
            m_drained = true;
            for (auto& track : m_tracks) {
                if (soundWanted()) {
                    avcodec_send_packet(track.decoder.get(), nullptr);
                    decodeSound(track);
                }
                track.finished = true;
            }
            return false;
        }
        // How far the file has been read, by any track: a sound track left behind has a gap.
        if (const int64_t read = m_packet->dts != AV_NOPTS_VALUE ? m_packet->dts : m_packet->pts;
            read != AV_NOPTS_VALUE && !m_tracks.empty())
            m_demuxFrames = std::max(
                m_demuxFrames, int64_t((secondsOf(read, m_packet->stream_index) - m_soundBase) * kRate));
        if (m_packet->stream_index == m_stream) {
            recordRead(m_packet.get());
            if (m_skipBefore >= 0) { // packets come in decoding order: once one decodes after the
                                     // target, every picture up to it has been read
                if (m_packet->pts != AV_NOPTS_VALUE) {
                    const double t = secondsOf(m_packet->pts, m_stream);
                    if (t <= m_skipBefore + 1e-6)
                        m_latestToTarget = std::max(m_latestToTarget, t);
                }
                if (m_packet->dts != AV_NOPTS_VALUE &&
                    secondsOf(m_packet->dts, m_stream) > m_skipBefore + 1e-6)
                    m_readPastTarget = true;
            }
            std::unique_ptr<AVPacket, PacketCloser> queued(av_packet_alloc());
            av_packet_move_ref(queued.get(), m_packet.get());
            m_videoPackets.push_back(std::move(queued));
        } else if (SoundTrack* track = trackOf(m_packet->stream_index); track && soundWanted()) {
            const int sent = avcodec_send_packet(track->decoder.get(), m_packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                ++m_decodeErrors;
            decodeSound(*track);
        }
        av_packet_unref(m_packet.get());
        return true;
    }

    // The next decoded picture, or none at the end of the movie. Packets the decoder refuses are
    // skipped and counted.
    bool decodeNext(AVFrame* frame) {
        int errors = 0;
        for (;;) {
            const int rc = avcodec_receive_frame(m_decoder.get(), frame);
            if (rc == 0) {
                ++m_framesDecoded;
                return true;
            }
            if (rc == AVERROR_EOF || m_stop)
                return false;
            if (rc != AVERROR(EAGAIN)) {
                ++m_decodeErrors;
                if (++errors > 1000) // a decoder that only fails
                    return false;
                continue;
            }
            if (!m_videoPackets.empty()) {
                // On the way to a seek's target, pictures that nothing refers to and that end
                // before it are not decoded at all.
                const AVPacket* p = m_videoPackets.front().get();
                const bool before = m_skipBefore >= 0 && p->pts != AV_NOPTS_VALUE &&
                                    secondsOf(p->pts, m_stream) < m_latestToTarget - 1e-6;
                m_decoder->skip_frame = before ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
                const int sent = avcodec_send_packet(m_decoder.get(), p);
                if (sent < 0 && sent != AVERROR(EAGAIN))
                    ++m_decodeErrors;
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

    // Decoded sound goes on the track's queue at its place in the movie: what lies before the
    // queue's end (decoded from before a seek's target) is dropped, a gap is filled with silence.
    void decodeSound(SoundTrack& track) {
        for (;;) {
            const int rc = avcodec_receive_frame(track.decoder.get(), m_soundFrame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return;
            if (rc < 0) {
                ++m_decodeErrors;
                return;
            }
            const AVFrame* frame = m_soundFrame.get();
            if (!track.resampler) {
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
                track.resampler.reset(raw);
            }
            const int room = swr_get_out_samples(track.resampler.get(), frame->nb_samples);
            m_resampled.resize(size_t(std::max(room, 0)) * kChannels);
            uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(m_resampled.data())};
            const int got =
                room > 0 ? swr_convert(track.resampler.get(), planes, room,
                                       const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples)
                         : 0;
            const double start = secondsOf(frame, track.stream);
            av_frame_unref(m_soundFrame.get());
            if (got <= 0)
                continue;
            const double queueEnd = m_soundBase + double(track.end) / kRate;
            auto first = int64_t(std::llround((queueEnd - start) * kRate));
            if (std::abs(first) <= kTimestampSlack)
                first = 0;
            if (first < 0) { // a gap before this frame
                track.pending.insert(track.pending.end(), size_t(-first) * kChannels, 0.0f);
                track.end += -first;
                first = 0;
            }
            if (first >= got)
                continue;
            track.pending.insert(track.pending.end(), m_resampled.begin() + first * kChannels,
                                 m_resampled.begin() + ptrdiff_t(got) * kChannels);
            track.end += got - first;
        }
    }

    // How far every track has reached, past the mix: a finished track, or one far behind what has
    // been read, has silence there.
    int64_t mixable() const {
        int64_t limit = std::numeric_limits<int64_t>::max();
        int64_t longest = m_mixed;
        for (const auto& t : m_tracks) {
            longest = std::max(longest, t.end);
            if (!t.finished)
                limit = std::min(limit, std::max(t.end, m_demuxFrames - kInterleaveSlack));
        }
        if (limit == std::numeric_limits<int64_t>::max())
            limit = longest;
        return std::max<int64_t>(limit - m_mixed, 0);
    }

    bool allTracksFinished() const {
        return std::all_of(m_tracks.begin(), m_tracks.end(), [](const SoundTrack& t) { return t.finished; });
    }

    // One chunk of the tracks, each at its gain, into the tempo filter. False when there is none.
    bool pushMix() {
        while (mixable() == 0 && !allTracksFinished() && m_videoPackets.size() < kMostQueuedPackets &&
               readPacket()) {
        }
        int64_t n = std::min(mixable(), kMixChunk);
        if (n == 0 && !allTracksFinished()) // the picture's queue is full: the sound has a gap
            n = kMixChunk;
        if (n == 0)
            return false;
        std::vector<float> gains;
        {
            std::lock_guard lock(m_mutex);
            gains = m_gains;
        }
        auto mix = FfmpegTempoFilter::makeFrame(n, m_mixed);
        if (!mix)
            return false;
        auto* out = reinterpret_cast<float*>(mix->data[0]);
        std::fill(out, out + n * kChannels, 0.0f);
        for (auto& t : m_tracks) {
            const float gain = gains[size_t(t.index)];
            const size_t have = std::min(size_t(n), t.pending.size() / kChannels) * kChannels;
            if (gain != 0)
                for (size_t i = 0; i < have; ++i)
                    out[i] += gain * t.pending[i];
            t.pending.erase(t.pending.begin(), t.pending.begin() + ptrdiff_t(have));
            t.end = std::max(t.end, m_mixed + n);
        }
        m_mixed += n;
        return m_tempo.push(mix.get());
    }

    // Pulls what the tempo filter has, feeding it the mix as it asks. False once the sound is over.
    bool pullSound() {
        if (m_soundDone)
            return false;
        if (!m_tempo) {
            double rate = 1;
            {
                std::lock_guard lock(m_mutex);
                rate = m_appliedRate;
            }
            if (!m_tempo.build(rate)) {
                qWarning("The movie's sound cannot be played at its rate; it plays silent");
                m_soundDone = true;
                return false;
            }
        }
        for (;;) {
            const int rc = m_tempo.pull(m_soundFrame.get());
            if (rc >= 0) {
                const auto* samples = reinterpret_cast<const float*>(m_soundFrame->data[0]);
                m_outPending.insert(m_outPending.end(), samples,
                                    samples + m_soundFrame->nb_samples * kChannels);
                m_outPulled += m_soundFrame->nb_samples;
                av_frame_unref(m_soundFrame.get());
                return true;
            }
            if (rc != AVERROR(EAGAIN)) {
                m_soundDone = true;
                return false;
            }
            if (!pushMix()) {
                if (m_graphFlushed) {
                    m_soundDone = true;
                    return false;
                }
                m_graphFlushed = true;
                if (!m_tempo.push(nullptr)) {
                    m_soundDone = true;
                    return false;
                }
            }
        }
    }

    // Hands the output what it takes, a little ahead of what it has played; mute and volume act
    // here, after the mix and the tempo.
    void feedSound() {
        {
            std::lock_guard lock(m_mutex); // a new rate before more sound is made
            applyRateLocked();
        }
        for (int round = 0; round < 64; ++round) {
            if (m_outPending.empty() && !pullSound())
                return;
            if (double(m_outWritten) / kRate - m_output->playedSeconds() > kSoundAhead)
                return;
            const float level = m_muted ? 0.0f : m_volume.load();
            std::span<const float> chunk(m_outPending);
            if (level != 1.0f) {
                m_leveled.assign(m_outPending.begin(), m_outPending.end());
                for (float& s : m_leveled)
                    s *= level;
                chunk = m_leveled;
            }
            const size_t taken = m_output->write(chunk);
            m_outPending.erase(m_outPending.begin(), m_outPending.begin() + ptrdiff_t(taken * kChannels));
            m_outWritten += int64_t(taken);
            if (taken == 0)
                return;
        }
    }

    bool soundOverLocked() const { return m_soundDone && m_outPending.empty(); }

    // The size frames are handed at: the asked one within the movie's, upright.
    QSize outputSizeLocked() const {
        const QSize shown = fittedSize(m_naturalSize, m_outputSize);
        return (m_turns % 2) ? shown.transposed() : shown;
    }

    // The picture the movie stands at, whether handed out or not.
    void keepShown(const AVFrame* frame, double seconds) {
        if (m_shown.get() != frame) {
            av_frame_unref(m_shown.get());
            av_frame_ref(m_shown.get(), frame);
            m_shownSeconds = seconds;
        }
    }

    void publish(const AVFrame* frame, double seconds, uint64_t serial) {
        QSize size;
        {
            std::lock_guard lock(m_mutex);
            size = outputSizeLocked();
        }
        if (size.isEmpty())
            size = QSize(frame->width, frame->height);
        auto image = scaledImage(m_scaler, frame, size);
        keepShown(frame, seconds);
        if (!image)
            return;
        if (m_turns != 0)
            *image = image->transformed(QTransform().rotate(90.0 * m_turns));
        std::lock_guard lock(m_callbackMutex);
        if (!m_callbacksOff && m_callbacks.onFrame && serial == m_requestSerial)
            m_callbacks.onFrame(*image, seconds, serial);
    }

    // A newer seek was asked for: the one under way is of no use any more.
    bool superseded(uint64_t serial) const { return m_requestSerial != serial; }

    // The video packets read since the decoder was last sought: their picture times (those the
    // decoder may not have given yet) and the latest decoding time, so that a later target knows
    // which of its pictures have been read.
    void recordRead(const AVPacket* packet) {
        if (packet->pts != AV_NOPTS_VALUE) {
            if (m_runRead.size() >= 512) // what lies before the decoder's position is of no use
                std::erase_if(m_runRead, [&](double t) { return t < m_shownSeconds - 1e-6; });
            m_runRead.push_back(secondsOf(packet->pts, m_stream));
        }
        if (packet->dts != AV_NOPTS_VALUE)
            m_runReadDts = std::max(m_runReadDts, secondsOf(packet->dts, m_stream));
    }

    // The decode runs towards `target` from here on.
    void aimAt(double target) {
        m_skipBefore = target;
        m_latestToTarget = -1;
        for (double t : m_runRead)
            if (t <= target + 1e-6)
                m_latestToTarget = std::max(m_latestToTarget, t);
        m_readPastTarget = m_runReadDts > target + 1e-6;
    }

    // The time of the key frame a seek to `target` would start from; infinite without an index.
    double keyFrameBefore(double target) const {
        const AVStream* s = m_format->streams[m_stream];
        int64_t ts = int64_t(std::llround(std::max(target, 0.0) / av_q2d(s->time_base)));
        if (s->start_time != AV_NOPTS_VALUE)
            ts += s->start_time;
        const int key = av_index_search_timestamp(const_cast<AVStream*>(s), ts, AVSEEK_FLAG_BACKWARD);
        const AVIndexEntry* entry =
            key >= 0 ? avformat_index_get_entry(const_cast<AVStream*>(s), key) : nullptr;
        return entry ? secondsOf(entry->timestamp, m_stream) : std::numeric_limits<double>::infinity();
    }

    // Whether `target` is reached sooner by decoding on from a picture at `at` than by a seek: it
    // lies ahead, and no key frame lies between.
    bool reachableOn(double at, double target) const {
        return target >= at - 1e-6 && keyFrameBefore(target) <= at + 1e-6;
    }

    // A newer seek ahead of the picture at `at` takes the run over (a scrub forward): true when it
    // did, with its target and serial.
    bool takeOver(double at, double& target, uint64_t& serial) {
        std::lock_guard lock(m_mutex);
        // Pictures that nothing refers to were left out up to the run's target: only a target
        // beyond it can be reached on.
        if (!m_seekRequest || m_fullSeek || *m_seekRequest < target - 1e-6 ||
            !reachableOn(at, *m_seekRequest))
            return false;
        target = *m_seekRequest;
        serial = m_requestSerial;
        m_seekRequest.reset();
        m_decodedOn = true;
        aimAt(target);
        return true;
    }

    // Decodes from the key frame before `from` up to the last picture that starts at or before
    // `target` into `shown`, the one after it into m_pending.
    bool decodeUpTo(double from, double& target, uint64_t& serial, AVFrame* frame, AVFrame* shown) {
        const AVStream* s = m_format->streams[m_stream];
        int64_t ts = int64_t(std::llround(std::max(from, 0.0) / av_q2d(s->time_base)));
        if (s->start_time != AV_NOPTS_VALUE)
            ts += s->start_time;
        av_seek_frame(m_format.get(), m_stream, ts, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(m_decoder.get());
        m_videoPackets.clear();
        m_drained = false;
        m_videoFlushed = false;
        m_pending.reset();
        m_runRead.clear();
        m_runReadDts = -1;
        return decodeOn(target, serial, frame, shown, false);
    }

    // Decodes on from where the decoder stands up to the last picture that starts at or before
    // `target`: `shown` holds the latest picture up to it (`have` says whether it holds one
    // already), m_pending the one after it. A newer seek ahead takes the run over; any other stops
    // it, with nothing to show.
    bool decodeOn(double& target, uint64_t& serial, AVFrame* frame, AVFrame* shown, bool have) {
        aimAt(target);
        m_runLive = false;
        while (!m_stop && decodeNext(frame)) {
            const double t = secondsOf(frame, m_stream);
            if (superseded(serial) && !takeOver(have ? secondsOf(shown, m_stream) : t, target, serial)) {
                av_frame_unref(frame);
                m_skipBefore = -1;
                return false;
            }
            if (have && t > target + 1e-6) {
                m_pending.reset(av_frame_clone(frame)); // the next one to play
                av_frame_unref(frame);
                break;
            }
            av_frame_unref(shown);
            av_frame_move_ref(shown, frame);
            have = true;
            // Every picture up to the target has been read, and none after this one: it is the
            // one, and the next need not be waited for.
            if (m_readPastTarget && t >= m_latestToTarget - 1e-6)
                break;
        }
        m_skipBefore = -1;
        m_runLive = !m_stop;
        return have;
    }

    void resetSound(double target) {
        for (auto& t : m_tracks) {
            avcodec_flush_buffers(t.decoder.get());
            t.resampler.reset();
            t.pending.clear();
            t.end = 0;
            t.finished = false;
        }
        m_soundAbandoned = false;
        m_soundBase = target;
        m_mixed = 0;
        m_demuxFrames = 0;
        m_tempo.reset();
        m_graphFlushed = false;
        m_soundDone = m_tracks.empty() || !m_output;
        m_outPending.clear();
        m_outPulled = 0;
        m_outWritten = 0;
        if (m_output)
            m_output->reset();
    }

    // From the key frame before `target` up to the last picture that starts at or before it, or on
    // from the picture shown when the target lies ahead of it with no key frame between. Past
    // the end of what can be decoded (a cut file whose index goes on) it lands on the last picture.
    // Returns where the movie now stands. `full` always starts from the key frame and hands out
    // nothing: it brings the sound to a target whose picture was reached by decoding on.
    double seekTo(double target, uint64_t serial, AVFrame* frame, bool full) {
        std::unique_ptr<AVFrame, FrameCloser> shown(av_frame_alloc());
        bool have = false;
        if (!full && m_runLive && m_shown->width > 0 && reachableOn(m_shownSeconds, target)) {
            // The sound's queues stand where the reading stands, not at the target.
            m_decodedOn = true;
            av_frame_ref(shown.get(), m_shown.get());
            if (m_pending && secondsOf(m_pending.get(), m_stream) <= target + 1e-6) {
                av_frame_unref(shown.get());
                av_frame_move_ref(shown.get(), m_pending.get());
                m_pending.reset();
            }
            const bool pendingPast = m_pending != nullptr;
            have = pendingPast || decodeOn(target, serial, frame, shown.get(), true);
        } else {
            ++m_seeks;
            resetSound(target);
            have = decodeUpTo(target, target, serial, frame, shown.get());
            double from = target;
            for (double back = 2; !have && !m_stop && !superseded(serial) && from > 0; back *= 4) {
                from = std::max(0.0, target - back);
                have = decodeUpTo(from, target, serial, frame, shown.get());
            }
        }
        if (!have)
            return target;
        const double t = secondsOf(shown.get(), m_stream);
        if (full || superseded(serial))
            keepShown(shown.get(), t);
        else
            publish(shown.get(), t, serial);
        if (t >= target - 1.0)
            return target;
        resetSound(t); // beyond the last picture: the movie stands there, and its sound starts there
        return t;
    }

    // While the sound times the picture: the clock passes to the steady one once the sound has
    // been heard to its end, or when the output has not moved for a while.
    void watchSoundLocked() {
        if (!m_soundClock)
            return;
        const double heard = m_output->playedSeconds();
        const auto now = PlayerClock::now();
        if (heard != m_lastHeard) {
            m_lastHeard = heard;
            m_lastHeardChange = now;
        }
        const bool ended = soundOverLocked() && heard >= double(m_outWritten) / kRate - 0.03;
        if (ended || std::chrono::duration<double>(now - m_lastHeardChange).count() > kSoundStall)
            leaveSoundClockLocked();
    }

    void endLocked(std::unique_lock<std::mutex>& lock) {
        m_playing = false;
        // A file cut short ends at its last picture; a whole one at its duration.
        const double last = m_shownSeconds;
        m_position = (m_duration > 0 && last < m_duration - 1.0) ? last : m_duration;
        if (m_output)
            m_output->setPaused(true);
        lock.unlock();
        {
            std::lock_guard gate(m_callbackMutex);
            if (!m_callbacksOff && m_callbacks.onEnd)
                m_callbacks.onEnd();
        }
        lock.lock();
    }

    void loop() {
        m_packet.reset(av_packet_alloc());
        m_soundFrame.reset(av_frame_alloc());
        m_shown.reset(av_frame_alloc());
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (m_seekRequest) {
                const double target = *m_seekRequest;
                const uint64_t serial = m_requestSerial;
                const bool full = m_fullSeek;
                m_seekRequest.reset();
                m_fullSeek = false;
                m_seeking = true;
                m_decodedOn = false;
                lock.unlock();
                const double landed = seekTo(target, serial, frame.get(), full);
                lock.lock();
                m_seeking = false;
                // A picture reached by decoding on leaves the sound behind: a seek from the key
                // frame brings it to the target before it is heard, at once while playing, else
                // when play starts (a scrub decodes on from one move to the next meanwhile).
                if (!m_decodedOn)
                    m_soundBehind = false; // the seek from the key frame brought the sound along
                else if (!m_seekRequest && !m_tracks.empty() && soundWanted()) {
                    m_soundBehind = true;
                    if (m_playing) {
                        m_position = landed;
                        refreshSoundLocked();
                        continue;
                    }
                }
                if (!m_seekRequest) { // playing goes on from the target, however long the seek took
                    m_anchor = PlayerClock::now();
                    m_anchorPosition = landed;
                    m_position = landed;
                    m_lastTold = landed;
                    m_spans = {{0, m_soundBase, m_rate}};
                    m_appliedRate = m_rate;
                    m_soundClock = !m_soundDone;
                    m_lastHeard = 0;
                    m_lastHeardChange = PlayerClock::now();
                }
                continue;
            }
            if (m_republish) {
                m_republish = false;
                if (!m_playing && m_shown->width > 0) {
                    const uint64_t serial = m_requestSerial;
                    lock.unlock();
                    publish(m_shown.get(), m_shownSeconds, serial);
                    lock.lock();
                }
                continue;
            }
            if (!m_playing) {
                m_wake.wait(lock, [&] { return m_stopping || m_playing || m_seekRequest || m_republish; });
                m_lastHeardChange = PlayerClock::now(); // a pause is no stall
                continue;
            }
            applyRateLocked();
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
                endLocked(lock);
                continue;
            }
            const double due = secondsOf(m_pending.get(), m_stream);
            auto when =
                PlayerClock::now() + std::chrono::duration_cast<PlayerClock::duration>(
                                         std::chrono::duration<double>((due - clockLocked()) / m_rate));
            if (m_soundClock) // the sound's clock is looked at again, and the output fed, meanwhile
                when = std::min(when, PlayerClock::now() + kSoundPoll);
            if (due > clockLocked() && (m_wake.wait_until(lock, when, [&] {
                    return m_stopping || !m_playing || m_seekRequest || m_republish ||
                           m_rate != m_appliedRate;
                }) || due > clockLocked()))
                continue; // the pending frame stays for later, unless a seek drops it
            // Pictures already overdue are passed over: only the latest due one is scaled and shown.
            std::unique_ptr<AVFrame, FrameCloser> now(m_pending.release());
            double nowSeconds = due;
            const uint64_t serial = m_requestSerial;
            lock.unlock();
            for (;;) {
                if (timedBySound)
                    feedSound();
                if (!decodeNext(frame.get()))
                    break;
                const double t = secondsOf(frame.get(), m_stream);
                lock.lock();
                const bool overdue = t <= clockLocked() && !m_seekRequest && !m_stopping;
                lock.unlock();
                if (!overdue) {
                    m_pending.reset(av_frame_clone(frame.get()));
                    av_frame_unref(frame.get());
                    break;
                }
                now.reset(av_frame_clone(frame.get()));
                av_frame_unref(frame.get());
                nowSeconds = t;
            }
            publish(now.get(), nowSeconds, serial);
            lock.lock();
        }
    }

    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    const int m_stream;
    const int m_turns;
    std::unique_ptr<AVCodecContext, CodecCloser> m_decoder;
    std::vector<SoundTrack> m_tracks;
    const std::unique_ptr<AudioPlaybackStream> m_output;
    const double m_duration;
    const QSize m_naturalSize;
    const int m_soundTrackCount;
    const MoviePlayer::Callbacks m_callbacks;

    // The thread's own.
    std::unique_ptr<AVPacket, PacketCloser> m_packet;
    std::unique_ptr<SwsContext, ScaleCloser> m_scaler;
    std::unique_ptr<AVFrame, FrameCloser> m_pending; // decoded, not yet shown
    std::unique_ptr<AVFrame, FrameCloser> m_shown;   // the last one handed out
    double m_shownSeconds = 0;
    std::deque<std::unique_ptr<AVPacket, PacketCloser>> m_videoPackets; // read, not yet decoded
    bool m_drained = false;
    bool m_videoFlushed = false;
    // While a seek decodes up to its target: the latest picture time read up to it, and whether a
    // packet decoded after it has been read.
    double m_skipBefore = -1;
    double m_latestToTarget = -1;
    bool m_readPastTarget = false;
    std::vector<double> m_runRead;
    double m_runReadDts = -1;
    // The decoder stands just after m_shown (and m_pending): a seek ahead may decode on from there.
    bool m_runLive = false;
    // The last seek's picture was reached by decoding on.
    bool m_decodedOn = false;
    // The sound: each track decoded into its queue, mixed, through the tempo filter, to the output.
    std::unique_ptr<AVFrame, FrameCloser> m_soundFrame;
    std::vector<float> m_resampled;
    bool m_soundAbandoned = false; // the picture goes on without the sound
    int64_t m_mixed = 0;           // frames of the mix since the sound's start
    int64_t m_demuxFrames = 0;     // how far the file has been read, in the same frames
    FfmpegTempoFilter m_tempo;
    bool m_graphFlushed = false;
    bool m_soundDone = true;
    std::vector<float> m_outPending; // from the tempo filter, not yet taken by the output
    std::vector<float> m_leveled;
    int64_t m_outWritten = 0;

    // Shared with the controls.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::atomic<bool> m_stop{false}; // read unlocked by the long decodes
    bool m_playing = false;
    bool m_seeking = false;
    bool m_republish = false;
    std::optional<double> m_seekRequest;
    bool m_fullSeek = false;    // the request only brings the sound to the picture's time
    bool m_soundBehind = false; // the picture was reached by decoding on, the sound was not
    std::atomic<uint64_t> m_requestSerial{0};
    double m_position = 0;
    mutable double m_lastTold = 0;
    double m_anchorPosition = 0;
    PlayerClock::time_point m_anchor = PlayerClock::now();
    double m_rate = 1;
    double m_appliedRate = 1;
    std::vector<float> m_gains;
    std::atomic<bool> m_muted{false};
    std::atomic<float> m_volume{1.0f};
    QSize m_outputSize;
    // The picture follows the sound's clock: where the output's frames lie in the movie, and its watch.
    bool m_soundClock = false;
    double m_soundBase = 0;
    std::deque<RateSpan> m_spans{RateSpan{}};
    int64_t m_outPulled = 0; // frames taken from the tempo filter since the sound's start
    double m_lastHeard = 0;
    PlayerClock::time_point m_lastHeardChange = PlayerClock::now();

    std::atomic<int64_t> m_framesDecoded{0};
    std::atomic<int64_t> m_seeks{0};
    std::atomic<int64_t> m_decodeErrors{0};

    std::mutex m_callbackMutex; // held while a callback runs, so that closing waits it out
    bool m_callbacksOff = false;
    std::thread m_thread;
};

class FfmpegMoviePlayer final : public MoviePlayer {
public:
    explicit FfmpegMoviePlayer(std::shared_ptr<PlayerCore> core) : m_core(std::move(core)) {
        PlayerCore::start(m_core);
    }
    // Closing never waits for a seek or a decode under way: the thread ends by itself.
    ~FfmpegMoviePlayer() override { m_core->close(); }

    void play() override { m_core->play(); }
    void pause() override { m_core->pause(); }
    void seek(double seconds) override { m_core->seek(seconds); }
    bool isPlaying() const override { return m_core->isPlaying(); }
    double currentTime() const override { return m_core->currentTime(); }
    double duration() const override { return m_core->duration(); }
    uint64_t seekSerial() const override { return m_core->seekSerial(); }
    void setRate(double rate) override { m_core->setRate(rate); }
    double rate() const override { return m_core->rate(); }
    void setTrackGains(std::vector<TrackGain> gains) override { m_core->setTrackGains(gains); }
    void setMuted(bool muted) override { m_core->setMuted(muted); }
    void setVolume(float volume) override { m_core->setVolume(volume); }
    void setOutputSize(QSize size) override { m_core->setOutputSize(size); }
    QSize naturalSize() const override { return m_core->naturalSize(); }
    int soundTrackCount() const override { return m_core->soundTrackCount(); }
    Statistics statistics() const override { return m_core->statistics(); }

private:
    std::shared_ptr<PlayerCore> m_core;
};

} // namespace

std::expected<std::unique_ptr<MoviePlayer>, MediaError>
openFfmpegMoviePlayer(const QString& path, MoviePlayer::Callbacks callbacks) {
    auto opened = openMovieFile(path);
    if (!opened)
        return std::unexpected(opened.error());
    OpenedPlayer player;
    player.format = std::move(opened->format);
    player.video = opened->video;
    player.quarterTurns = opened->quarterTurns;
    AVStream* picture = player.format->streams[player.video];
    if (!avcodec_find_decoder(picture->codecpar->codec_id))
        return std::unexpected(avError("No decoder for the movie", AVERROR_DECODER_NOT_FOUND));
    player.decoder = openDecoder(picture, 0); // a seek decodes up to a second or two of pictures at once
    if (!player.decoder)
        return std::unexpected(avError("Cannot open the decoder", AVERROR(EINVAL)));
    QSize stored(picture->codecpar->width, picture->codecpar->height);
    const AVRational sar = av_guess_sample_aspect_ratio(player.format.get(), picture, nullptr);
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        stored.setWidth(std::max(1, int(std::lround(double(stored.width()) * sar.num / sar.den))));
    player.naturalSize = (player.quarterTurns % 2) ? stored.transposed() : stored;

    // Every sound track we can decode, mixed, when an output is offered; else silent.
    player.soundTrackCount = int(opened->audio.size());
    for (int i = 0; i < player.soundTrackCount; ++i) {
        const int stream = opened->audio[size_t(i)];
        if (auto decoder = openDecoder(player.format->streams[stream])) {
            SoundTrack track;
            track.stream = stream;
            track.index = i;
            track.decoder = std::move(decoder);
            player.tracks.push_back(std::move(track));
        }
    }
    if (!player.tracks.empty() && callbacks.openSound) {
        player.output = callbacks.openSound();
        if (!player.output)
            qInfo("The movie plays without sound: no sound output");
    }
    if (!player.output)
        player.tracks.clear();
    for (unsigned i = 0; i < player.format->nb_streams; ++i)
        player.format->streams[i]->discard = AVDISCARD_ALL;
    picture->discard = AVDISCARD_DEFAULT;
    for (const auto& t : player.tracks)
        player.format->streams[t.stream]->discard = AVDISCARD_DEFAULT;
    if (player.format->duration != AV_NOPTS_VALUE && player.format->duration > 0)
        player.duration = double(player.format->duration) / AV_TIME_BASE;
    auto core = std::make_shared<PlayerCore>(std::move(player), std::move(callbacks));
    return std::make_unique<FfmpegMoviePlayer>(std::move(core));
}
