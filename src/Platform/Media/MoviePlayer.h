#pragma once

#include "MediaError.h"
#include "Platform/Audio/AudioPlayback.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

// Plays a movie on a thread of its own. A movie with sound plays every sound track, mixed, through
// the stream that `openSound` gives and times its picture by what has been heard; without sound
// (or without a stream) its own clock times it. Seeks are exact: it decodes from the key frame
// before the asked time up to the frame shown at that time. Controls are called from one thread
// (the main one); the callbacks run on the player's thread and stop when the player is destroyed.
class MoviePlayer {
public:
    // A sound track's share of the mix; `track` counts the sound tracks in the file's order.
    struct TrackGain {
        int track = 0;
        float gain = 1;
        bool operator==(const TrackGain&) const = default;
    };
    struct Statistics {
        int64_t framesDecoded = 0; // pictures
        int64_t seeks = 0;         // seeks from a key frame carried out (requests that came meanwhile are
                                   // merged; those reached by decoding on are not counted)
        int64_t decodeErrors = 0;  // packets skipped because the decoder refused them
    };
    static constexpr double slowestRate = 0.25;
    static constexpr double fastestRate = 8;

    struct Callbacks {
        // Opaque Format_RGB32, upright, at the output size. `serial` is that of the seek the frame
        // follows (`seekSerial`): a frame of an older one may still arrive, and is to be dropped.
        std::function<void(const QImage& frame, double seconds, uint64_t serial)> onFrame;
        std::function<void()> onEnd; // played to the end; now paused
        // Asked once, when the movie has sound; empty: the movie plays silent.
        std::function<std::unique_ptr<AudioPlaybackStream>()> openSound;
    };

    virtual ~MoviePlayer() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(double seconds) = 0;
    virtual bool isPlaying() const = 0;
    virtual double currentTime() const = 0;
    virtual double duration() const = 0; // 0 while unknown

    // The serial of the latest `seek`; each seek takes the next one.
    virtual uint64_t seekSerial() const { return 0; }
    // Played at `rate` (clamped to slowestRate…fastestRate) with the sound's pitch kept; kept
    // while paused and across seeks.
    virtual void setRate(double) {}
    virtual double rate() const { return 1; }
    // Tracks not named play at gain 1. Mute and volume act on the mix.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the players that mix keep it.
    virtual void setTrackGains(std::vector<TrackGain>) {}
    virtual void setMuted(bool) {}
    virtual void setVolume(float) {}
    // Frames are scaled to fit `size` (never above the movie's size, aspect kept); empty: the
    // movie's size. A paused player hands its frame again at the new size.
    virtual void setOutputSize(QSize) {}
    // The picture's size as shown: pixel aspect applied and turned upright.
    virtual QSize naturalSize() const { return {}; }
    virtual int soundTrackCount() const { return 0; }
    virtual Statistics statistics() const { return {}; }

    // The first frame is delivered once the movie is open.
    static std::expected<std::unique_ptr<MoviePlayer>, MediaError> open(const QString& path,
                                                                        Callbacks callbacks);
};
