#pragma once

#include "Features/VideoEditor/Models/MediaTime.h"

#include <QObject>
#include <QString>

class VideoEditorPlaybackState;
class VideoEditorPlayer;
class VideoEditorTimeline;

// Drives a document's preview player and keeps its playhead inside the kept range: play at the
// speed map's rate, exact seeks, scrubbing and stepping. It follows the player's reports: while
// scrubbing the drag alone moves the playhead; reaching the range's end (or the movie's) pauses
// and returns to its start; while playing the rate follows the speed segments.
class VideoEditorPlayback : public QObject {
public:
    VideoEditorPlayback(VideoEditorPlayer& player, VideoEditorPlaybackState& state,
                        const VideoEditorTimeline& timeline, QObject* parent = nullptr);

    void play();
    void pause();
    void togglePlayback();
    // The rate for a playhead time in source time: the speed map's at its offset in the kept range.
    float currentPreviewRate(MediaTime time) const;
    // Clamped to the kept range, published and sought exactly; scrubbing moves the same way.
    void seek(MediaTime time);
    void scrub(MediaTime time) { seek(time); }
    void stepTimeline(double seconds);
    void startScrubbing();
    void endScrubbing();

    // "00:59", "59:59", "1:00:00"; "00:00" for a time that is not a number of seconds.
    static QString formatTime(MediaTime time);

private:
    MediaTime clampTime(MediaTime time) const;
    void playerTimeChanged(MediaTime time);
    void returnToStart();

    VideoEditorPlayer& m_player;
    VideoEditorPlaybackState& m_state;
    const VideoEditorTimeline& m_timeline;
};
