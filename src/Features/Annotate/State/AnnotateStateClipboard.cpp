// The editor-internal annotation clipboard: copy, paste with placement, and duplicate.
#include "Features/Annotate/State/AnnotateImageCoding.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Annotation/CanvasGeometry.h"

#include <QImage>

namespace {

// The first item replaces the null starting rectangle instead of being united with it. An empty
// list returns that null rectangle, which pasteOffset and clampedAnnotationOffset both test for.
QRectF unionOfSelectionBounds(const QList<AnnotationItem>& items) {
    QRectF u;
    bool first = true;
    for (const auto& item : items) {
        u = first ? item.selectionBounds() : CanvasGeometry::unionOf(u, item.selectionBounds());
        first = false;
    }
    return u;
}

} // namespace

// Stored items that do not convert back are dropped without notice, so the result can be shorter
// than the payload or even empty. pasteAnnotationsFromClipboard checks for the empty case.
QList<AnnotationItem> AnnotateDocumentState::AnnotationClipboardPayload::annotationItems() const {
    QList<AnnotationItem> result;
    for (const auto& item : items)
        if (auto live = item.annotationItem())
            result.append(*live);
    return result;
}

// Tries the cheapest place first: the source bytes, then the cached snapshot bytes, and only then
// a fresh encoding of the decoded picture. Gives nullopt when the asset is unknown, its image is
// null or the encoding comes back empty.
std::optional<QByteArray> AnnotateState::embeddedImageData(const QUuid& assetId) {
    if (auto it = m_document.embeddedImageSourceData().constFind(assetId);
        it != m_document.embeddedImageSourceData().cend())
        return *it;
    if (auto it = m_document.embeddedImageSnapshotCacheData().constFind(assetId);
        it != m_document.embeddedImageSnapshotCacheData().cend())
        return *it;
    const auto image = m_document.embeddedImageAssets().value(assetId);
    if (!image || image->isNull())
        return std::nullopt;
    // PNG keeps every pixel and its alpha, which is what the platform's TIFF form was for.
    QByteArray bytes = AnnotateImageCoding::pngData(*image);
    if (bytes.isEmpty())
        return std::nullopt;
    // Storing the encoded bytes in the document is what keeps this method, and
    // embeddedImageDataFor with it, from being const.
    m_document.cacheSessionBytes(assetId, bytes);
    return bytes;
}

// Keyed by asset, so two items showing the same picture share one entry. An asset without bytes is
// left out rather than failing the whole copy; cloneAnnotations copes with the gap.
QHash<QUuid, QByteArray> AnnotateState::embeddedImageDataFor(const QList<AnnotationItem>& items) {
    QHash<QUuid, QByteArray> data;
    for (const auto& item : items)
        if (const auto* e = item.type.as<AnnotationType::EmbeddedImage>())
            if (auto bytes = embeddedImageData(e->assetId))
                data.insert(e->assetId, *bytes);
    return data;
}

// Both refusals, during text editing and with nothing selected, come before the payload is set, so
// an earlier copy stays available.
bool AnnotateState::copySelectedAnnotations() {
    if (m_textEditing.editingTextAnnotationId())
        return false;
    const auto selected = m_document.selectedAnnotationsInOrder();
    if (selected.isEmpty())
        return false;
    AnnotateDocumentState::AnnotationClipboardPayload payload;
    for (const auto& item : selected)
        payload.items.append(PersistedAnnotationItem::from(item));
    // The bytes travel with the payload because paste decodes its pictures from here, not from the
    // document's assets, which may have changed since the copy.
    payload.embeddedImageData = embeddedImageDataFor(selected);
    m_document.setAnnotationClipboardPayload(std::move(payload));
    return true;
}

// n counts pastes from 1. Without a mouse position the group moves n steps from where it was
// copied. With one, its centre lands on the mouse at n = 1 and n - 1 steps further on later
// pastes. A group centred at (100, 50) with the mouse at (300, 200) moves by (200, 150) on the
// first paste.
QPointF AnnotateState::pasteOffset(const QList<AnnotationItem>& items, int n) const {
    if (!m_document.canvasMouseLocation())
        return annotationDuplicationOffset * n;
    const QPointF step = annotationDuplicationOffset * std::max(n - 1, 0);
    const QRectF u = unionOfSelectionBounds(items);
    // Without a usable rectangle there is no centre to bring to the mouse, so only the step is
    // left. Qt also counts a rectangle of zero width or height as empty.
    if (u.isNull() || u.isEmpty())
        return step;
    return step + (*m_document.canvasMouseLocation() - u.center());
}

