#pragma once

#include "RecordingOutputMode.h"

#include <QImage>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

class MoviePlayer;

// What the recording result panel shows: the phase of the output, the download's busy flag and
// the preview's playback, over one movie player. Main thread.
class RecordingResultModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { converting, ready, failed };

    // `player` absent: the movie cannot be played (the preview stays black, the duration 0).
    RecordingResultModel(QUrl videoURL, RecordingOutputMode outputMode, std::unique_ptr<MoviePlayer> player,
                         QObject* parent = nullptr);
    // The movie module's player for `videoURL`.
    RecordingResultModel(QUrl videoURL, RecordingOutputMode outputMode, QObject* parent = nullptr);
    ~RecordingResultModel() override;

    QUrl videoURL() const { return m_videoURL; }
    RecordingOutputMode outputMode() const { return m_outputMode; }
    Phase phase() const { return m_phase; }
    std::optional<QUrl> outputURL() const { return m_outputURL; }
    double conversionProgress() const { return m_conversionProgress; }
    bool isBusy() const { return m_isBusy; }
    bool isPlaying() const { return m_isPlaying; }
    double currentTime() const { return m_currentTime; }
    double duration() const { return m_duration; }
    // A failed GIF leaves the movie as the output: it can be downloaded and copied as well.
    bool canExport() const { return m_phase != Phase::converting && m_outputURL && !m_isBusy; }
    // The frame on show, opaque; null before the first one.
    QImage frame() const { return m_frame; }

    void markReady(const QUrl& outputURL);
    // The conversion failed and `keptMovie` stands as the recording.
    void markFailed(const QUrl& keptMovie);
    void setConversionProgress(double progress);
    void setBusy(bool busy);

    void togglePlayback();
    void seek(double fraction);
    void tearDown();

Q_SIGNALS:
    void changed();
    void frameChanged();

private:
    void attachPlayer();
    void observeTime();

    const QUrl m_videoURL;
    const RecordingOutputMode m_outputMode;
    std::unique_ptr<MoviePlayer> m_player;
    QTimer m_timeObserver;
    Phase m_phase;
    std::optional<QUrl> m_outputURL;
    double m_conversionProgress = 0;
    bool m_isBusy = false;
    bool m_isPlaying = false;
    double m_currentTime = 0;
    double m_duration = 0;
    QImage m_frame;
};
