#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Services/Annotation/AnnotationItem.h"
#include "Services/Annotation/PersistedAnnotationItem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>
#include <optional>

// The annotations of the document, their embedded images, the selection and the clipboard.
// A component of `AnnotateState`, which announces each write it reports.
class AnnotateDocumentState {
public:
    void setAnnotations(QList<AnnotationItem> annotations);
    // A direct write, as a view binding makes it; the set follows.
    void setSelectedAnnotationId(std::optional<QUuid> id);
    // Keeps only identifiers in the document.
    void setSelectedAnnotationIds(const QSet<QUuid>& ids);
    void setHasUnsavedChanges(bool value);
    // The document was written: later edits, undo and redo mark it changed again.
    void markAsSaved();
    std::optional<AnnotationItem> annotation(const QUuid& id) const;
    // The annotation's position in document order, or -1.
    qsizetype indexOf(const QUuid& id) const;
    // Appends a new annotation on top (the canvas records its checkpoint first).
    void addAnnotation(const AnnotationItem& item);
    qint64 nextCounterValue() const;

    // Redraw hints for the canvas, which takes and clears them.
    QList<QRectF> takePendingPropertyEditRects();
    struct PendingCanvasInvalidation {
        QList<QRectF> rects;
        bool needsFullRedraw = false;
    };
    // Both hints at once, cleared.
    PendingCanvasInvalidation consumePendingCanvasInvalidation();

    const QList<AnnotationItem>& annotations() const { return m_annotations; }
    const QSet<QUuid>& selectedAnnotationIds() const { return m_selectedAnnotationIds; }
    std::optional<QUuid> selectedAnnotationId() const { return m_selectedAnnotationId; }
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    bool isApplyingPropertyEdit() const { return m_isApplyingPropertyEdit; }
    bool pendingFullCanvasInvalidation() const { return m_pendingFullCanvasInvalidation; }
    void clearPendingFullCanvasInvalidation() { m_pendingFullCanvasInvalidation = false; }
    // Redraws everything at the next paint, also after a property edit's write.
    void requestFullCanvasInvalidation() { m_pendingFullCanvasInvalidation = true; }
    std::optional<QPointF> canvasMouseLocation() const { return m_canvasMouseLocation; }
    void setCanvasMouseLocation(std::optional<QPointF> p) { m_canvasMouseLocation = p; }
    bool isAnnotationSelected(const QUuid& id) const { return m_selectedAnnotationIds.contains(id); }
    const QHash<QUuid, SharedImage>& embeddedImageAssets() const { return m_embeddedImageAssets; }

protected:
    enum class DocumentChange { annotations, selection, hasUnsavedChanges };

    ~AnnotateDocumentState() = default;
    // Every write reports itself, also of an unchanged value.
    virtual void documentWritten(DocumentChange change) = 0;

    void writeAnnotations(QList<AnnotationItem> annotations);
    QList<AnnotationItem> selectedAnnotationsInOrder() const;

    struct AnnotationClipboardPayload {
        QList<PersistedAnnotationItem> items;
        QHash<QUuid, QByteArray> embeddedImageData;
        QList<AnnotationItem> annotationItems() const;
    };
    struct AnnotationCloneResult {
        QList<AnnotationItem> annotations;
        QHash<QUuid, SharedImage> images;
        QHash<QUuid, QByteArray> data;
        QSet<QUuid> autoSizingIDs;
    };
    std::optional<AnnotationClipboardPayload> m_annotationClipboardPayload;
    int m_annotationPasteCount = 0;
    std::optional<QPointF> m_canvasMouseLocation;
    QList<AnnotationItem> m_annotations;
    bool m_isApplyingPropertyEdit = false;
    QList<QRectF> m_pendingPropertyEditRects;
    bool m_pendingFullCanvasInvalidation = false;
    QHash<QUuid, SharedImage> m_embeddedImageAssets;
    QHash<QUuid, QByteArray> m_embeddedImageSourceData;
    QHash<QUuid, QByteArray> m_embeddedImageSnapshotCacheData;
    QHash<QUuid, SharedImage> m_embeddedImageCGImageCache;
    bool m_isSynchronizingSelection = false;
    std::optional<QUuid> m_selectedAnnotationId;
    QSet<QUuid> m_selectedAnnotationIds;
    bool m_hasUnsavedChanges = false;
};
