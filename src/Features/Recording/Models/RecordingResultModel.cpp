/*
 * Runs the preview movie of a recording and tracks whether its output is converting, ready or
 * failed. A GIF starts in the converting phase and waits for markReady() or markFailed(), while
 * any other mode starts ready. Frames and the end of the movie arrive as queued calls and a timer
 * polls the position, so the fields change on this object's own thread. After tearDown() the
 * player is gone, and the playback calls return without effect.
 */
#include "RecordingResultModel.h"

#include "Platform/Audio/AudioCapture.h"
#include "Platform/Media/MoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

RecordingResultModel::RecordingResultModel(QUrl videoURL, RecordingOutputMode outputMode,
                                           std::unique_ptr<MoviePlayer> player, QObject* parent)
    : QObject(parent), m_videoURL(std::move(videoURL)), m_outputMode(outputMode), m_player(std::move(player)),
      m_phase(outputMode == RecordingOutputMode::gif ? Phase::converting : Phase::ready) {
    attachPlayer();
}

// Delegates with no player first, so attachPlayer() does nothing there and is called again once
// open() has succeeded. The path is read from m_videoURL because the parameter has been moved
// from.
RecordingResultModel::RecordingResultModel(QUrl videoURL, RecordingOutputMode outputMode, QObject* parent)
    : RecordingResultModel(std::move(videoURL), outputMode, nullptr, parent) {
    // Frames come from the player's thread; each one is handed over to the main thread (and
    // dropped with the model, whose destructor stops the player first).
    MoviePlayer::Callbacks callbacks;
    callbacks.onFrame = [this](const QImage& frame, double, uint64_t serial) {
        QMetaObject::invokeMethod(
            this,
            [this, frame, serial] {
                // A queued frame may be older than the last seek: one with serial 3 is dropped
                // once seekSerial() returns 4, so the old picture does not flash up.
                if (m_player && serial < m_player->seekSerial())
                    return; // of a position left since
                m_frame = frame;
                Q_EMIT frameChanged();
            },
            Qt::QueuedConnection);
    };
    callbacks.onEnd = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_isPlaying = false;
                observeTime();
                Q_EMIT changed();
            },
            Qt::QueuedConnection);
    };
    // The preview's sound goes to the default output; without one the movie plays silent.
    callbacks.openSound = []() -> std::unique_ptr<AudioPlaybackStream> {
        auto stream = AudioCapture::shared().playbackStream();
        return stream ? std::move(*stream) : nullptr;
    };
    if (auto player = MoviePlayer::open(m_videoURL.toLocalFile(), std::move(callbacks))) {
        m_player = std::move(*player);
        attachPlayer();
    }
}

// The position reaches the views every 0.1 s, and only when it moved by 0.05 s or more.
void RecordingResultModel::attachPlayer() {
    if (!m_player)
        return;
    const double duration = m_player->duration();
    // An infinite, negative or NaN length becomes 0, which makes seek() return early and turns off
    // the rewind in togglePlayback().
    m_duration = duration > 0 && std::isfinite(duration) ? duration : 0;
    m_timeObserver.setInterval(100);
    connect(&m_timeObserver, &QTimer::timeout, this, &RecordingResultModel::observeTime,
            Qt::UniqueConnection);
    m_timeObserver.start();
}

RecordingResultModel::~RecordingResultModel() {
    m_player.reset(); // its callbacks stop before the queued frames' target goes
}

void RecordingResultModel::observeTime() {
    if (!m_player)
        return;
    const double t = m_player->currentTime();
    if (std::isfinite(t) && std::abs(t - m_currentTime) >= 0.05) {
        m_currentTime = t;
        Q_EMIT changed();
    }
}

void RecordingResultModel::markReady(const QUrl& outputURL) {
    m_outputURL = outputURL;
    m_phase = Phase::ready;
    Q_EMIT changed();
}

void RecordingResultModel::markFailed(const QUrl& keptMovie) {
    m_outputURL = keptMovie;
    m_phase = Phase::failed;
    Q_EMIT changed();
}

void RecordingResultModel::setConversionProgress(double progress) {
    m_conversionProgress = progress;
    Q_EMIT changed();
}

void RecordingResultModel::setBusy(bool busy) {
    m_isBusy = busy;
    Q_EMIT changed();
}

void RecordingResultModel::togglePlayback() {
    if (!m_player)
        return;
    if (m_isPlaying) {
        m_player->pause();
        m_isPlaying = false;
    } else {
        // Play at the end starts over: in a 10 s movie, a position of 9.97 s rewinds to 0. The
        // margin equals the smallest move that observeTime() takes over, so m_currentTime may stop
        // slightly short of the end.
        if (m_duration > 0 && m_currentTime >= m_duration - 0.05) {
            m_player->seek(0);
            m_currentTime = 0;
        }
        m_player->play();
        m_isPlaying = true;
    }
    Q_EMIT changed();
}

void RecordingResultModel::seek(double fraction) {
    if (!(m_duration > 0) || !m_player)
        return;
    // 0.25 of an 8 s movie is 2 s, and 1.3 is clamped to the end. Setting m_currentTime here
    // spares the views the wait for the next timer tick.
    const double t = std::clamp(fraction, 0.0, 1.0) * m_duration;
    m_currentTime = t;
    m_player->seek(t);
    Q_EMIT changed();
}

void RecordingResultModel::tearDown() {
    if (m_player)
        m_player->pause();
    m_isPlaying = false;
    m_timeObserver.stop();
    m_player.reset();
    Q_EMIT changed();
}
