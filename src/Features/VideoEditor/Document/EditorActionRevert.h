#pragma once

#include "Features/VideoEditor/Document/EditorAction.h"

class VideoEditorTimeline;

// The fields of a document outside its timeline that edits change.
struct EditorActionFields {
    bool& isMuted;
    BackgroundStyle& backgroundStyle;
    double& backgroundPadding;
    double& backgroundShadow;
    double& backgroundCorner;
};

// Makes the document what it was before the action (undo; redo passes the reversed action), a
// group's actions newest first. Every kind of edit is named here, so a kind added to EditorAction
// does not compile until it says how it is undone.
void revertEditorAction(const EditorAction& action, VideoEditorTimeline& timeline,
                        const EditorActionFields& fields);
