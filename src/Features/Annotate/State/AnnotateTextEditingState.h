#pragma once

#include "Features/Annotate/State/AnnotateUndoSnapshots.h"

#include <QSet>
#include <QUuid>
#include <optional>

// The text being edited, the texts that size themselves and the open edit's undo step.
// A component of `AnnotateState`: its data and plain getters; the setters, which signal, stay there.
class AnnotateTextEditingState {
public:
    std::optional<QUuid> editingTextAnnotationId() const { return m_editingTextAnnotationId; }
    bool isAutoSizingText(const QUuid& id) const { return m_autoSizingTextAnnotationIDs.contains(id); }

protected:
    std::optional<TextEditingUndoTransaction> m_textEditingUndoTransaction;
    QSet<QUuid> m_autoSizingTextAnnotationIDs;
    std::optional<QUuid> m_editingTextAnnotationId;
};
