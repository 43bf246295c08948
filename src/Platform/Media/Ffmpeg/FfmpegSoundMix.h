#pragma once

// The sound streams of one file decoded, resampled to 48 kHz float stereo and summed, shared by
// the compatibility pass, the export and the player. Includes FFmpeg headers: only this folder's .cpp files
// include it.

#include "FfmpegSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace FfmpegSoundMix {

using namespace FfmpegSupport;

constexpr int kRate = 48000;
constexpr int kChannels = 2;

// Peak limiter: the gain drops at once to what keeps a sample under the ceiling and comes back
// over about 50 ms, so loud passages stay under full scale and quiet ones pass unchanged. The
// ceiling sits 1 dB under full scale, room for the AAC encoder's ripple.
class Limiter {
public:
    void process(std::span<float> frames) {
        for (size_t i = 0; i + 1 < frames.size(); i += kChannels) {
            const float peak = std::max(std::abs(frames[i]), std::abs(frames[i + 1]));
            if (peak * m_gain > kCeiling)
                m_gain = kCeiling / peak;
            frames[i] *= m_gain;
            frames[i + 1] *= m_gain;
            m_gain = std::min(1.0f, m_gain + (1.0f - m_gain) * kRelease);
        }
    }

private:
    static constexpr float kCeiling = 0.891f; // -1 dBFS
    static constexpr float kRelease = 1.0f / (0.05f * kRate);
    float m_gain = 1.0f;
};

// Sample positions count from `originMicros` of the file's clock; what lies before it is dropped
// and a track that starts later is preceded by silence. With `timestampSlack` (frames) set, every
// decoded frame is placed at its own time rather than after the one before: a gap is filled with
// silence, what overlaps is cut, and times within the slack follow on (containers round them).
class Mixer {
public:
    using Sink = std::function<std::expected<void, MediaError>(std::span<float> frames, int64_t first)>;

    Mixer(int64_t originMicros, bool limits, int64_t timestampSlack = -1)
        : m_origin(originMicros), m_limits(limits), m_slack(timestampSlack) {}

    std::expected<void, MediaError> addTrack(const AVStream* stream, float gain) {
        Track track;
        track.stream = stream->index;
        track.timeBase = stream->time_base;
        track.gain = gain;
        track.decoder = openDecoder(stream, 1);
        if (!track.decoder)
            return std::unexpected(avError("Cannot open a sound decoder", AVERROR_DECODER_NOT_FOUND));
        m_tracks.push_back(std::move(track));
        return {};
    }

    bool isEmpty() const { return m_tracks.empty(); }
    size_t trackCount() const { return m_tracks.size(); }
    void setGain(size_t track, float gain) {
        if (track < m_tracks.size())
            m_tracks[track].gain = gain;
    }

    // Drops everything decoded and starts again at `originMicros` (after the file was sought).
    void restart(int64_t originMicros) {
        m_origin = originMicros;
        m_mixed = 0;
        for (Track& t : m_tracks) {
            avcodec_flush_buffers(t.decoder.get());
            t.resampler.reset();
            t.pending.clear();
            t.base = 0;
            t.started = t.finished = false;
        }
    }

    // Frames that can be summed from the mix's position on: up to where the unfinished tracks
    // have reached, a track behind `silentBefore` counting as silent up to it; up to the longest
    // track once all are finished.
    int64_t available(int64_t silentBefore) const {
        int64_t limit = INT64_MAX, longest = m_mixed;
        for (const Track& t : m_tracks) {
            const int64_t end = t.started ? t.end() : m_mixed;
            longest = std::max(longest, end);
            if (!t.finished)
                limit = std::min(limit, std::max(end, silentBefore));
        }
        return std::max<int64_t>((limit == INT64_MAX ? longest : limit) - m_mixed, 0);
    }

