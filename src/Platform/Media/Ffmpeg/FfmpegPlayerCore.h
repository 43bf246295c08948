#pragma once

// The preview player's decode thread and what it shares with the controls: the controls here,
// the seek plan in FfmpegPlayerSeek.cpp, the sound in FfmpegPlayerSound.cpp, the frame output
// and the loop in FfmpegMoviePlayer.cpp. Includes FFmpeg headers: only this folder's .cpp files
// include it.

#include "FfmpegMoviePlayer.h"

#include "FfmpegSoundMix.h"
#include "FfmpegSupport.h"
#include "FfmpegTempoFilter.h"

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

namespace FfmpegPlayer {

using namespace FfmpegSupport;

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
    FfmpegSoundMix::Mixer mix{0, false, kTimestampSlack};
    std::vector<int> trackIndex; // of each track mixed, among the file's sound tracks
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
          m_decoder(std::move(opened.decoder)), m_mix(std::move(opened.mix)),
          m_trackIndex(std::move(opened.trackIndex)), m_output(std::move(opened.output)),
          m_duration(opened.duration), m_naturalSize(opened.naturalSize),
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
        // What the output holds before a seek is done is the old place's sound: the seek unpauses it.
        if (m_output && !m_seekRequest && !m_seeking)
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
        if (m_output && m_playing)
            m_output->setPaused(true); // and silent till then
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
    double soundClockLocked() const;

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
    void leaveSoundClockLocked();

    // A new rate reaches the tempo filter; the output frames pulled from now on play at it.
    void applyRateLocked();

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

    bool soundWanted() const { return m_output && !m_soundAbandoned; }

    // Reads one packet: the picture's wait in their queue, the sound is decoded at once. False at
    // the end of the movie (or on a read error).
    bool readPacket();

    // The next decoded picture, or none at the end of the movie. Packets the decoder refuses are
    // skipped and counted.
    bool decodeNext(AVFrame* frame);

    // One chunk of the tracks, each at its gain, into the tempo filter. False when there is none.
    // A track far behind what the file has been read to has nothing there: a gap, or its end.
    bool pushMix();

    // Pulls what the tempo filter has, feeding it the mix as it asks. False once the sound is over.
    bool pullSound();

    // Hands the output what it takes, a little ahead of what it has played; mute and volume act
    // here, after the mix and the tempo.
    void feedSound();

    bool soundOverLocked() const { return m_soundDone && m_outPending.empty(); }

    // The size frames are handed at: the asked one within the movie's, upright.
    QSize outputSizeLocked() const;

    // The picture the movie stands at, whether handed out or not.
    void keepShown(const AVFrame* frame, double seconds);

    void publish(const AVFrame* frame, double seconds, uint64_t serial);

    // A newer seek was asked for: the one under way is of no use any more.
    bool superseded(uint64_t serial) const { return m_requestSerial != serial; }

    // The video packets read since the decoder was last sought: their picture times (those the
    // decoder may not have given yet) and the latest decoding time, so that a later target knows
    // which of its pictures have been read.
    void recordRead(const AVPacket* packet);

    // The decode runs towards `target` from here on.
    void aimAt(double target);

    // The time of the key frame a seek to `target` would start from; infinite without an index.
    double keyFrameBefore(double target) const;

    // Whether `target` is reached sooner by decoding on from a picture at `at` than by a seek: it
    // lies ahead, and no key frame lies between.
    bool reachableOn(double at, double target) const;

    // A newer seek ahead of the picture at `at` takes the run over (a scrub forward): true when it
    // did, with its target and serial.
    bool takeOver(double at, double& target, uint64_t& serial);

    // Decodes from the key frame before `from` up to the last picture that starts at or before
    // `target` into `shown`, the one after it into m_pending.
    bool decodeUpTo(double from, double& target, uint64_t& serial, AVFrame* frame, AVFrame* shown);

    // Decodes on from where the decoder stands up to the last picture that starts at or before
    // `target`: `shown` holds the latest picture up to it (`have` says whether it holds one
    // already), m_pending the one after it. A newer seek ahead takes the run over; any other stops
    // it, with nothing to show.
    bool decodeOn(double& target, uint64_t& serial, AVFrame* frame, AVFrame* shown, bool have);

    void resetSound(double target);

    // From the key frame before `target` up to the last picture that starts at or before it, or on
    // from the picture shown when the target lies ahead of it with no key frame between. Past
    // the end of what can be decoded (a cut file whose index goes on) it lands on the last picture.
    // Returns where the movie now stands. `full` always starts from the key frame and hands out
    // nothing: it brings the sound to a target whose picture was reached by decoding on.
    double seekTo(double target, uint64_t serial, AVFrame* frame, bool full);

    // While the sound times the picture: the clock passes to the steady one once the sound has
    // been heard to its end, or when the output has not moved for a while.
    void watchSoundLocked();

    void endLocked(std::unique_lock<std::mutex>& lock);

    void loop();

    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    const int m_stream;
    const int m_turns;
    std::unique_ptr<AVCodecContext, CodecCloser> m_decoder;
    FfmpegSoundMix::Mixer m_mix;
    const std::vector<int> m_trackIndex;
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
    bool m_soundAbandoned = false; // the picture goes on without the sound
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

} // namespace FfmpegPlayer
