#pragma once

#include "Features/VideoEditor/Document/EditorAction.h"

#include <functional>
#include <optional>
#include <vector>

// The undo and redo stacks of one video document. Undo and redo are one routine: the newest
// action of one stack is reversed on the document and its reversal goes onto the other stack.
class VideoEditorUndoHistory {
public:
    static constexpr size_t maxUndoStackSize = 50;

    // Makes the document what it was before the given action, a group included (revertEditorAction).
    using Revert = std::function<void(const EditorAction&)>;

    // Pushes an action, dropping the oldest beyond 50 and forgetting the redo branch. Ignored
    // while an undo or redo is applied; inside a group it joins the group.
    void record(EditorAction action);
    // Folds what is recorded until the matching end into one step (a drag of the timeline). Groups nest.
    void beginGroup();
    void endGroup();

    // False, with nothing logged, when there is nothing to undo (redo).
    bool undo(const Revert& revert);
    bool redo(const Revert& revert);
    void clear();

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    bool isUndoingOrRedoing() const { return m_applying; }
    const std::vector<EditorAction>& undoStack() const { return m_undo; }
    const std::vector<EditorAction>& redoStack() const { return m_redo; }

private:
    bool step(std::vector<EditorAction>& from, std::vector<EditorAction>& to, const char* name,
              const Revert& revert);
    void push(EditorAction action);

    std::vector<EditorAction> m_undo, m_redo;
    std::optional<EditorAction::Group> m_group;
    int m_groupDepth = 0;
    bool m_applying = false;
};