    // Sums every track up to `until`, silence where one has nothing.
    std::expected<void, MediaError> mixTo(int64_t until, const Sink& sink) {
        auto summed = sumTo(until, sink);
        dropMixed();
        return summed;
    }
    bool accepts(int stream) const { return find(stream) != nullptr; }
    bool isDone() const {
        return std::ranges::all_of(m_tracks, [](const Track& t) { return t.finished; });
    }
    int64_t mixed() const { return m_mixed; }

    // A packet of the stream; nullptr drains its decoder and resampler. With `skipsDamage` a
    // packet that fails to decode is left out (silence) instead of failing.
    std::expected<void, MediaError> decode(int stream, const AVPacket* packet, bool skipsDamage) {
        Track* track = const_cast<Track*>(find(stream));
        if (!track)
            return {};
        if (!m_frame)
            m_frame.reset(av_frame_alloc());
        if (!m_frame)
            return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
        if (int rc = avcodec_send_packet(track->decoder.get(), packet); rc < 0 && rc != AVERROR_EOF)
            return skipsDamage ? std::expected<void, MediaError>{}
                               : std::unexpected(avError("Cannot decode a sound track", rc));
        while (true) {
            const int rc = avcodec_receive_frame(track->decoder.get(), m_frame.get());
            if (rc == AVERROR(EAGAIN))
                return {};
            if (rc == AVERROR_EOF)
                break;
            if (rc < 0) {
                if (skipsDamage)
                    return {};
                return std::unexpected(avError("Cannot decode a sound track", rc));
            }
            auto converted = resample(*track, m_frame.get());
            av_frame_unref(m_frame.get());
            if (!converted)
                return converted;
        }
        if (track->resampler)
            if (auto drained = resample(*track, nullptr); !drained)
                return drained;
        track->finished = true;
        return {};
    }

    // Drains every track still open.
    std::expected<void, MediaError> finishAll(bool skipsDamage) {
        for (Track& t : m_tracks)
            if (!t.finished)
                if (auto drained = decode(t.stream, nullptr, skipsDamage); !drained)
                    return drained;
        return {};
    }

    // Sums what every unfinished track already holds into `sink`, never past `until`. At the end
    // everything up to `until` goes, silence where a track has nothing; `until` unbounded then
    // means up to the longest track's end. A track that has reached `until` counts as finished.
    std::expected<void, MediaError> mix(bool atEnd, int64_t until, const Sink& sink) {
        if (m_tracks.empty())
            return {};
        int64_t target = until;
        if (atEnd && until == INT64_MAX) {
            target = m_mixed;
            for (const Track& t : m_tracks)
                target = std::max(target, t.end());
        } else if (!atEnd) {
            for (const Track& t : m_tracks)
                if (!t.finished)
                    target = std::min(target, t.started ? t.end() : m_mixed);
        }
        auto summed = sumTo(target, sink);
        if (!summed)
            return summed;
        dropMixed();
        for (Track& t : m_tracks)
            if (t.started && until != INT64_MAX && t.end() >= until)
                t.finished = true;
        return {};
    }

private:
    static constexpr int64_t kChunkFrames = 1024;

    std::expected<void, MediaError> sumTo(int64_t target, const Sink& sink) {
        while (m_mixed < target) {
            const int64_t count = std::min<int64_t>(kChunkFrames, target - m_mixed);
            m_sum.assign(size_t(count) * kChannels, 0.0f);
            for (const Track& t : m_tracks) {
                const int64_t from = std::max(m_mixed, t.base), to = std::min(m_mixed + count, t.end());
                for (int64_t s = from; s < to; ++s) {
                    const size_t src = size_t(s - t.base) * kChannels, dst = size_t(s - m_mixed) * kChannels;
                    m_sum[dst] += t.gain * t.pending[src];
                    m_sum[dst + 1] += t.gain * t.pending[src + 1];
                }
            }
            if (m_limits)
                m_limiter.process(m_sum);
            if (auto taken = sink(m_sum, m_mixed); !taken)
                return taken;
            m_mixed += count;
        }
        return {};
    }

