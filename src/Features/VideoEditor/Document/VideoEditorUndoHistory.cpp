/*
 * Holds edits as values on two stacks and moves them from one to the other. New edits enter
 * through record, which collects them while a group is open and otherwise pushes them, dropping
 * the redo branch. Undo and redo share step, which hands the newest action to the caller's
 * callback and stores its reversal on the opposite stack.
 */
#include "Features/VideoEditor/Document/VideoEditorUndoHistory.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

void VideoEditorUndoHistory::record(EditorAction action) {
    if (m_applying)
        return;
    if (m_group) {
        m_group->actions.push_back(std::move(action));
        return;
    }
    push(std::move(action));
}

void VideoEditorUndoHistory::push(EditorAction action) {
    m_undo.push_back(std::move(action));
    if (m_undo.size() > maxUndoStackSize)
        m_undo.erase(m_undo.begin());
    m_redo.clear();
}

void VideoEditorUndoHistory::beginGroup() {
    if (m_groupDepth++ == 0)
        m_group.emplace();
}

void VideoEditorUndoHistory::endGroup() {
    // An end without a beginning is ignored. After two nested begins the first end lowers the
    // depth from 2 to 1 and returns; the second reaches 0 and closes the group.
    if (m_groupDepth == 0 || --m_groupDepth > 0)
        return;
    EditorAction::Group group = std::move(*m_group);
    m_group.reset();
    // A gesture that changed nothing leaves no step; one change is a step of its own kind.
    if (group.actions.size() == 1)
        push(std::move(group.actions.front()));
    else if (!group.actions.empty())
        push(std::move(group));
}

bool VideoEditorUndoHistory::undo(const Revert& revert) {
    return step(m_undo, m_redo, "Undo", revert);
}

bool VideoEditorUndoHistory::redo(const Revert& revert) {
    return step(m_redo, m_undo, "Redo", revert);
}

bool VideoEditorUndoHistory::step(std::vector<EditorAction>& from, std::vector<EditorAction>& to,
                                  const char* name, const Revert& revert) {
    if (from.empty())
        return false;
    EditorAction action = std::move(from.back());
    from.pop_back();
    logDebug(DiagnosticLogCategory::editor, QLatin1String(name),
             LogContext{{QStringLiteral("stackDepth"), QString::number(from.size())}});
    m_applying = true;
    revert(action);
    m_applying = false;
    // Appended directly: push would clear the redo stack, which is the one an undo is filling
    // here.
    to.push_back(action.reversed());
    return true;
}

void VideoEditorUndoHistory::clear() {
    m_undo.clear();
    m_redo.clear();
}
