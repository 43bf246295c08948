// The annotations in document order, the selection over them and the document's changed mark.
#include "Features/Annotate/State/AnnotateDocumentState.h"

#include <utility>

// Single road for replacing the list: setAnnotations, addAnnotation and updateAnnotation all end
// here. The selection and the unsaved mark are left alone, so a caller that removes annotations or
// makes an edit has to settle those itself.
void AnnotateDocumentState::writeAnnotations(QList<AnnotationItem> annotations) {
    m_annotations = std::move(annotations);
    // Property edits report their own dirty rectangles; every other write redraws everything.
    if (!m_isApplyingPropertyEdit)
        m_pendingFullCanvasInvalidation = true;
    // Emitted last, so that a directly connected slot already sees the new list and the redraw
    // flag.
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

// In a direct write the set is rebuilt to match: with {A, B} selected, writing A leaves {A} and
// writing nothing leaves the empty set. The identifier is not checked against the document here;
// only setSelectedAnnotationIds filters.
void AnnotateDocumentState::setSelectedAnnotationId(std::optional<QUuid> id) {
    m_selectedAnnotationId = id;
    if (!m_isSynchronizingSelection)
        m_selectedAnnotationIds = id ? QSet<QUuid>{*id} : QSet<QUuid>{};
    Q_EMIT selectionChanged();
}

// The single identifier is filled only when exactly one annotation remains. For ids {A, B, X} with
// X not in the document, the set becomes {A, B} and the single identifier is empty.
void AnnotateDocumentState::setSelectedAnnotationIds(const QSet<QUuid>& ids) {
    QSet<QUuid> present;
    for (const auto& item : m_annotations)
        if (ids.contains(item.id))
            present.insert(item.id);
    // Without this guard the nested call would rebuild the set from the single identifier, and a
    // selection of two would be emptied at once.
    m_isSynchronizingSelection = true;
    // Stored before the nested call, whose one selectionChanged then announces a set and a single
    // identifier that already agree.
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

// Braced initialisation runs from left to right and each part is reset as it is read, so a second
// call without new writes gives no rectangles and false.
AnnotateDocumentState::PendingCanvasInvalidation AnnotateDocumentState::consumePendingCanvasInvalidation() {
    return {takePendingPropertyEditRects(), std::exchange(m_pendingFullCanvasInvalidation, false)};
}

// Counters 1, 2 and 5 give 6: gaps are not filled. Without counters the result is 1, and deleting
// the highest counter makes its number available again.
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

// The index is not checked, so a -1 from indexOf must be caught before the call. The change runs
// on a copy, and m_annotations keeps its old content until the write. Between beginPropertyEdit
// and endPropertyEdit the write requests no redraw, so the caller also has to report a rectangle
// through notePropertyEditDirtyRect. The unsaved mark is not set here.
void AnnotateDocumentState::updateAnnotation(qsizetype index,
                                             const std::function<void(AnnotationItem&)>& change) {
    auto list = m_annotations;
    change(list[index]);
    writeAnnotations(std::move(list));
}

void AnnotateDocumentState::notePropertyEditDirtyRect(std::optional<QRectF> rect) {
    if (rect)
        m_pendingPropertyEditRects.append(*rect);
    else
        m_pendingFullCanvasInvalidation = true;
}

void AnnotateDocumentState::addEmbeddedImages(const QHash<QUuid, SharedImage>& images,
                                              const QHash<QUuid, QByteArray>& data) {
    for (auto it = images.begin(); it != images.end(); ++it) {
        m_embeddedImageAssets.insert(it.key(), *it);
        // The drawing was derived from the picture formerly under this key; left in place, it
        // would be shown instead of the new one.
        m_embeddedImageCGImageCache.remove(it.key());
    }
    for (auto it = data.begin(); it != data.end(); ++it) {
        m_embeddedImageSourceData.insert(it.key(), *it);
        m_embeddedImageSnapshotCacheData.insert(it.key(), *it);
    }
}

// No new bytes come with the picture, so both byte maps lose their entry rather than describe the
// former picture. cacheSessionBytes can fill the session's entry again later.
void AnnotateDocumentState::replaceEmbeddedImage(const QUuid& assetId, const SharedImage& image) {
    m_embeddedImageAssets.insert(assetId, image);
    m_embeddedImageSourceData.remove(assetId);
    m_embeddedImageSnapshotCacheData.remove(assetId);
    m_embeddedImageCGImageCache.remove(assetId);
}

void AnnotateDocumentState::cacheSessionBytes(const QUuid& assetId, const QByteArray& bytes) {
    m_embeddedImageSnapshotCacheData.insert(assetId, bytes);
}

void AnnotateDocumentState::cacheDrawnImage(const QUuid& assetId, const SharedImage& image) {
    m_embeddedImageCGImageCache.insert(assetId, image);
}

bool AnnotateDocumentState::pruneEmbeddedImages(const QSet<QUuid>& used) {
    const auto prune = [&](auto& map) {
        // The iterator moves on either by std::next or by the one erase returns, because the
        // erased iterator itself is no longer valid.
        for (auto it = map.begin(); it != map.end();)
            it = used.contains(it.key()) ? std::next(it) : map.erase(it);
    };
    // Pruning only removes entries, so comparing the counts is enough to tell whether a picture
    // went. Entries dropped from the other three maps do not affect the result.
    const auto before = m_embeddedImageAssets.size();
    prune(m_embeddedImageAssets);
    prune(m_embeddedImageSourceData);
    prune(m_embeddedImageSnapshotCacheData);
    prune(m_embeddedImageCGImageCache);
    return before != m_embeddedImageAssets.size();
}

EmbeddedImagesSnapshot AnnotateDocumentState::embeddedImagesSnapshot() const {
    return {m_embeddedImageAssets, m_embeddedImageSourceData, m_embeddedImageSnapshotCacheData};
}

void AnnotateDocumentState::restoreEmbeddedImagesSnapshot(const EmbeddedImagesSnapshot& snapshot) {
    m_embeddedImageAssets = snapshot.assets;
    m_embeddedImageSourceData = snapshot.sourceData;
    m_embeddedImageSnapshotCacheData = snapshot.snapshotCacheData;
    // A cached drawing may belong to a different picture that stood under the same identifier
    // before the restore.
    m_embeddedImageCGImageCache.clear();
}

void AnnotateDocumentState::setAnnotationClipboardPayload(AnnotationClipboardPayload payload) {
    m_annotationClipboardPayload = std::move(payload);
    m_annotationPasteCount = 0;
}
