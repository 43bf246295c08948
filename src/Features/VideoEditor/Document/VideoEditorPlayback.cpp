/*
 * Turns playback commands and the player's time reports into matching changes of player and
 * playback state. Commands write to both, while a report updates the state and touches the player
 * only to change the rate or go back to the start. The timeline is only read, so a changed trim or
 * speed map takes effect at the next command or report.
 */
#include "Features/VideoEditor/Document/VideoEditorPlayback.h"

#include "Features/VideoEditor/Document/VideoEditorPlaybackState.h"
#include "Features/VideoEditor/Document/VideoEditorPlayer.h"
#include "Features/VideoEditor/Document/VideoEditorTimeline.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <cmath>

VideoEditorPlayback::VideoEditorPlayback(VideoEditorPlayer& player, VideoEditorPlaybackState& state,
                                         const VideoEditorTimeline& timeline, QObject* parent)
    : QObject(parent), m_player(player), m_state(state), m_timeline(timeline) {
    connect(&player, &VideoEditorPlayer::timeChanged, this, &VideoEditorPlayback::playerTimeChanged);
    connect(&player, &VideoEditorPlayer::playedToEnd, this, &VideoEditorPlayback::returnToStart);
}

void VideoEditorPlayback::play() {
    m_player.setRate(currentPreviewRate(m_state.currentTime()));
    m_state.setPlaying(true);
    logDebug(DiagnosticLogCategory::editor, QStringLiteral("Video preview playing"),
             LogContext{{QStringLiteral("at"), formatTime(m_state.currentTime())}});
}

// The player is paused even when the state already says so, but only a real change is logged,
// hence the flag read before it is overwritten.
void VideoEditorPlayback::pause() {
    const bool wasPlaying = m_state.isPlaying();
    m_player.pause();
    m_state.setPlaying(false);
    if (wasPlaying)
        logDebug(DiagnosticLogCategory::editor, QStringLiteral("Video preview paused"),
                 LogContext{{QStringLiteral("at"), formatTime(m_state.currentTime())}});
}

void VideoEditorPlayback::togglePlayback() {
    if (m_state.isPlaying())
        pause();
    else
        play();
}

float VideoEditorPlayback::currentPreviewRate(MediaTime time) const {
    if (!m_timeline.hasSpeedSegments())
        return 1;
    // With the trim start at 10 s, a playhead at 12.5 s looks up the rate at 2.5 s; a negative or
    // NaN offset uses the rate at 0.
    const double offset = time.seconds().value_or(0) - m_timeline.trimStart().seconds().value_or(0);
    return float(m_timeline.speedTimeMap().rate(std::isnan(offset) || offset < 0 ? 0 : offset));
}

MediaTime VideoEditorPlayback::clampTime(MediaTime time) const {
    // An unloaded document (end before start) or a time that is no number stays at the start.
    return time.clamped(m_timeline.trimStart(), m_timeline.trimEnd()).value_or(m_timeline.trimStart());
}

void VideoEditorPlayback::seek(MediaTime time) {
    const MediaTime c = clampTime(time);
    m_state.setCurrentTime(c);
    m_player.seek(c);
}

void VideoEditorPlayback::stepTimeline(double seconds) {
    seek(m_state.currentTime() + MediaTime::fromSeconds(seconds, MediaTime::editTimescale));
}

// The flag goes up before the pause, so later time reports cannot move the playhead under the
// drag. Ending the scrub does not resume playback.
void VideoEditorPlayback::startScrubbing() {
    m_state.setScrubbing(true);
    pause();
}

void VideoEditorPlayback::endScrubbing() {
    m_state.setScrubbing(false);
}

void VideoEditorPlayback::playerTimeChanged(MediaTime time) {
    if (m_state.isScrubbing())
        return;
    m_state.setCurrentTime(time);
    if (time < m_timeline.trimEnd()) {
        // A player at rate 0 is left alone, since setting a rate would start it again.
        if (m_state.isPlaying() && m_timeline.hasSpeedSegments() && m_player.rate() != 0) {
            const float rate = currentPreviewRate(time);
            if (std::fabs(rate - m_player.rate()) > 0.001)
                m_player.setRate(rate);
        }
        return;
    }
    returnToStart();
}

// Pausing first leaves the player at rest on the start frame instead of playing the range again.
void VideoEditorPlayback::returnToStart() {
    pause();
    seek(m_timeline.trimStart());
}

QString VideoEditorPlayback::formatTime(MediaTime time) {
    const auto seconds = time.seconds();
    // The negated comparison also catches NaN, and the bound keeps the cast below within range.
    if (!seconds || !(std::fabs(*seconds) < 1e15))
        return QStringLiteral("00:00");
    // Fractions are cut, not rounded: 59.9 gives "00:59" and 3725.9 gives "1:02:05".
    const qint64 s = qint64(*seconds);
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (s < 3600)
        return two((s % 3600) / 60) + QLatin1Char(':') + two(s % 60);
    return QString::number(s / 3600) + QLatin1Char(':') + two((s % 3600) / 60) + QLatin1Char(':') +
           two(s % 60);
}
