#pragma once

#include "Features/VideoEditor/Document/VideoEditorPlayer.h"
#include "Platform/Media/MediaError.h"

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class AudioPlaybackStream;
class MoviePlayer;

// The document's preview player over the platform movie player. Controls run on the main thread;
// frames and the end come back queued from the player's thread, only the newest frame of the
// current seek kept. A file that cannot be opened leaves a player that does nothing.
class MovieVideoEditorPlayer : public VideoEditorPlayer {
    Q_OBJECT

public:
    using OpenSound = std::function<std::unique_ptr<AudioPlaybackStream>()>;

    // `openSound` defaults to the desktop's sound output; when it gives none the movie plays
    // silent on the steady clock (logged once).
    explicit MovieVideoEditorPlayer(const QString& path, OpenSound openSound = {}, QObject* parent = nullptr);
    ~MovieVideoEditorPlayer() override;

    const std::optional<MediaError>& openError() const { return m_openError; }
    MoviePlayer* moviePlayer() const { return m_player.get(); }

    void setRate(double rate) override;
    double rate() const override;
    void seek(MediaTime time) override;
    MediaTime currentTime() const override;
    void setMuted(bool muted) override;
    bool isMuted() const override { return m_muted; }
    void setVolume(float volume) override;
    void setAudioTrackGains(std::optional<AudioTrackGains> gains) override;
    void setOutputSize(QSize size) override;
    QImage frame() const override { return m_frame; }
    // The time of the frame shown.
    MediaTime frameTime() const { return m_frameTime; }

private:
    void frameArrived(const QImage& frame, double seconds, uint64_t serial);
    void deliverFrame();
    void ended();
    void report();

    std::unique_ptr<MoviePlayer> m_player;
    std::optional<MediaError> m_openError;
    double m_rate = 0;
    bool m_muted = false;
    QImage m_frame;
    MediaTime m_frameTime = MediaTime::zero();
    QTimer m_observer;
    // The time never runs back while one seek's frames play.
    MediaTime m_lastReported = MediaTime::zero();
    uint64_t m_reportedSerial = 0;

    // Handed over from the player's thread: one queued delivery carries the newest frame.
    struct Pending {
        QImage frame;
        double seconds = 0;
        uint64_t serial = 0;
        bool queued = false;
    };
    QMutex m_pendingLock;
    Pending m_pending;
};
