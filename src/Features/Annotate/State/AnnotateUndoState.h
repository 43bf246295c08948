#pragma once

#include "Features/Annotate/State/AnnotateUndoSnapshots.h"

#include <QList>
#include <QObject>
#include <functional>
#include <optional>

// The undo and redo stacks and the gestures whose step is still open.
// A component of `AnnotateState`, which takes and restores the snapshots the steps hold; each
// write of the two flags emits its signal, also of an unchanged value.
class AnnotateUndoState : public QObject {
    Q_OBJECT

public:
    // What a step needs of the rest of the state.
    struct Hooks {
        std::function<void()> markDocumentChanged;
        // Before a step: an open text edit is committed first.
        std::function<void()> commitOpenTextEdit;
        // The state now, of the same kind as the entry, and the state put back to an entry.
        std::function<UndoEntry(const UndoEntry&)> snapshotLike;
        std::function<void(const UndoEntry&)> restoreSnapshot;
    };

    static constexpr qsizetype undoLimit = 50;

    explicit AnnotateUndoState(Hooks hooks, QObject* parent = nullptr);

    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    qsizetype undoDepth() const { return m_undoStack.size(); }
    qsizetype redoDepth() const { return m_redoStack.size(); }
    bool isCanvasPressActive() const { return m_isCanvasPressActive; }
    void setCanvasPressActive(bool active) { m_isCanvasPressActive = active; }

    // Each records a checkpoint, drops the redo steps and marks the document changed.
    void pushUndoSnapshot(AnnotationSnapshot snapshot, qsizetype annotationCount);
    void pushRotationUndo(RotationSnapshot snapshot);
    // Both do nothing while a canvas press lasts: the gesture's checkpoint and its write at the
    // release belong together.
    void undo();
    void redo();
    // A new base image starts without history.
    void clearHistory();

    // A gesture of several writes (a slider drag) is one step: the checkpoint taken at its start is
    // recorded at its first write, and its later writes record nothing.
    bool isGestureOpen() const { return m_isGestureOpen; }
    void beginGesture(AnnotationSnapshot before);
    void endGesture();
    // Records the open gesture's checkpoint at its first write; false without an open gesture.
    bool recordGestureStep();

Q_SIGNALS:
    void canUndoChanged();
    void canRedoChanged();

private:
    void setCanUndo(bool v);
    void setCanRedo(bool v);
    void pushEntry(UndoEntry entry);
    bool refusesHistoryStepDuringPress(const char* step) const;

    Hooks m_hooks;
    bool m_isGestureOpen = false;
    std::optional<AnnotationSnapshot> m_gestureUndoSnapshot;
    QList<UndoEntry> m_undoStack;
    QList<UndoEntry> m_redoStack;
    bool m_canUndo = false;
    bool m_canRedo = false;
    bool m_isCanvasPressActive = false;
};
