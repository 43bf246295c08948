// Combine mode's roads through the whole document: entering it, importing a picture as a layer
// and reordering the pictures, which changes the base image.
#include "Features/Annotate/State/AnnotateImageLoading.h"
#include "Features/Annotate/State/AnnotateState.h"

void AnnotateState::activateCombineMode(CombineImagesMode preferredMode) {
    if (!settleFullImage())
        return;
    if (!m_sourceImage)
        return;
    if (!m_isCombineMode) {
        m_isCombineMode = true;
        Q_EMIT combineChanged();
        setShowSidebar(true);
        setSelectedTool(AnnotationToolType::selection);
        captureCurrentFreeCombineBounds();
    }
    setCombineMode(preferredMode);
}

void AnnotateState::moveCombineImage(qsizetype index, qsizetype offset) {
    if (!settleFullImage())
        return;
    if (!m_isCombineMode || offset == 0 || !m_sourceImage)
        return;
    QList<QUuid> assetIds;
    QList<SharedImage> pictures{m_sourceImage};
    for (const auto& item : m_annotations)
        if (const auto* e = item.type.as<AnnotationType::EmbeddedImage>()) {
            assetIds.append(e->assetId);
            if (const auto image = m_embeddedImageAssets.value(e->assetId))
                pictures.append(image);
        }
    if (pictures.size() != assetIds.size() + 1)
        return;
    const qsizetype target = index + offset;
    if (index < 0 || index >= pictures.size() || target < 0 || target >= pictures.size())
        return;
    // A rotation entry, because the base image changes.
    pushRotationUndo(currentRotationSnapshot());
    pictures.move(index, target);
    m_sourceImage = pictures.first();
    invalidateImageAnalysisProfiles();
    for (qsizetype i = 0; i < assetIds.size(); ++i) {
        m_embeddedImageAssets.insert(assetIds[i], pictures[i + 1]);
        m_embeddedImageSourceData.remove(assetIds[i]);
        m_embeddedImageSnapshotCacheData.remove(assetIds[i]);
        m_embeddedImageCGImageCache.remove(assetIds[i]);
    }
    Q_EMIT sourceImageChanged();
    Q_EMIT embeddedImageAssetsChanged();
    setHasUnsavedChanges(true);
    refreshCombineLayout();
}

bool AnnotateState::importImage(const QUrl& url) {
    const auto image = AnnotateImageLoading::loadImageWithCorrectScale(url);
    if (!image)
        return false;
    if (m_sourceImage)
        addImportedImage(image, AnnotateImageLoading::readImageData(url));
    else
        loadImage(image, url);
    return true;
}

std::optional<QUuid> AnnotateState::addImportedImage(SharedImage image,
                                                     std::optional<QByteArray> sourceData) {
    if (!image || image->isNull())
        return std::nullopt;
    if (!m_sourceImage) {
        loadImage(std::move(image), std::nullopt);
        return std::nullopt;
    }
    const QSizeF size = image->deviceIndependentSize();
    if (!(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    activateCombineMode(m_combineMode);
    const QRectF placement = importedImagePlacementBounds(size);
    const QUuid assetId = QUuid::createUuid();
    saveState();
    m_embeddedImageAssets.emplace(assetId, std::move(image));
    if (sourceData) {
        m_embeddedImageSourceData.insert(assetId, *sourceData);
        m_embeddedImageSnapshotCacheData.insert(assetId, *sourceData);
    }
    m_embeddedImageCGImageCache.remove(assetId);
    Q_EMIT embeddedImageAssetsChanged();
    AnnotationProperties properties;
    properties.strokeColor = QColor(Qt::transparent);
    properties.fillColor = QColor(Qt::transparent);
    const AnnotationItem item{QUuid::createUuid(), AnnotationType::EmbeddedImage{assetId}, placement,
                              properties};
    auto list = m_annotations;
    list.append(item);
    writeAnnotations(std::move(list));
    m_freeCombineBoundsByAnnotationID.insert(item.id, placement);
    refreshCombineLayout();
    setSelectedAnnotationId(item.id);
    setEditingTextAnnotationId(std::nullopt);
    setSelectedTool(AnnotationToolType::selection);
    setHasUnsavedChanges(true);
    updateImportWarningIfNeeded();
    return item.id;
}

qint64 AnnotateState::totalEmbeddedImagePixelCount(const QSet<QUuid>& assetIds) const {
    qint64 total = 0;
    for (const auto& id : assetIds)
        if (const auto image = m_embeddedImageAssets.value(id); image && !image->isNull())
            total += qint64(image->width()) * image->height();
    return total;
}

SharedImage AnnotateState::embeddedCGImage(const QUuid& assetId) {
    if (auto cached = m_embeddedImageCGImageCache.value(assetId))
        return cached;
    auto image = m_embeddedImageAssets.value(assetId);
    if (!image || image->isNull())
        return nullptr;
    m_embeddedImageCGImageCache.insert(assetId, image);
    return image;
}

void AnnotateState::translateAnnotations(double dx, double dy) {
    if (dx == 0 && dy == 0)
        return;
    for (qsizetype i = 0; i < m_annotations.size(); ++i)
        translateAnnotation(i, dx, dy);
}

void AnnotateState::updateImportWarningIfNeeded() {
    const auto used = usedEmbeddedImageAssetIDs();
    updateImportWarning(used.size(), totalEmbeddedImagePixelCount(used));
}
