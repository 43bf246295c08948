/*
 * Puts back the values an edit replaced. Trim, zoom and speed edits go to the timeline, while mute
 * and background values are written through the given fields. Nothing is recorded here for redo.
 */
#include "Features/VideoEditor/Document/EditorActionRevert.h"

#include "Features/VideoEditor/Document/VideoEditorTimeline.h"
#include "Shared/Extensions/Overloaded.h"

void revertEditorAction(const EditorAction& action, VideoEditorTimeline& timeline,
                        const EditorActionFields& fields) {
    using A = EditorAction;
    // There is no catch-all handler, so a new kind of action does not compile until it gets a case
    // here.
    std::visit(Overloaded{
                   [&](const A::TrimStart& edit) { timeline.revert(edit); },
                   [&](const A::TrimEnd& edit) { timeline.revert(edit); },
                   [&](const A::AddZoom& edit) { timeline.revert(edit); },
                   [&](const A::RemoveZoom& edit) { timeline.revert(edit); },
                   [&](const A::UpdateZoom& edit) { timeline.revert(edit); },
                   [&](const A::AddSpeed& edit) { timeline.revert(edit); },
                   [&](const A::RemoveSpeed& edit) { timeline.revert(edit); },
                   [&](const A::UpdateSpeed& edit) { timeline.revert(edit); },
                   [&](const A::ToggleMute& edit) { fields.isMuted = edit.old; },
                   [&](const A::UpdateBackground& edit) {
                       fields.backgroundStyle = edit.oldStyle;
                       fields.backgroundPadding = edit.oldPadding;
                       fields.backgroundShadow = edit.oldShadow;
                       fields.backgroundCorner = edit.oldCorner;
                   },
                   [&](const A::Group& group) {
                       // The last edit goes first: after 1 to 2 and then 2 to 3, this restores 2
                       // and then 1. From the front it would end at 2.
                       for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
                           revertEditorAction(*it, timeline, fields);
                   },
               },
               action.value);
}
