/*
 * Plays a movie on one worker loop that decodes pictures, waits until each is due and hands it out
 * scaled and upright through callbacks. Control calls and the loop meet in shared state under
 * m_mutex, which the loop lets go while it seeks, decodes, scales or feeds sound. Callbacks run
 * under a second mutex, and a request serial keeps pictures from before a newer seek from being
 * delivered. Opening a movie picks the streams, decoder and sound mix first, then gives them all
 * to the core that the player object forwards to.
 */
#include "FfmpegPlayerCore.h"

namespace FfmpegPlayer {

// Call with m_mutex held. The fit is made in upright terms, but scaling happens before turning, so
// an odd number of quarter turns swaps the sides: a fitted 540x960 is returned as 960x540.
QSize PlayerCore::outputSizeLocked() const {
    const QSize shown = fittedSize(m_naturalSize, m_outputSize);
    return (m_turns % 2) ? shown.transposed() : shown;
}

// The loop republishes m_shown itself; without the identity test, the unref would drop the very
// picture that is about to be referenced.
void PlayerCore::keepShown(const AVFrame* frame, double seconds) {
    if (m_shown.get() != frame) {
        av_frame_unref(m_shown.get());
        av_frame_ref(m_shown.get(), frame);
        m_shownSeconds = seconds;
    }
}

// Call without m_mutex, which is taken here for the size. The serial is compared again just before
// the callback, because a seek may arrive while the picture is being scaled.
void PlayerCore::publish(const AVFrame* frame, double seconds, uint64_t serial) {
    if (superseded(serial)) { // a newer seek's picture follows: this one is not scaled at all
        keepShown(frame, seconds);
        return;
    }
    QSize size;
    {
        std::lock_guard lock(m_mutex);
        size = outputSizeLocked();
    }
    // With no usable output size the picture keeps its stored size.
    if (size.isEmpty())
        size = QSize(frame->width, frame->height);
    auto image = uprightImage(m_scaler, frame, size, m_turns);
    // Kept even when scaling failed, so that the end position and a later republish still go by
    // this picture.
    keepShown(frame, seconds);
    if (!image)
        return;
    std::lock_guard lock(m_callbackMutex);
    if (!m_callbacksOff && m_callbacks.onFrame && serial == m_requestSerial)
        m_callbacks.onFrame(*image, seconds, serial);
}

// Enters and returns with the lock held, but releases it around onEnd. State may have changed on
// return, so the caller must look at everything afresh.
void PlayerCore::endLocked(std::unique_lock<std::mutex>& lock) {
    m_playing = false;
    // A file cut short ends at its last picture; a whole one at its duration.
    const double last = m_shownSeconds;
    // With a duration of 60, a last picture at 42 ends at 42, while one at 59.96 ends at 60.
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

// Each turn handles one thing, in order of urgency: a seek, a republish, a pause, then playback.
// Branches end in continue so that a stop or a newer seek is noticed before more work is done.
void PlayerCore::loop() {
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
            // Cleared before unlocking, so a seek that arrives during seekTo leaves a new request,
            // which the next turn finds.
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
            else if (!m_seekRequest && !m_mix.isEmpty() && soundWanted()) {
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
                if (m_output && m_playing)
                    m_output->setPaused(false);
            }
            continue;
        }
        if (m_republish) {
            m_republish = false;
            // A width of 0 means no picture has been kept yet. While playing, the next picture
            // takes the new size anyway.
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
        // A picture decoded too early stays pending across turns, so decoding happens only when
        // none is left. The clone shares the reference-counted data, which lets the working frame
        // be reused.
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
        // The gap is in movie time, and dividing by the rate turns it into real time: 0.5 s ahead
        // at rate 2 is a wait of 0.25 s.
        auto when = PlayerClock::now() + std::chrono::duration_cast<PlayerClock::duration>(
                                             std::chrono::duration<double>((due - clockLocked()) / m_rate));
        if (m_soundClock) // the sound's clock is looked at again, and the output fed, meanwhile
            when = std::min(when, PlayerClock::now() + kSoundPoll);
        // The wait may end by timeout before the picture is due, since the sound poll shortens it;
        // the second comparison then sends the loop round again.
        if (due > clockLocked() && (m_wake.wait_until(lock, when, [&] {
                return m_stopping || !m_playing || m_seekRequest || m_republish || m_rate != m_appliedRate;
            }) || due > clockLocked()))
            continue; // the pending frame stays for later, unless a seek drops it
        // Pictures already overdue are passed over: only the latest due one is scaled and shown.
        std::unique_ptr<AVFrame, FrameCloser> now(m_pending.release());
        double nowSeconds = due;
        // Taken before unlocking, so that a seek made during the catching up below marks this
        // picture as superseded.
        const uint64_t serial = m_requestSerial;
        lock.unlock();
        // With the clock at 5.00 and pictures at 4.90, 4.94, 4.98 and 5.02, the one at 4.98 is
        // shown and 5.02 becomes pending. If the stream ends here, the last picture is still
        // published and the end is handled on a later turn.
        for (;;) {
            if (timedBySound)
                feedSound();
            if (!decodeNext(frame.get()))
                break;
            const double t = secondsOf(frame.get(), m_stream);
            lock.lock();
            // A seek or stop request also ends the catching up, since further decoding would be
            // wasted.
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

} // namespace FfmpegPlayer

namespace {

using FfmpegPlayer::PlayerCore;

// A thin handle that forwards to the core. The core is shared because it may have to outlive this
// object, whose destructor only asks it to close.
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

// Fails only when the file, or a decoder for its picture, cannot be opened. Trouble with sound is
// not an error: the movie then plays silent.
std::expected<std::unique_ptr<MoviePlayer>, MediaError>
openFfmpegMoviePlayer(const QString& path, MoviePlayer::Callbacks callbacks) {
    using namespace FfmpegPlayer;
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
    player.decoder = openDecoder(picture, boundedThreads(kPlayerDecoderThreads));
    if (!player.decoder)
        return std::unexpected(avError("Cannot open the decoder", AVERROR(EINVAL)));
    QSize stored(picture->codecpar->width, picture->codecpar->height);
    const AVRational sar = av_guess_sample_aspect_ratio(player.format.get(), picture, nullptr);
    // Non-square pixels are evened out by width alone: 720x576 at 16:15 becomes 768x576. An
    // unknown ratio, with a zero in it, leaves the size as stored.
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        stored.setWidth(std::max(1, int(std::lround(double(stored.width()) * sar.num / sar.den))));
    // Turned after the aspect correction, because the pixel ratio applies to the picture as
    // stored.
    player.naturalSize = (player.quarterTurns % 2) ? stored.transposed() : stored;

    // Every sound track we can decode, mixed, when an output is offered; else silent.
    player.soundTrackCount = int(opened->audio.size());
    // Holds stream numbers, whereas trackIndex holds places among the sound tracks. With sound in
    // streams 1, 2 and 3 and stream 2 refused by the mixer, mixed is {1, 3} and trackIndex is {0,
    // 2}.
    std::vector<int> mixed; // streams
    if (callbacks.openSound)
        for (int i = 0; i < player.soundTrackCount; ++i) {
            const int stream = opened->audio[size_t(i)];
            if (player.mix.addTrack(player.format->streams[stream], 1.0f)) {
                player.trackIndex.push_back(i);
                mixed.push_back(stream);
            }
        }
    if (!player.mix.isEmpty()) {
        player.output = callbacks.openSound();
        if (!player.output)
            qInfo("The movie plays without sound: no sound output");
    }
    // Without an output the mix and both lists are emptied together, so no sound stream is read
    // below. The track count still tells what the file holds.
    if (!player.output) {
        player.mix = FfmpegSoundMix::Mixer{0, false, kTimestampSlack};
        player.trackIndex.clear();
        mixed.clear();
    }
    // Everything is discarded first and the needed streams are switched back on, so the demuxer
    // drops packets nobody would decode.
    for (unsigned i = 0; i < player.format->nb_streams; ++i)
        player.format->streams[i]->discard = AVDISCARD_ALL;
    picture->discard = AVDISCARD_DEFAULT;
    for (int stream : mixed)
        player.format->streams[stream]->discard = AVDISCARD_DEFAULT;
    // The container counts in units of 1/AV_TIME_BASE, so 90500000 is 90.5 s. An unknown duration
    // leaves the field at its default.
    if (player.format->duration != AV_NOPTS_VALUE && player.format->duration > 0)
        player.duration = double(player.format->duration) / AV_TIME_BASE;
    auto core = std::make_shared<PlayerCore>(std::move(player), std::move(callbacks));
    return std::make_unique<FfmpegMoviePlayer>(std::move(core));
}
