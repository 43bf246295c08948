#pragma once

#include "Features/Annotate/State/AnnotateUndoSnapshots.h"
#include "Services/Annotation/AnnotationProperties.h"

#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class AnnotateDocumentState;

// The text being edited, the texts that size themselves and the open edit's undo step.
// A component of `AnnotateState`, which lends it the document the texts live in; each write of
// the edited text's identifier emits its signal, also of an unchanged value.
class AnnotateTextEditingState : public QObject {
    Q_OBJECT

public:
    // What an edit needs of the rest of the state.
    struct Hooks {
        // The document as it stands, taken when an edit opens, and the step recorded from it.
        std::function<AnnotationSnapshot()> snapshotBeforeTextEdit;
        std::function<void(const AnnotationSnapshot&)> recordTextEditUndo;
        // Where a text box may grow: the crop, else the image.
        std::function<QRectF()> textLayoutArea;
    };

    AnnotateTextEditingState(AnnotateDocumentState& document, Hooks hooks, QObject* parent = nullptr);

    std::optional<QUuid> editingTextAnnotationId() const { return m_editingTextAnnotationId; }
    bool isAutoSizingText(const QUuid& id) const { return m_autoSizingTextAnnotationIDs.contains(id); }
    const QSet<QUuid>& autoSizingTextAnnotationIds() const { return m_autoSizingTextAnnotationIDs; }
    // As a snapshot or a new base image puts them back.
    void setAutoSizingTextAnnotationIds(QSet<QUuid> ids) { m_autoSizingTextAnnotationIDs = std::move(ids); }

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
    // A box widened or narrowed by hand, or removed, stops following its text.
    void useFixedTextWidth(const QUuid& id) { m_autoSizingTextAnnotationIDs.remove(id); }
    QRectF resizedTextBounds(const QUuid& id, const QString& text, const AnnotationProperties& properties,
                             const QRectF& currentBounds) const;

Q_SIGNALS:
    void editingTextAnnotationIdChanged();

private:
    // Records the open edit's step at its first change of the text.
    void recordTextEditingUndoIfNeeded(const QUuid& id, const QString& newText);

    AnnotateDocumentState& m_document;
    Hooks m_hooks;
    std::optional<TextEditingUndoTransaction> m_textEditingUndoTransaction;
    QSet<QUuid> m_autoSizingTextAnnotationIDs;
    std::optional<QUuid> m_editingTextAnnotationId;
};
