#pragma once

#include "Features/VideoEditor/Models/MediaTime.h"

#include <QObject>

// The playhead of one video document. Each setter stores and announces a value only when it
// differs: a time of equal value on another timescale is no change.
class VideoEditorPlaybackState : public QObject {
    Q_OBJECT
    Q_PROPERTY(MediaTime currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isScrubbing READ isScrubbing NOTIFY isScrubbingChanged)

public:
    explicit VideoEditorPlaybackState(QObject* parent = nullptr) : QObject(parent) {}

    MediaTime currentTime() const { return m_currentTime; }
    bool isPlaying() const { return m_isPlaying; }
    bool isScrubbing() const { return m_isScrubbing; }

    void setCurrentTime(MediaTime time);
    void setPlaying(bool playing);
    void setScrubbing(bool scrubbing);

Q_SIGNALS:
    void currentTimeChanged(MediaTime time);
    void isPlayingChanged(bool playing);
    void isScrubbingChanged(bool scrubbing);

private:
    MediaTime m_currentTime = MediaTime::zero();
    bool m_isPlaying = false;
    bool m_isScrubbing = false;
};
