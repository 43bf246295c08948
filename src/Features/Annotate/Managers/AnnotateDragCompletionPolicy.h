#pragma once

// How an editor comes back after a drag-out that keeps it.
enum class AnnotateDragRestorePresentation { bringToFront, keepBehind };

struct AnnotateDragCompletionAction {
    enum class Kind { closeEditor, restoreEditor };
    Kind kind = Kind::closeEditor;
    AnnotateDragRestorePresentation presentation = AnnotateDragRestorePresentation::bringToFront;

    static AnnotateDragCompletionAction closeEditor() { return {}; }
    static AnnotateDragCompletionAction restoreEditor(AnnotateDragRestorePresentation presentation) {
        return {Kind::restoreEditor, presentation};
    }
    bool operator==(const AnnotateDragCompletionAction&) const = default;
};

// What the end of a drag-out does with the editor: a success closes it unless the settings keep
// it; a cancelled drag always brings it back in front.
namespace AnnotateDragCompletionPolicy {
inline AnnotateDragCompletionAction action(bool success, bool closeAfterDrag, bool bringForwardAfterDrag) {
    if (!success)
        return AnnotateDragCompletionAction::restoreEditor(AnnotateDragRestorePresentation::bringToFront);
    if (closeAfterDrag)
        return AnnotateDragCompletionAction::closeEditor();
    return AnnotateDragCompletionAction::restoreEditor(bringForwardAfterDrag
                                                           ? AnnotateDragRestorePresentation::bringToFront
                                                           : AnnotateDragRestorePresentation::keepBehind);
}
} // namespace AnnotateDragCompletionPolicy
