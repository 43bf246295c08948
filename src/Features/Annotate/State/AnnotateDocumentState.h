#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Features/Annotate/Models/AnnotationItem.h"
#include "Features/Annotate/Models/PersistedAnnotationItem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>
#include <optional>

// The annotations of the document, their embedded images, the selection and the clipboard.
// A component of `AnnotateState`: its data and plain getters; the setters, which signal, stay there.
class AnnotateDocumentState {
public:
    const QList<AnnotationItem>& annotations() const { return m_annotations; }
    const QSet<QUuid>& selectedAnnotationIds() const { return m_selectedAnnotationIds; }
    std::optional<QUuid> selectedAnnotationId() const { return m_selectedAnnotationId; }
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    bool isApplyingPropertyEdit() const { return m_isApplyingPropertyEdit; }
    bool pendingFullCanvasInvalidation() const { return m_pendingFullCanvasInvalidation; }
    void clearPendingFullCanvasInvalidation() { m_pendingFullCanvasInvalidation = false; }
    std::optional<QPointF> canvasMouseLocation() const { return m_canvasMouseLocation; }
    void setCanvasMouseLocation(std::optional<QPointF> p) { m_canvasMouseLocation = p; }
    bool isAnnotationSelected(const QUuid& id) const { return m_selectedAnnotationIds.contains(id); }
    const QHash<QUuid, SharedImage>& embeddedImageAssets() const { return m_embeddedImageAssets; }

protected:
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
