#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Features/Annotate/State/AnnotateUndoSnapshots.h"
#include "Services/Annotation/AnnotationItem.h"
#include "Services/Annotation/PersistedAnnotationItem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>
#include <functional>
#include <optional>

// The annotations of the document, their embedded images, the selection and the clipboard.
// A component of `AnnotateState`; each write emits its signal, also of an unchanged value.
class AnnotateDocumentState : public QObject {
    Q_OBJECT

public:
    explicit AnnotateDocumentState(QObject* parent = nullptr) : QObject(parent) {}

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
    // The bytes each picture was read from, and those the session stores for it.
    const QHash<QUuid, QByteArray>& embeddedImageSourceData() const { return m_embeddedImageSourceData; }
    const QHash<QUuid, QByteArray>& embeddedImageSnapshotCacheData() const {
        return m_embeddedImageSnapshotCacheData;
    }
    // The pictures as the renderer draws them (premultiplied), made on first use.
    const QHash<QUuid, SharedImage>& embeddedImageDrawingCache() const { return m_embeddedImageCGImageCache; }

    // ---- Writes that the state's roads make in one step with the other components ----
    // One annotation changed in place, by its position.
    void updateAnnotation(qsizetype index, const std::function<void(AnnotationItem&)>& change);
    // The annotations in document order, selected ones only.
    QList<AnnotationItem> selectedAnnotationsInOrder() const;
    // A property edit reports the rectangle it dirtied (none: all of the canvas) instead of
    // redrawing everything at each write.
    void beginPropertyEdit() { m_isApplyingPropertyEdit = true; }
    void notePropertyEditDirtyRect(std::optional<QRectF> rect);
    void endPropertyEdit() { m_isApplyingPropertyEdit = false; }

    // New pictures with the bytes they were read from (kept as the session's bytes too).
    void addEmbeddedImages(const QHash<QUuid, SharedImage>& images, const QHash<QUuid, QByteArray>& data);
    // Another picture under the asset: its old bytes and drawing go.
    void replaceEmbeddedImage(const QUuid& assetId, const SharedImage& image);
    void cacheSessionBytes(const QUuid& assetId, const QByteArray& bytes);
    void cacheDrawnImage(const QUuid& assetId, const SharedImage& image);
    void clearDrawnImageCache() { m_embeddedImageCGImageCache.clear(); }
    // Forgets every asset outside `used`; true when a picture went.
    bool pruneEmbeddedImages(const QSet<QUuid>& used);
    // The pictures an undo step or a session brings back; the drawings are made again.
    EmbeddedImagesSnapshot embeddedImagesSnapshot() const;
    void restoreEmbeddedImagesSnapshot(const EmbeddedImagesSnapshot& snapshot);

    // ---- The annotation clipboard of the editor ----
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
    const std::optional<AnnotationClipboardPayload>& annotationClipboardPayload() const {
        return m_annotationClipboardPayload;
    }
    // A copy starts the paste count again.
    void setAnnotationClipboardPayload(AnnotationClipboardPayload payload);
    int annotationPasteCount() const { return m_annotationPasteCount; }
    void setAnnotationPasteCount(int count) { m_annotationPasteCount = count; }

Q_SIGNALS:
    void annotationsChanged();
    void selectionChanged();
    void hasUnsavedChangesChanged();

private:
    void writeAnnotations(QList<AnnotationItem> annotations);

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
