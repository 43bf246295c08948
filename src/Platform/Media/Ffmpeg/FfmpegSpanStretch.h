/*
 * Cuts incoming sound at the span borders the constructor works out and hands it to the sink as
 * one gapless run of output positions from 0. Samples enter through take() and feed(), which
 * passes them straight on at rate 1 or sends them through the tempo stage and drain(); both ways
 * end in out(), the one place that calls the sink. One part is open at a time and the index only
 * moves forward, so blocks must arrive in ascending order. finish() must follow the last block, or
 * the open part keeps back its tail and padding.
 */
#pragma once

// The export's sound re-timed span by span: each span of another rate goes through a fresh
// tempo stage (pitch kept) and comes out trimmed or padded to exactly its share of output
// samples, counted from the start so that no rounding adds up. Tempo filters are not
// sample-exact; without this the sound would drift against the frames over many spans.

#include "FfmpegSoundMix.h"
#include "FfmpegTempoFilter.h"

#include "Platform/Media/MovieExport.h"

#include <cmath>
#include <vector>

class FfmpegSpanStretch {
public:
    using Sink = FfmpegSoundMix::Mixer::Sink;
    static constexpr int kRate = FfmpegSoundMix::kRate;
    static constexpr int kChannels = FfmpegSoundMix::kChannels;

    // `inputSamples`: the length of the kept range at 48 kHz, `outputSeconds` the re-timed length.
    FfmpegSpanStretch(const std::vector<MovieExportSpan>& spans, int64_t inputSamples, double outputSeconds,
                      bool limits, Sink sink)
        : m_limits(limits), m_sink(std::move(sink)) {
        double scaled = 0;
        for (const MovieExportSpan& span : spans) {
            // Written as negated comparisons so that NaN is skipped along with zero and negative
            // values.
            if (!(span.length > 0) || !(span.rate > 0))
                continue;
            Part part;
            part.inBegin = std::llround(span.start * kRate);
            part.inEnd = std::llround((span.start + span.length) * kRate);
            // Both ends are rounded from the running total, so each part begins where the one
            // before ended. Four 1 s spans at rate 7 end at 6857, 13714, 20571 and 27429: the last
            // gets 6858 samples, the others 6857.
            part.outBegin = std::llround(scaled * kRate);
            scaled += span.length / span.rate;
            part.outEnd = std::llround(scaled * kRate);
            part.rate = span.rate;
            m_parts.push_back(part);
        }
        const int64_t outputSamples = std::llround(outputSeconds * kRate);
        if (m_parts.empty())
            m_parts.push_back(Part{0, inputSamples, 0, outputSamples, 1.0});
        // The ends meet the range and the output exactly, whatever the spans' own rounding.
        m_parts.front().inBegin = 0;
        // The maximum keeps a last span that begins beyond the range empty rather than of negative
        // length.
        m_parts.back().inEnd = std::max(m_parts.back().inBegin, inputSamples);
        m_parts.back().outEnd = std::max(m_parts.back().outBegin, outputSamples);
    }

    int64_t written() const { return m_written; }

    // Interleaved frames of the range from sample `first` on, in order.
    std::expected<void, MediaError> take(std::span<const float> frames, int64_t first) {
        const int64_t count = int64_t(frames.size() / kChannels);
        int64_t at = first;
        while (at < first + count && m_current < m_parts.size()) {
            Part& part = m_parts[m_current];
            // A part is closed only when a later sample arrives, so one that ends exactly with a
            // block stays open until the next take() or finish().
            if (at >= part.inEnd) {
                if (auto closed = close(part); !closed)
                    return closed;
                ++m_current;
                continue;
            }
            const int64_t from = std::max(at, part.inBegin);
            const int64_t to = std::min(first + count, part.inEnd);
            if (to > from)
                if (auto fed = feed(part, frames.subspan(size_t(from - first) * kChannels,
                                                         size_t(to - from) * kChannels));
                    !fed)
                    return fed;
            // Input between spans is skipped. With a block of 0 to 1024 and a part beginning at
            // 2000, `at` goes to 1024 and the loop ends.
            at = to > from ? to : std::max(at + 1, std::min(from, first + count));
        }
        return {};
    }

