#pragma once

#include "MediaError.h"
#include "Platform/Audio/AudioPlayback.h"

#include <QImage>
#include <QString>
#include <expected>
#include <functional>
#include <memory>

// Plays a movie on a thread of its own. A movie with sound plays it through the stream that
// `openSound` gives and times its picture by what has been heard; without sound (or without a
// stream) its own clock times it. Seeks are exact: it decodes from the key frame before the asked
// time up to the frame shown at that time. Controls are called from one thread (the main one); the
// callbacks run on the player's thread.
class MoviePlayer {
public:
    struct Callbacks {
        std::function<void(const QImage& frame, double seconds)> onFrame; // opaque Format_RGB32
        std::function<void()> onEnd;                                      // played to the end; now paused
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

    // The first frame is delivered once the movie is open.
    static std::expected<std::unique_ptr<MoviePlayer>, MediaError> open(const QString& path,
                                                                        Callbacks callbacks);
};
