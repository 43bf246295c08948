// The video draft reader, as the start reads a draft kept at the end of the last session: a draft
// it accepts writes back to one that reads back the same, and its segments given to a movie of
// 30 s land under the timeline's rules (VideoEditorDocumentEdits::inconsistency) as one undo
// step that takes them all back out.
#include "FuzzCheck.h"
#include "QuietLog.h"

#include "support/VideoDocumentParts.h"

#include "Features/VideoEditor/Document/VideoEditorDraft.h"

#include <QJsonDocument>

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietLog log;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;
    const auto draft = VideoEditorDraft::fromJson(document.object());
    if (!draft)
        return 0;
    const QJsonObject written = draft->toJson();
    const auto reread = VideoEditorDraft::fromJson(written);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(QJsonDocument(reread->toJson()).toJson() == QJsonDocument(written).toJson());

    VideoDocumentParts parts;
    VideoEditorUndoHistory& history = parts.history;
    VideoEditorTimeline& timeline = parts.timeline;
    VideoEditorDocumentEdits& edits = parts.edits;
    timeline.setDuration(MediaTime::fromSeconds(30));
    // As the draft is given back: the end first, then the start, then the end again.
    const MediaTime playhead = MediaTime::zero();
    timeline.setTrimEnd(draft->edit.trimEnd, true, playhead);
    timeline.setTrimStart(draft->edit.trimStart, true, playhead);
    timeline.setTrimEnd(draft->edit.trimEnd, true, playhead);
    const size_t stepsBefore = history.undoStack().size();
    timeline.addSegments(draft->edit.zoomSegments, draft->edit.speedSegments);
    const QString fault = edits.inconsistency();
    if (!fault.isEmpty())
        std::fprintf(stderr, "inconsistent: %s\n", qPrintable(fault));
    FUZZ_CHECK(fault.isEmpty());
    FUZZ_CHECK(timeline.zoomSegments().size() == draft->edit.zoomSegments.size());
    FUZZ_CHECK(timeline.speedSegments().size() <= draft->edit.speedSegments.size());
    if (timeline.zoomSegments().empty() && timeline.speedSegments().empty())
        return 0;
    FUZZ_CHECK(history.undoStack().size() ==
               std::min(stepsBefore + 1, VideoEditorUndoHistory::maxUndoStackSize));
    FUZZ_CHECK(edits.undo());
    FUZZ_CHECK(timeline.zoomSegments().empty());
    FUZZ_CHECK(timeline.speedSegments().empty());
    return 0;
}