    // Closes every span left, with silence where the sound ended early.
    std::expected<void, MediaError> finish() {
        // A part that never got input is filled wholly with silence here.
        for (; m_current < m_parts.size(); ++m_current)
            if (auto closed = close(m_parts[m_current]); !closed)
                return closed;
        return {};
    }

private:
    // Ranges are half-open and in frames, not floats. `produced` counts output frames sent,
    // `pushed` input frames given to the tempo stage.
    struct Part {
        int64_t inBegin = 0, inEnd = 0;
        int64_t outBegin = 0, outEnd = 0;
        double rate = 1;
        int64_t produced = 0;
        bool started = false;
        int64_t pushed = 0;
        int64_t length() const { return outEnd - outBegin; }
    };

    bool stretches(const Part& part) const { return std::abs(part.rate - 1.0) > 1e-9; }

    std::expected<void, MediaError> feed(Part& part, std::span<const float> frames) {
        if (!stretches(part))
            return out(part, frames);
        // Built on the first samples; close() relies on `started` to know whether there is a stage
        // to flush.
        if (!part.started) {
            part.started = true;
            if (!m_tempo.build(part.rate))
                return std::unexpected(MediaError{QStringLiteral("Cannot change the sound's tempo")});
        }
        const int64_t count = int64_t(frames.size() / kChannels);
        auto frame = FfmpegTempoFilter::makeFrame(count, part.pushed);
        if (!frame)
            return std::unexpected(MediaError{QStringLiteral("Out of memory"), AVERROR(ENOMEM)});
        std::copy(frames.begin(), frames.end(), reinterpret_cast<float*>(frame->data[0]));
        part.pushed += count;
        if (!m_tempo.push(frame.get()))
            return std::unexpected(MediaError{QStringLiteral("Cannot change the sound's tempo")});
        return drain(part);
    }

    std::expected<void, MediaError> drain(Part& part) {
        if (!m_pulled)
            m_pulled.reset(av_frame_alloc());
        while (true) {
            const int rc = m_tempo.pull(m_pulled.get());
            // Either code ends the drain normally: the stage wants more input, or has given its
            // last after the null push.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return {};
            if (rc < 0)
                return std::unexpected(FfmpegSupport::avError("Cannot change the sound's tempo", rc));
            const auto* samples = reinterpret_cast<const float*>(m_pulled->data[0]);
            auto sent = out(part, std::span<const float>(samples, size_t(m_pulled->nb_samples) * kChannels));
            // Released before `sent` is looked at, so a failing sink leaves no samples held in the
            // reused frame.
            av_frame_unref(m_pulled.get());
            if (!sent)
                return sent;
        }
    }

    std::expected<void, MediaError> close(Part& part) {
        if (part.started) {
            if (!m_tempo.push(nullptr))
                return std::unexpected(MediaError{QStringLiteral("Cannot change the sound's tempo")});
            if (auto drained = drain(part); !drained)
                return drained;
            // The stage is shared by all parts, so it is emptied before the next one builds its
            // own.
            m_tempo.reset();
        }
        // Padded to the span's exact length.
        while (part.produced < part.length()) {
            m_silence.assign(size_t(std::min<int64_t>(1024, part.length() - part.produced)) * kChannels,
                             0.0f);
            if (auto sent = out(part, m_silence); !sent)
                return sent;
        }
        return {};
    }

    // What lies beyond the span's share is dropped.
    std::expected<void, MediaError> out(Part& part, std::span<const float> frames) {
        // With 6858 frames due and 6000 produced, a block of 1024 gives 858; later ones give
        // nothing and still succeed.
        const int64_t room = part.length() - part.produced;
        const int64_t count = std::min<int64_t>(room, int64_t(frames.size() / kChannels));
        if (count <= 0)
            return {};
        // Copied because the limiter works in place and the input is const.
        m_buffer.assign(frames.begin(), frames.begin() + ptrdiff_t(count) * kChannels);
        if (m_limits)
            m_limiter.process(m_buffer);
        const int64_t at = part.outBegin + part.produced;
        part.produced += count;
        m_written += count;
        return m_sink(m_buffer, at);
    }

    std::vector<Part> m_parts;
    size_t m_current = 0;
    bool m_limits = false;
    Sink m_sink;
    FfmpegTempoFilter m_tempo;
    std::unique_ptr<AVFrame, FfmpegSupport::FrameCloser> m_pulled;
    // One limiter for the whole output, so its gain carries over from span to span.
    FfmpegSoundMix::Limiter m_limiter;
    std::vector<float> m_buffer;
    // Kept apart from m_buffer, which out() assigns from the frames it is given.
    std::vector<float> m_silence;
    int64_t m_written = 0;
};
