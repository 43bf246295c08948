#pragma once

#include "Features/VideoEditor/Document/VideoEditorSnapshot.h"

#include <QJsonObject>
#include <QString>
#include <expected>
#include <optional>

class VideoEditorState;

// An unsaved edit of one movie, kept when the session ends before it was saved: what a save of
// the document would write, and the file (as it was) it applies to. The export choices are not
// kept. Reached through the document's public editing, so that taking it back is one undo step.
struct VideoEditorDraft {
    QString sourcePath;
    qint64 fileSize = 0;
    qint64 modifiedAtMilliseconds = 0;
    // The savable fields; the export choices stay at their defaults.
    VideoEditorSnapshot edit;

    // None for a GIF (only its export choices count as changes) or a file that is gone.
    static std::optional<VideoEditorDraft> of(const VideoEditorState& state);
    // The file is still there, of the size and modification time the draft was made against.
    bool matchesFile() const;
    // Once the movie's facts are loaded (its length bounds the trims): the edit, as one undo step.
    void applyTo(VideoEditorState& state) const;

    QJsonObject toJson() const;
    static std::expected<VideoEditorDraft, QString> fromJson(const QJsonObject& json);
};
