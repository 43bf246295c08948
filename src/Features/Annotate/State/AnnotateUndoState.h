#pragma once

#include "Features/Annotate/State/AnnotateUndoSnapshots.h"

#include <QList>
#include <optional>

// The undo and redo stacks and the gestures whose step is still open.
// A component of `AnnotateState`: its data and plain getters; the setters, which signal, stay there.
class AnnotateUndoState {
public:
    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    qsizetype undoDepth() const { return m_undoStack.size(); }
    qsizetype redoDepth() const { return m_redoStack.size(); }
    bool isCanvasPressActive() const { return m_isCanvasPressActive; }
    void setCanvasPressActive(bool active) { m_isCanvasPressActive = active; }

protected:
    bool m_isQuickPropertiesGestureEditing = false;
    std::optional<AnnotationSnapshot> m_quickPropertiesGestureUndoSnapshot;
    QList<UndoEntry> m_undoStack;
    QList<UndoEntry> m_redoStack;
    bool m_canUndo = false;
    bool m_canRedo = false;
    bool m_isCanvasPressActive = false;
};
