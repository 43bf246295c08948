#pragma once

#include "Features/Annotate/State/AnnotateUndoSnapshots.h"
#include "Services/Annotation/AnnotationProperties.h"

#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

class AnnotateDocumentState;

// The text being edited, the texts that size themselves and the open edit's undo step.
// A component of `AnnotateState`, which announces each write it reports and lends it the
// document the texts live in.
class AnnotateTextEditingState {
public:
    std::optional<QUuid> editingTextAnnotationId() const { return m_editingTextAnnotationId; }
    bool isAutoSizingText(const QUuid& id) const { return m_autoSizingTextAnnotationIDs.contains(id); }

    // A plain write; closing the edit drops its open undo step.
    void setEditingTextAnnotationId(std::optional<QUuid> id);
    void finishTextEditing() { setEditingTextAnnotationId(std::nullopt); }
    // Commits another open edit first. With `recordsUndo` the edit's first real change is one step.
    void beginTextEditing(const QUuid& id, bool recordsUndo);
    // The text and the box refitted to it; marks the document changed when either moved.
    void updateAnnotationText(const QUuid& id, const QString& text);
    // Keeps the trimmed text, or removes a text left empty, and ends the edit.
    void commitTextEditing();
    void useAutomaticTextWidth(const QUuid& id);
    QRectF resizedTextBounds(const QUuid& id, const QString& text, const AnnotationProperties& properties,
                             const QRectF& currentBounds) const;

protected:
    ~AnnotateTextEditingState() = default;
    // Every write of the edited text's identifier reports itself, also of an unchanged value.
    virtual void textEditingWritten() = 0;
    virtual AnnotateDocumentState& textDocument() = 0;
    virtual const AnnotateDocumentState& textDocument() const = 0;
    // The document as it stands, taken when an edit opens, and the step recorded from it.
    virtual AnnotationSnapshot snapshotBeforeTextEdit() const = 0;
    virtual void recordTextEditUndo(const AnnotationSnapshot& snapshot) = 0;
    // Where a text box may grow: the crop, else the image.
    virtual QRectF textLayoutArea() const = 0;

    // Records the open edit's step at its first change of the text.
    void recordTextEditingUndoIfNeeded(const QUuid& id, const QString& newText);

    std::optional<TextEditingUndoTransaction> m_textEditingUndoTransaction;
    QSet<QUuid> m_autoSizingTextAnnotationIDs;
    std::optional<QUuid> m_editingTextAnnotationId;
};