    // What has been summed leaves the tracks; placed by their times, a track behind the mix
    // stands at it, so that its next frame is placed from there.
    void dropMixed() {
        for (Track& t : m_tracks) {
            const int64_t used = std::clamp<int64_t>(m_mixed - t.base, 0, t.end() - t.base);
            t.pending.erase(t.pending.begin(), t.pending.begin() + ptrdiff_t(used * kChannels));
            t.base += used;
            if (m_slack >= 0 && t.started && t.base < m_mixed)
                t.base = m_mixed;
        }
    }

    struct Track {
        int stream = -1;
        float gain = 1.0f;
        AVRational timeBase{1, kRate};
        std::unique_ptr<AVCodecContext, CodecCloser> decoder;
        std::unique_ptr<SwrContext, ResamplerCloser> resampler;
        std::vector<float> pending; // interleaved frames from `base` on
        int64_t base = 0;
        bool started = false;
        bool finished = false;

        int64_t end() const { return base + int64_t(pending.size() / kChannels); }
    };

    const Track* find(int stream) const {
        for (const Track& t : m_tracks)
            if (t.stream == stream && !t.finished)
                return &t;
        return nullptr;
    }

    std::expected<void, MediaError> resample(Track& track, const AVFrame* frame) {
        if (!track.resampler) {
            if (!frame)
                return {};
            SwrContext* raw = nullptr;
            // This FFmpeg's prototype takes the layouts without const.
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            AVChannelLayout source = frame->ch_layout;
            if (int rc = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, kRate, &source,
                                             AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
                rc < 0)
                return std::unexpected(avError("Cannot convert a sound track", rc));
            track.resampler.reset(raw);
            if (int rc = swr_init(raw); rc < 0)
                return std::unexpected(avError("Cannot convert a sound track", rc));
        }
        // Where this frame lies in the mix, when its time is known.
        int64_t place = INT64_MIN;
        if (frame) {
            const int64_t pts = frame->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE || !track.started)
                place = av_rescale(
                    (pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, track.timeBase, AVRational{1, 1000000})) -
                        m_origin,
                    kRate, 1000000);
        }
        int64_t cut = 0; // frames of this one that lie under what the track holds already
        if (!track.started && frame) {
            track.started = true;
            track.base = place;
        } else if (m_slack >= 0 && place != INT64_MIN) {
            const int64_t ahead = place - track.end();
            if (ahead > m_slack)
                track.pending.insert(track.pending.end(), size_t(ahead) * kChannels, 0.0f);
            else if (ahead < -m_slack)
                cut = -ahead;
        }
        const int inSamples = frame ? frame->nb_samples : 0;
        const int room = swr_get_out_samples(track.resampler.get(), inSamples);
        if (room <= 0)
            return {};
        const size_t at = track.pending.size();
        track.pending.resize(at + size_t(room) * kChannels);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(track.pending.data() + at)};
        const int got =
            swr_convert(track.resampler.get(), out, room,
                        frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inSamples);
        if (got < 0) {
            track.pending.resize(at);
            return std::unexpected(avError("Cannot convert a sound track", got));
        }
        const int64_t kept = std::max<int64_t>(got - cut, 0);
        if (cut > 0 && kept > 0)
            std::copy(track.pending.begin() + ptrdiff_t(at + size_t(cut) * kChannels),
                      track.pending.begin() + ptrdiff_t(at + size_t(got) * kChannels),
                      track.pending.begin() + ptrdiff_t(at));
        track.pending.resize(at + size_t(kept) * kChannels);
        return {};
    }

    int64_t m_origin = 0;
    bool m_limits = false;
    int64_t m_slack = -1;
    std::vector<Track> m_tracks;
    std::unique_ptr<AVFrame, FrameCloser> m_frame;
    std::vector<float> m_sum;
    Limiter m_limiter;
    int64_t m_mixed = 0;
};

} // namespace FfmpegSoundMix
