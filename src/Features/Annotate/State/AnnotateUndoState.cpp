// The undo history's stacks: each step swaps a checkpoint for the state it replaces.
#include "Features/Annotate/State/AnnotateUndoState.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

void AnnotateUndoState::setCanUndo(bool v) {
    m_canUndo = v;
    undoWritten(UndoChange::canUndo);
}

void AnnotateUndoState::setCanRedo(bool v) {
    m_canRedo = v;
    undoWritten(UndoChange::canRedo);
}

void AnnotateUndoState::pushEntry(UndoEntry entry) {
    m_undoStack.append(std::move(entry));
    if (m_undoStack.size() > undoLimit)
        m_undoStack.remove(0, m_undoStack.size() - undoLimit);
    m_redoStack.clear();
    setCanUndo(true);
    setCanRedo(false);
    markDocumentChanged();
}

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
    commitOpenTextEdit();
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Undo"),
             LogContext{{QStringLiteral("stackDepth"), QString::number(m_undoStack.size())}});
    if (m_undoStack.isEmpty())
        return;
    const UndoEntry entry = m_undoStack.takeLast();
    m_redoStack.append(snapshotLike(entry));
    restoreSnapshot(entry);
    setCanUndo(!m_undoStack.isEmpty());
    setCanRedo(true);
    // The document now differs from what was saved last, even when it returns to an older state.
    markDocumentChanged();
}

void AnnotateUndoState::redo() {
    if (refusesHistoryStepDuringPress("redo"))
        return;
    commitOpenTextEdit();
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Redo"),
             LogContext{{QStringLiteral("stackDepth"), QString::number(m_redoStack.size())}});
    if (m_redoStack.isEmpty())
        return;
    const UndoEntry entry = m_redoStack.takeLast();
    m_undoStack.append(snapshotLike(entry));
    restoreSnapshot(entry);
    setCanUndo(true);
    setCanRedo(!m_redoStack.isEmpty());
    markDocumentChanged();
}
