#pragma once

#include <cstddef>
#include <span>

// One stream to the default output: interleaved float32 stereo at 48 kHz. Its clock is what has
// been heard, so a player can time its picture by it. Safe to call from any thread.
class AudioPlaybackStream {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;

    virtual ~AudioPlaybackStream() = default;
    // Queues whole frames (one sample per channel), as many as it takes now without waiting;
    // returns the frames taken.
    virtual size_t write(std::span<const float> samples) = 0;
    // The clock stands while paused.
    virtual void setPaused(bool paused) = 0;
    // Drops what is queued and not yet heard; the clock starts again at 0.
    virtual void reset() = 0;
    // Seconds heard of what was written since the start or the last reset.
    virtual double playedSeconds() = 0;
};
