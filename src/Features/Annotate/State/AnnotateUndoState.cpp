// The undo history's stacks: each step swaps a checkpoint for the state it replaces.
#include "Features/Annotate/State/AnnotateUndoState.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

// Two lists of checkpoints, newest at the end, carry the history between them. A new edit appends
// to the undo list and empties the redo list; undo and redo each take the last entry of one list,
// append the present state to the other and restore the taken entry. Snapshots are taken and
// restored through the hooks, which are called without a check and so must be set. A gesture's
// checkpoint waits outside the lists until its first write.
AnnotateUndoState::AnnotateUndoState(Hooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)) {}

void AnnotateUndoState::setCanUndo(bool v) {
    m_canUndo = v;
    Q_EMIT canUndoChanged();
}

void AnnotateUndoState::setCanRedo(bool v) {
    m_canRedo = v;
    Q_EMIT canRedoChanged();
}

void AnnotateUndoState::pushEntry(UndoEntry entry) {
    m_undoStack.append(std::move(entry));
    // With 50 entries stored, the next append makes 51 and the oldest one is dropped from the
    // front.
    if (m_undoStack.size() > undoLimit)
        m_undoStack.remove(0, m_undoStack.size() - undoLimit);
    // Redo entries follow on from the state this edit has just replaced, so they no longer fit.
    m_redoStack.clear();
    setCanUndo(true);
    setCanRedo(false);
    m_hooks.markDocumentChanged();
}

// The count only goes to the log; the snapshot is stored as given.
void AnnotateUndoState::pushUndoSnapshot(AnnotationSnapshot snapshot, qsizetype annotationCount) {
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Undo checkpoint"),
             LogContext{{QStringLiteral("annotations"), QString::number(annotationCount)}});
    pushEntry(std::move(snapshot));
}

void AnnotateUndoState::pushRotationUndo(RotationSnapshot snapshot) {
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Undo checkpoint"),
             LogContext{{QStringLiteral("kind"), QStringLiteral("rotation")}});
    pushEntry(std::move(snapshot));
}

bool AnnotateUndoState::refusesHistoryStepDuringPress(const char* step) const {
    if (!m_isCanvasPressActive)
        return false;
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("History step refused during a canvas press"),
             LogContext{{QStringLiteral("step"), QString::fromLatin1(step)}});
    return true;
}

void AnnotateUndoState::undo() {
    if (refusesHistoryStepDuringPress("undo"))
        return;
    // The commit comes before the empty check, so a checkpoint it pushes is the one this step
    // takes back.
    m_hooks.commitOpenTextEdit();
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Undo"),
             LogContext{{QStringLiteral("stackDepth"), QString::number(m_undoStack.size())}});
    if (m_undoStack.isEmpty())
        return;
    const UndoEntry entry = m_undoStack.takeLast();
    // Must run before the restore, which would otherwise overwrite the state that redo has to
    // bring back. The entry is passed so that a rotation is swapped for a rotation snapshot.
    m_redoStack.append(m_hooks.snapshotLike(entry));
    m_hooks.restoreSnapshot(entry);
    setCanUndo(!m_undoStack.isEmpty());
    setCanRedo(true);
    // The document now differs from what was saved last, even when it returns to an older state.
    m_hooks.markDocumentChanged();
}

void AnnotateUndoState::redo() {
    if (refusesHistoryStepDuringPress("redo"))
        return;
    // If this commit pushes a checkpoint, the redo list is emptied and the step ends at the check
    // below.
    m_hooks.commitOpenTextEdit();
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Redo"),
             LogContext{{QStringLiteral("stackDepth"), QString::number(m_redoStack.size())}});
    if (m_redoStack.isEmpty())
        return;
    const UndoEntry entry = m_redoStack.takeLast();
    // Needs no trimming: undo moves entries across one for one and a push empties the redo list,
    // so both lists together stay within the limit.
    m_undoStack.append(m_hooks.snapshotLike(entry));
    m_hooks.restoreSnapshot(entry);
    setCanUndo(true);
    setCanRedo(!m_redoStack.isEmpty());
    m_hooks.markDocumentChanged();
}

void AnnotateUndoState::clearHistory() {
    m_undoStack.clear();
    m_redoStack.clear();
    setCanUndo(false);
    setCanRedo(false);
}

void AnnotateUndoState::beginGesture(AnnotationSnapshot before) {
    m_isGestureOpen = true;
    m_gestureUndoSnapshot = std::move(before);
}

// A gesture that wrote nothing drops its checkpoint here and leaves no step.
void AnnotateUndoState::endGesture() {
    m_isGestureOpen = false;
    m_gestureUndoSnapshot.reset();
}

bool AnnotateUndoState::recordGestureStep() {
    if (m_gestureUndoSnapshot) {
        auto snapshot = std::move(*m_gestureUndoSnapshot);
        // Moving the value out leaves the optional engaged; the reset is what keeps the next write
        // from pushing again.
        m_gestureUndoSnapshot.reset();
        // Read before the snapshot is moved into the call.
        const auto count = snapshot.annotations.size();
        pushUndoSnapshot(std::move(snapshot), count);
    }
    return m_isGestureOpen;
}
