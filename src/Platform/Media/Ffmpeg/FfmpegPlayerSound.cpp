// The player's sound: the tracks mixed, through the tempo filter, to the output, and the clock
// the picture follows from what the output has played.
#include "FfmpegPlayerCore.h"

namespace FfmpegPlayer {

// Needs m_mutex held and at least one span. With a span that starts at output second 2, movie
// second 12 and rate 2, three seconds heard give 12 + 1 * 2 = 14.
double PlayerCore::soundClockLocked() const {
    const double heard = m_output->playedSeconds() * kRate;
    const RateSpan* span = &m_spans.front();
    // Spans lie in output order, so the last one that has begun to be heard wins.
    for (const RateSpan& s : m_spans)
        if (double(s.output) <= heard)
            span = &s;
    return span->movie + std::max(0.0, heard - double(span->output)) / kRate * span->rate;
}

void PlayerCore::leaveSoundClockLocked() {
    if (!m_soundClock)
        return;
    // Read while m_soundClock is still set, so that the anchor takes the sound's own position;
    // cleared first, clockLocked() would run on from the old anchor.
    m_anchorPosition = clockLocked();
    m_anchor = PlayerClock::now();
    m_soundClock = false;
    // Nothing feeds the output any more, until a seek brings the sound back.
    m_soundAbandoned = true;
}

void PlayerCore::applyRateLocked() {
    if (m_appliedRate == m_rate)
        return;
    if (m_output) {
        // Frames already pulled keep their old rate, so the new span starts at m_outPulled. From
        // movie second 10 at rate 1, with half a second pulled, it starts at 10.5.
        const RateSpan& last = m_spans.back();
        const double movie = last.movie + double(m_outPulled - last.output) / kRate * last.rate;
        m_spans.push_back({m_outPulled, movie, m_rate});
        // A span goes once the one after it is being heard; one is always left for
        // soundClockLocked().
        while (m_spans.size() > 1 && double(m_spans[1].output) <= m_output->playedSeconds() * kRate)
            m_spans.pop_front();
    }
    m_appliedRate = m_rate;
    m_tempo.setRate(m_rate);
}

bool PlayerCore::pushMix() {
    // m_demuxFrames grows as readPacket() runs, so the limit is worked out anew at each call.
    const auto mixable = [&] { return m_mix.available(m_demuxFrames - kInterleaveSlack); };
    while (mixable() == 0 && !m_mix.isDone() && m_videoPackets.size() < kMostQueuedPackets && readPacket()) {
    }
    int64_t n = std::min(mixable(), kMixChunk);
    if (n == 0 && !m_mix.isDone()) // the picture's queue is full: the sound has a gap
        n = kMixChunk;
    if (n == 0)
        return false;
    {
        // Gains are taken anew for each chunk, so a change is heard from the next one mixed.
        // m_trackIndex leads from the mixer's track to the file's.
        std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < m_trackIndex.size(); ++i)
            m_mix.setGain(i, m_gains[size_t(m_trackIndex[i])]);
    }
    const auto toTempo = [&](std::span<float> frames, int64_t first) -> std::expected<void, MediaError> {
        auto chunk = FfmpegTempoFilter::makeFrame(int64_t(frames.size() / kChannels), first);
        if (!chunk)
            return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
        std::copy(frames.begin(), frames.end(), reinterpret_cast<float*>(chunk->data[0]));
        if (!m_tempo.push(chunk.get()))
            return std::unexpected(avError("Cannot change the sound's tempo", AVERROR(EINVAL)));
        return {};
    };
    // mixTo() takes an end position, not a count. A failure here looks to pullSound() like the end
    // of the mix.
    return m_mix.mixTo(m_mix.mixed() + n, toTempo).has_value();
}

bool PlayerCore::pullSound() {
    if (m_soundDone)
        return false;
    // Built at m_appliedRate, the rate the latest span was marked with, so that sound and clock
    // agree.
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
            m_outPending.insert(m_outPending.end(), samples, samples + m_soundFrame->nb_samples * kChannels);
            m_outPulled += m_soundFrame->nb_samples;
            av_frame_unref(m_soundFrame.get());
            return true;
        }
        if (rc != AVERROR(EAGAIN)) {
            m_soundDone = true;
            return false;
        }
        // The first time the mix runs dry, the null push flushes the filter and the loop goes on
        // to pull its tail; the second time the sound is over.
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

// Takes m_mutex itself, so the caller must not hold it. The rounds are bounded so that the thread
// gets back to its other work.
void PlayerCore::feedSound() {
    for (int round = 0; round < 64; ++round) {
        if (m_outPending.empty()) {
            {
                // A new rate before more sound is made: the output may take chunk after chunk here
                // while the rate changes.
                std::lock_guard lock(m_mutex);
                applyRateLocked();
            }
            if (!pullSound())
                return;
        }
        // With 1.3 s written and 1.0 s played, 0.3 exceeds kSoundAhead and nothing more is written
        // for now.
        if (double(m_outWritten) / kRate - m_output->playedSeconds() > kSoundAhead)
            return;
        const float level = m_muted ? 0.0f : m_volume.load();
        std::span<const float> chunk(m_outPending);
        // The level goes onto a copy: what the output leaves in m_outPending stays unscaled and
        // gets the level of its next round.
        if (level != 1.0f) {
            m_leveled.assign(m_outPending.begin(), m_outPending.end());
            for (float& s : m_leveled)
                s *= level;
            chunk = m_leveled;
        }
        const size_t taken = m_output->write(chunk);
        // write() counts frames, the vector holds one float per channel.
        m_outPending.erase(m_outPending.begin(), m_outPending.begin() + ptrdiff_t(taken * kChannels));
        m_outWritten += int64_t(taken);
        if (taken == 0)
            return;
    }
}

void PlayerCore::resetSound(double target) {
    const AVStream* picture = m_format->streams[m_stream];
    const double start =
        picture->start_time != AV_NOPTS_VALUE ? double(picture->start_time) * av_q2d(picture->time_base) : 0;
    // The mixer wants microseconds on the file's own timeline, while `target` counts from the
    // picture's start: 10 s in a picture starting at 1.4 s gives 11400000.
    m_mix.restart(std::llround((target + start) * 1e6));
    m_soundAbandoned = false;
    m_soundBase = target;
    m_demuxFrames = 0;
    m_tempo.reset();
    m_graphFlushed = false;
    // Without tracks or an output the sound counts as over at once, and pullSound() returns before
    // it builds a filter.
    m_soundDone = m_mix.isEmpty() || !m_output;
    m_outPending.clear();
    m_outPulled = 0;
    m_outWritten = 0;
    if (m_output)
        m_output->reset();
}

void PlayerCore::watchSoundLocked() {
    if (!m_soundClock)
        return;
    const double heard = m_output->playedSeconds();
    const auto now = PlayerClock::now();
    if (heard != m_lastHeard) {
        m_lastHeard = heard;
        m_lastHeardChange = now;
    }
    // The end is taken 0.03 s early: with 5 s written, 4.97 s heard is enough.
    const bool ended = soundOverLocked() && heard >= double(m_outWritten) / kRate - 0.03;
    if (ended || std::chrono::duration<double>(now - m_lastHeardChange).count() > kSoundStall)
        leaveSoundClockLocked();
}

} // namespace FfmpegPlayer
