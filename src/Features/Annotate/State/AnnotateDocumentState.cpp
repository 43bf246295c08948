// The annotations in document order, the selection over them and the document's changed mark.
#include "Features/Annotate/State/AnnotateDocumentState.h"

#include <utility>

void AnnotateDocumentState::writeAnnotations(QList<AnnotationItem> annotations) {
    m_annotations = std::move(annotations);
    // Property edits report their own dirty rectangles; every other write redraws everything.
    if (!m_isApplyingPropertyEdit)
        m_pendingFullCanvasInvalidation = true;
    Q_EMIT annotationsChanged();
}

void AnnotateDocumentState::setAnnotations(QList<AnnotationItem> annotations) {
    writeAnnotations(std::move(annotations));
}

qsizetype AnnotateDocumentState::indexOf(const QUuid& id) const {
    for (qsizetype i = 0; i < m_annotations.size(); ++i)
        if (m_annotations[i].id == id)
            return i;
    return -1;
}

std::optional<AnnotationItem> AnnotateDocumentState::annotation(const QUuid& id) const {
    const auto i = indexOf(id);
    if (i < 0)
        return std::nullopt;
    return m_annotations[i];
}

QList<AnnotationItem> AnnotateDocumentState::selectedAnnotationsInOrder() const {
    QList<AnnotationItem> result;
    for (const auto& item : m_annotations)
        if (m_selectedAnnotationIds.contains(item.id))
            result.append(item);
    return result;
}

void AnnotateDocumentState::setSelectedAnnotationId(std::optional<QUuid> id) {
    m_selectedAnnotationId = id;
    if (!m_isSynchronizingSelection)
        m_selectedAnnotationIds = id ? QSet<QUuid>{*id} : QSet<QUuid>{};
    Q_EMIT selectionChanged();
}

void AnnotateDocumentState::setSelectedAnnotationIds(const QSet<QUuid>& ids) {
    QSet<QUuid> present;
    for (const auto& item : m_annotations)
        if (ids.contains(item.id))
            present.insert(item.id);
    m_isSynchronizingSelection = true;
    m_selectedAnnotationIds = present;
    setSelectedAnnotationId(present.size() == 1 ? std::optional(*present.begin()) : std::nullopt);
    m_isSynchronizingSelection = false;
}

void AnnotateDocumentState::setHasUnsavedChanges(bool value) {
    m_hasUnsavedChanges = value;
    Q_EMIT hasUnsavedChangesChanged();
}

void AnnotateDocumentState::markAsSaved() {
    setHasUnsavedChanges(false);
}

QList<QRectF> AnnotateDocumentState::takePendingPropertyEditRects() {
    return std::exchange(m_pendingPropertyEditRects, {});
}

AnnotateDocumentState::PendingCanvasInvalidation AnnotateDocumentState::consumePendingCanvasInvalidation() {
    return {takePendingPropertyEditRects(), std::exchange(m_pendingFullCanvasInvalidation, false)};
}

qint64 AnnotateDocumentState::nextCounterValue() const {
    qint64 highest = 0;
    for (const auto& item : m_annotations)
        if (const auto* c = item.type.as<AnnotationType::Counter>())
            highest = std::max(highest, c->value);
    return highest + 1;
}

void AnnotateDocumentState::addAnnotation(const AnnotationItem& item) {
    auto list = m_annotations;
    list.append(item);
    writeAnnotations(std::move(list));
    setHasUnsavedChanges(true);
}
