/*
 * Drives the platform movie player for the editor's preview and turns its callbacks into signals
 * on this object's thread. Frames pass through a single locked slot, where a newer one replaces an
 * undelivered one, and a queued call shows what the slot holds. A timer reports the time while
 * playing and is stopped by a pause or the end. The seek serial ties frames and reported times to
 * the latest seek. Without an opened movie the controls do nothing beyond remembering the mute
 * setting.
 */
#include "Features/VideoEditor/Player/MovieVideoEditorPlayer.h"

#include "Platform/Audio/AudioCapture.h"
#include "Platform/Media/MoviePlayer.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>

namespace {

// No sound output is not an error here: the reason is logged and null returned, which lets the
// movie play silently.
std::unique_ptr<AudioPlaybackStream> desktopSound() {
    auto stream = AudioCapture::shared().playbackStream();
    if (stream)
        return std::move(*stream);
    logInfo(DiagnosticLogCategory::editor, QStringLiteral("Preview plays without sound"),
            LogContext{{QStringLiteral("reason"), stream.error()}});
    return nullptr;
}

} // namespace

MovieVideoEditorPlayer::MovieVideoEditorPlayer(const QString& path, OpenSound openSound, QObject* parent)
    : VideoEditorPlayer(parent) {
    MoviePlayer::Callbacks callbacks;
    callbacks.onFrame = [this](const QImage& frame, double seconds, uint64_t serial) {
        frameArrived(frame, seconds, serial);
    };
    callbacks.onEnd = [this] {
        // Queued, so that the timer and the signals are touched on this object's thread and not on
        // the player's.
        QMetaObject::invokeMethod(
            this, [this] { ended(); }, Qt::QueuedConnection);
    };
    if (openSound)
        callbacks.openSound = [open = std::move(openSound)]() -> std::unique_ptr<AudioPlaybackStream> {
            // A caller's function gives no reason for a null stream, so the log entry is made
            // here; desktopSound writes its own.
            auto stream = open();
            if (!stream)
                logInfo(DiagnosticLogCategory::editor, QStringLiteral("Preview plays without sound"));
            return stream;
        };
    else
        callbacks.openSound = desktopSound;

    auto player = MoviePlayer::open(path, std::move(callbacks));
    if (player) {
        m_player = std::move(*player);
    } else {
        // Kept for openError; m_player stays null, which the other methods test before using it.
        m_openError = player.error();
        logErrorMessage(DiagnosticLogCategory::editor, QStringLiteral("Preview cannot open the movie"),
                        LogContext{{QStringLiteral("file"), QFileInfo(path).fileName()},
                                   {QStringLiteral("error"), player.error().message}});
    }
    m_observer.setInterval(int(std::lround(*observerInterval.seconds() * 1000)));
    connect(&m_observer, &QTimer::timeout, this, &MovieVideoEditorPlayer::report);
}

// The player's callbacks stop before the queued deliveries' target goes.
MovieVideoEditorPlayer::~MovieVideoEditorPlayer() {
    m_player.reset();
}

// Runs on the player's thread and touches only the locked slot. If three frames arrive before the
// main thread gets round to one, a single delivery shows the third.
void MovieVideoEditorPlayer::frameArrived(const QImage& frame, double seconds, uint64_t serial) {
    QMutexLocker lock(&m_pendingLock);
    m_pending.frame = frame;
    m_pending.seconds = seconds;
    m_pending.serial = serial;
    if (m_pending.queued)
        return; // the delivery on its way takes this newer frame
    m_pending.queued = true;
    QMetaObject::invokeMethod(
        this, [this] { deliverFrame(); }, Qt::QueuedConnection);
}

void MovieVideoEditorPlayer::deliverFrame() {
    Pending pending;
    {
        QMutexLocker lock(&m_pendingLock);
        // Emptying the slot also clears its queued flag, so the next frame posts a new delivery.
        // The lock is released before any signal is emitted.
        pending = std::exchange(m_pending, Pending{});
    }
    // A frame made under serial 3 is dropped once a seek has raised the player's serial to 4.
    if (!m_player || pending.serial < m_player->seekSerial())
        return; // of a position left since
    m_frame = std::move(pending.frame);
    m_frameTime = MediaTime::fromSeconds(pending.seconds, MediaTime::frameTimescale);
    Q_EMIT frameChanged();
}

void MovieVideoEditorPlayer::ended() {
    if (!m_player)
        return;
    // The rate is zeroed before the signals go out, so a listener asking for it already sees a
    // stopped player. The final time is reported ahead of playedToEnd.
    m_rate = 0;
    m_observer.stop();
    report();
    Q_EMIT playedToEnd();
}

void MovieVideoEditorPlayer::report() {
    if (!m_player)
        return;
    // The platform's time stands at a seek's target until it is done and then only goes on.
    const MediaTime now = currentTime();
    // Within one seek an earlier time is held back; after a new seek the serial differs, so a jump
    // backwards gets through.
    if (m_player->seekSerial() == m_reportedSerial && now < m_lastReported)
        return;
    m_reportedSerial = m_player->seekSerial();
    m_lastReported = now;
    Q_EMIT timeChanged(now);
}

void MovieVideoEditorPlayer::setRate(double rate) {
    if (!m_player || !std::isfinite(rate))
        return;
    // Zero and negative rates both pause; there is no reverse play.
    if (rate <= 0) {
        m_player->pause();
        m_rate = 0;
        m_observer.stop();
        return;
    }
    rate = std::clamp(rate, MoviePlayer::slowestRate, MoviePlayer::fastestRate);
    m_player->setRate(rate);
    m_player->play();
    m_rate = rate;
    // Starting a running timer would restart its interval, and frequent rate changes could then
    // hold back the reports.
    if (!m_observer.isActive())
        m_observer.start();
}

double MovieVideoEditorPlayer::rate() const {
    return m_rate;
}

void MovieVideoEditorPlayer::seek(MediaTime time) {
    if (!m_player)
        return;
    const auto seconds = time.seconds();
    // A time without a finite number of seconds leaves the position alone, whereas a negative one
    // goes to the start.
    if (!seconds || !std::isfinite(*seconds))
        return;
    m_player->seek(std::max(*seconds, 0.0));
}

MediaTime MovieVideoEditorPlayer::currentTime() const {
    if (!m_player)
        return MediaTime::zero();
    return MediaTime::fromSeconds(m_player->currentTime(), MediaTime::frameTimescale);
}

void MovieVideoEditorPlayer::setMuted(bool muted) {
    m_muted = muted;
    if (m_player)
        m_player->setMuted(muted);
}

void MovieVideoEditorPlayer::setVolume(float volume) {
    if (m_player)
        m_player->setVolume(volume);
}

void MovieVideoEditorPlayer::setAudioTrackGains(std::optional<AudioTrackGains> gains) {
    if (!m_player)
        return;
    // No gains and an empty set of gains both reach the player as an empty list.
    std::vector<MoviePlayer::TrackGain> tracks;
    if (gains)
        for (const AudioTrackGain& g : gains->gains)
            tracks.push_back({g.trackIndex, g.gain});
    m_player->setTrackGains(std::move(tracks));
}

void MovieVideoEditorPlayer::setOutputSize(QSize size) {
    if (m_player)
        m_player->setOutputSize(size);
}
