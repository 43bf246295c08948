#pragma once

#include "Features/VideoEditor/Document/VideoEditorSnapshot.h"

#include <QJsonObject>
#include <QString>
#include <expected>
#include <optional>

class VideoEditorState;

// An unsaved edit of one movie, kept when the session ends before it was saved: what a save of
// the document would write, and the file (as it was) it applies to. A movie's export choices are
// not kept; a GIF's output size is, being all a GIF's edit is. Reached through the document's
// public editing, so that taking a movie's back is one undo step.
struct VideoEditorDraft {
    QString sourcePath;
    qint64 fileSize = 0;
    qint64 modifiedAtMilliseconds = 0;
    // The savable fields; the export choices stay at their defaults but a GIF's output size.
    VideoEditorSnapshot edit;
    bool isGIF = false;

    // None for a file that is gone.
    static std::optional<VideoEditorDraft> of(const VideoEditorState& state);
    // The file is still there, of the size and modification time the draft was made against.
    bool matchesFile() const;
    // Once the movie's facts are loaded (its length bounds the trims): the edit, as one undo step.
    // A GIF takes its output size back at once.
    void applyTo(VideoEditorState& state) const;

    QJsonObject toJson() const;
    static std::expected<VideoEditorDraft, QString> fromJson(const QJsonObject& json);
};
