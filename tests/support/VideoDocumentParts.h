#pragma once

#include "Features/VideoEditor/Document/VideoEditorDocumentEdits.h"
#include "Features/VideoEditor/Document/VideoEditorTimeline.h"
#include "Features/VideoEditor/Document/VideoEditorUndoHistory.h"

// The video document as the editor wires it: the timeline and the fields outside it on one undo
// history, edited and reverted through the edits.
struct VideoDocumentParts {
    VideoEditorUndoHistory history;
    VideoEditorTimeline timeline{history};
    bool muted = false;
    BackgroundStyle style;
    double padding = 0, shadow = 0, corner = 0;
    VideoEditorDocumentEdits edits{history, timeline, {muted, style, padding, shadow, corner}};
};