// Limits a proposed move so that the group as a whole stays inside the visible area. Combine mode
// takes precedence over a crop, and a crop over the full image, whose rectangle is taken from the
// origin.
QPointF AnnotateState::clampedAnnotationOffset(const QList<AnnotationItem>& items,
                                               const QPointF& proposed) const {
    if (items.isEmpty())
        return {0, 0};
    QRectF container;
    if (m_combine.isCombineMode())
        container = effectiveContentBounds();
    else if (m_crop.cropRect())
        container = m_crop.cropRect()->normalized();
    else
        container = QRectF(QPointF(0, 0), sourceImageBounds().size());
    const QRectF u = unionOfSelectionBounds(items);
    if (container.isEmpty() || u.isNull() || u.isEmpty())
        return proposed;
    // When high is below low the group is larger than the container on that axis and no move can
    // fit it. The axis then stays still, which also avoids std::clamp with reversed limits, where
    // its behaviour is undefined.
    const auto axis = [](double value, double low, double high) {
        return high >= low ? std::clamp(value, low, high) : 0.0;
    };
    // With a container from 0 to 100 and a group from 70 to 90, the allowed move runs from -70 to
    // 10, so a proposed 24 becomes 10.
    return {axis(proposed.x(), container.left() - u.left(), container.right() - u.right()),
            axis(proposed.y(), container.top() - u.top(), container.bottom() - u.bottom())};
}

// Only builds the copies and their pictures; the document is untouched until
// appendClonedAnnotations receives the result.
AnnotateDocumentState::AnnotationCloneResult
AnnotateState::cloneAnnotations(const QList<AnnotationItem>& items, const QPointF& offset,
                                const QHash<QUuid, QByteArray>& data) const {
    AnnotateDocumentState::AnnotationCloneResult result;
    for (const auto& item : items) {
        AnnotationItem copy = item.duplicatedBy(offset.x(), offset.y());
        // Automatic sizing is tracked by item id outside the item, so the copy's new id has to be
        // collected separately.
        if (m_textEditing.isAutoSizingText(item.id))
            result.autoSizingIDs.insert(copy.id);
        if (auto* e = copy.type.as<AnnotationType::EmbeddedImage>()) {
            if (auto it = data.constFind(e->assetId); it != data.cend()) {
                QImage image;
                // If the bytes are absent or do not decode, the copy is still made and keeps
                // pointing at the original asset id.
                if (image.loadFromData(*it)) {
                    // A new asset id for each copy keeps it independent: moveCombineImage replaces
                    // pictures by asset id, and a shared id would change both items.
                    const QUuid asset = QUuid::createUuid();
                    result.images.insert(asset, std::make_shared<const QImage>(std::move(image)));
                    result.data.insert(asset, *it);
                    e->assetId = asset;
                }
            }
        }
        result.annotations.append(copy);
    }
    return result;
}

void AnnotateState::appendClonedAnnotations(const AnnotateDocumentState::AnnotationCloneResult& result) {
    // Comes before the first change, so the saved state does not contain the new pictures or
    // items.
    saveState();
    // Pictures go in ahead of the items that refer to them, so their asset ids can already be
    // looked up when the list is set.
    m_document.addEmbeddedImages(result.images, result.data);
    if (!result.images.isEmpty())
        Q_EMIT embeddedImageAssetsChanged();
    auto list = m_document.annotations();
    list.append(result.annotations);
    m_document.setAnnotations(std::move(list));
    m_textEditing.setAutoSizingTextAnnotationIds(m_textEditing.autoSizingTextAnnotationIds() |
                                                 result.autoSizingIDs);
    QSet<QUuid> ids;
    for (const auto& copy : result.annotations) {
        ids.insert(copy.id);
        // Picture copies need their free position on record before refreshCombineLayout runs
        // below.
        if (copy.type.kind() == AnnotationType::Kind::embeddedImage)
            m_combine.rememberFreeLayerBounds(copy.id, copy.bounds);
    }
    m_combine.refreshCombineLayout();
    updateImportWarningIfNeeded();
    m_toolStyle.setSelectedTool(AnnotationToolType::selection);
    m_document.setSelectedAnnotationIds(ids);
    m_textEditing.setEditingTextAnnotationId(std::nullopt);
    m_document.setHasUnsavedChanges(true);
}

bool AnnotateState::pasteAnnotationsFromClipboard() {
    if (m_textEditing.editingTextAnnotationId() || !m_document.annotationClipboardPayload())
        return false;
    const auto items = m_document.annotationClipboardPayload()->annotationItems();
    if (items.isEmpty())
        return false;
    // The raised count is stored only once cloning has produced something, so a failed paste does
    // not push the next one a step further.
    const int n = m_document.annotationPasteCount() + 1;
    const QPointF offset = clampedAnnotationOffset(items, pasteOffset(items, n));
    const auto result =
        cloneAnnotations(items, offset, m_document.annotationClipboardPayload()->embeddedImageData);
    if (result.annotations.isEmpty())
        return false;
    m_document.setAnnotationPasteCount(n);
    appendClonedAnnotations(result);
    return true;
}

// Works straight from the selection and leaves both the clipboard payload and the paste count
// alone. The move is one fixed step, shortened by the clamp near an edge.
bool AnnotateState::duplicateSelectedAnnotations() {
    if (m_textEditing.editingTextAnnotationId())
        return false;
    const auto selected = m_document.selectedAnnotationsInOrder();
    if (selected.isEmpty())
        return false;
    const auto data = embeddedImageDataFor(selected);
    const QPointF offset = clampedAnnotationOffset(selected, annotationDuplicationOffset);
    const auto result = cloneAnnotations(selected, offset, data);
    if (result.annotations.isEmpty())
        return false;
    appendClonedAnnotations(result);
    return true;
}
