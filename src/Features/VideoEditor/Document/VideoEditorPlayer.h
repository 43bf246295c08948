#pragma once

#include "Features/VideoEditor/Models/AudioTrackGains.h"
#include "Features/VideoEditor/Models/MediaTime.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <optional>

// The preview player of a video document, on the main thread: the document's view of the movie
// player, which an adapter implements over the platform player (its callbacks queued back here).
class VideoEditorPlayer : public QObject {
    Q_OBJECT

public:
    // How often the playhead is reported while playing.
    static inline const MediaTime observerInterval{20, 600};

    using QObject::QObject;
    ~VideoEditorPlayer() override = default;

    // Plays on at the rate (1 normal, 2 twice as fast); 0 pauses.
    virtual void setRate(double rate) = 0;
    virtual double rate() const = 0;
    void play() { setRate(1); }
    void pause() { setRate(0); }
    // To the exact frame time, no tolerance.
    virtual void seek(MediaTime time) = 0;
    virtual MediaTime currentTime() const = 0;
    virtual void setMuted(bool muted) = 0;
    virtual bool isMuted() const = 0;
    virtual void setVolume(float volume) = 0;
    // One constant gain per audio track; none plays every track at its own level.
    virtual void setAudioTrackGains(std::optional<AudioTrackGains> gains) = 0;
    // The preview surface's size in pixels: frames arrive scaled to fit it (never above the
    // movie's size); empty: the movie's size.
    virtual void setOutputSize(QSize) {}
    // The frame of the playhead, upright; null until one is decoded.
    virtual QImage frame() const { return {}; }

Q_SIGNALS:
    // Every observer interval while playing. A seek is not reported: the document publishes the
    // time it asked for itself.
    void timeChanged(MediaTime time);
    // Played to the end of the movie (the player stays there, paused or not as it was).
    void playedToEnd();
    // A new frame is shown.
    void frameChanged();
};
