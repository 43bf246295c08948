#pragma once

#include "Features/VideoEditor/Document/EditorActionRevert.h"

#include <QString>

class VideoEditorTimeline;
class VideoEditorUndoHistory;

// The edits of a document outside its timeline (mute, background), each changing the fields and
// recording the step that reverses it, beside the undo and redo of every step of the history.
class VideoEditorDocumentEdits {
public:
    VideoEditorDocumentEdits(VideoEditorUndoHistory& history, VideoEditorTimeline& timeline,
                             EditorActionFields fields)
        : m_history(history), m_timeline(timeline), m_fields(fields) {}

    // False, with nothing recorded, when the document already has these values.
    bool setMuted(bool muted);
    bool applyBackground(const BackgroundStyle& style, double padding, double shadow, double corner,
                         bool record);
    // Makes the document what it was before the action (revertEditorAction).
    void revert(const EditorAction& action);
    bool undo();
    bool redo();

    // The first rule the document breaks, empty when it keeps them all: the timeline's, and
    // background values that are finite and not negative.
    QString inconsistency() const;

private:
    VideoEditorUndoHistory& m_history;
    VideoEditorTimeline& m_timeline;
    EditorActionFields m_fields;
};
