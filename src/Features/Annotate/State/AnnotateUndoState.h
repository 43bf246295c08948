#pragma once

#include "Features/Annotate/State/AnnotateUndoSnapshots.h"

#include <QList>
#include <optional>

// The undo and redo stacks and the gestures whose step is still open.
// A component of `AnnotateState`, which takes and restores the snapshots the steps hold.
class AnnotateUndoState {
public:
    static constexpr qsizetype undoLimit = 50;

    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    qsizetype undoDepth() const { return m_undoStack.size(); }
    qsizetype redoDepth() const { return m_redoStack.size(); }
    bool isCanvasPressActive() const { return m_isCanvasPressActive; }
    void setCanvasPressActive(bool active) { m_isCanvasPressActive = active; }

    void pushRotationUndo(RotationSnapshot snapshot);
    // Both do nothing while a canvas press lasts: the gesture's checkpoint and its write at the
    // release belong together.
    void undo();
    void redo();

protected:
    enum class UndoChange { canUndo, canRedo };

    ~AnnotateUndoState() = default;
    // Every write of the two flags reports itself, also of an unchanged value.
    virtual void undoWritten(UndoChange change) = 0;
    virtual void markDocumentChanged() = 0;
    // Before a step: an open text edit is committed first.
    virtual void commitOpenTextEdit() = 0;
    // The state now, of the same kind as `entry`, and the state put back to `entry`.
    virtual UndoEntry snapshotLike(const UndoEntry& entry) const = 0;
    virtual void restoreSnapshot(const UndoEntry& entry) = 0;

    void pushUndoSnapshot(AnnotationSnapshot snapshot, qsizetype annotationCount);
    void setCanUndo(bool v);
    void setCanRedo(bool v);

    bool m_isQuickPropertiesGestureEditing = false;
    std::optional<AnnotationSnapshot> m_quickPropertiesGestureUndoSnapshot;
    QList<UndoEntry> m_undoStack;
    QList<UndoEntry> m_redoStack;
    bool m_canUndo = false;
    bool m_canRedo = false;
    bool m_isCanvasPressActive = false;

private:
    void pushEntry(UndoEntry entry);
    bool refusesHistoryStepDuringPress(const char* step) const;
};
