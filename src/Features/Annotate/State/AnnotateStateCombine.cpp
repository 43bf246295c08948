// Combine mode: further images as embedded-image layers, laid out as a strip or placed freely.
#include "Features/Annotate/Services/CombineImagesLayout.h"
#include "Features/Annotate/State/AnnotateImageLoading.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/Combine.h"

#include <cmath>

namespace {

constexpr qsizetype importWarningLayerLimit = 8;
constexpr qint64 importWarningPixelLimit = 40'000'000;

bool isEmbeddedImage(const AnnotationItem& item) {
    return item.type.kind() == AnnotationType::Kind::embeddedImage;
}

} // namespace

void AnnotateState::setFrozenCombineContentBounds(std::optional<QRectF> bounds) {
    m_frozenCombineContentBounds = bounds;
    Q_EMIT combineChanged();
}

qsizetype AnnotateState::combineImageCount() const {
    return std::count_if(m_annotations.begin(), m_annotations.end(), isEmbeddedImage) + 1;
}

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

void AnnotateState::setCombineMode(CombineImagesMode mode) {
    if (!m_isCombineMode)
        return;
    if (mode == m_combineMode) {
        refreshCombineLayout();
        return;
    }
    if (m_combineMode == CombineImagesMode::freeCanvas)
        captureCurrentFreeCombineBounds();
    m_combineMode = mode;
    Q_EMIT combineChanged();
    if (mode == CombineImagesMode::autoStitch)
        applyAutomaticCombineLayout();
    else
        restoreFreeCombineBounds();
}

void AnnotateState::setCombineDirection(CombineImagesDirection direction) {
    m_combineDirection = direction;
    Q_EMIT combineChanged();
    if (m_isCombineMode && m_combineMode == CombineImagesMode::autoStitch)
        applyAutomaticCombineLayout();
}

void AnnotateState::setCombineGap(double gap) {
    m_combineGap = gap > 0 ? gap : 0; // NaN fails the comparison too
    Q_EMIT combineChanged();
    if (!m_isCombineMode)
        return;
    if (m_combineMode == CombineImagesMode::autoStitch)
        applyAutomaticCombineLayout();
    else
        updateCombineContentBounds();
}

void AnnotateState::refreshCombineLayout() {
    if (!m_isCombineMode) {
        // Outside combine mode the content is the image.
        m_combineContentBounds = sourceImageBounds();
        return;
    }
    if (m_combineMode == CombineImagesMode::freeCanvas)
        updateCombineContentBounds();
    else
        applyAutomaticCombineLayout();
}

void AnnotateState::captureCurrentFreeCombineBounds() {
    for (const auto& item : m_annotations)
        if (isEmbeddedImage(item))
            m_freeCombineBoundsByAnnotationID.insert(item.id, item.bounds);
}

void AnnotateState::restoreFreeCombineBounds() {
    for (qsizetype i = 0; i < m_annotations.size(); ++i) {
        const auto& item = m_annotations[i];
        if (!isEmbeddedImage(item))
            continue;
        if (const auto it = m_freeCombineBoundsByAnnotationID.constFind(item.id);
            it != m_freeCombineBoundsByAnnotationID.cend()) {
            auto list = m_annotations;
            list[i].bounds = *it;
            writeAnnotations(std::move(list));
        } else {
            m_freeCombineBoundsByAnnotationID.insert(item.id, item.bounds);
        }
    }
    updateCombineContentBounds();
}

QList<CombineImagesLayoutItem> AnnotateState::combineLayoutItems() const {
    QList<CombineImagesLayoutItem> items{{combineBaseLayerID, sourceImageBounds().size()}};
    for (const auto& item : m_annotations) {
        const auto* e = item.type.as<AnnotationType::EmbeddedImage>();
        if (!e)
            continue;
        const auto image = m_embeddedImageAssets.value(e->assetId);
        if (!image || image->isNull())
            continue;
        const QSizeF size = image->deviceIndependentSize();
        if (size.width() > 0 && size.height() > 0)
            items.append({item.id, size});
    }
    return items;
}

void AnnotateState::applyAutomaticCombineLayout() {
    if (!m_isCombineMode || !m_sourceImage)
        return;
    const auto result = CombineImagesLayout::layout(combineLayoutItems(), m_combineDirection, m_combineGap);
    m_combineResolvedDirection = result.resolvedDirection;
    for (qsizetype i = 0; i < m_annotations.size(); ++i) {
        if (!isEmbeddedImage(m_annotations[i]))
            continue;
        if (const auto it = result.frames.constFind(m_annotations[i].id); it != result.frames.cend()) {
            auto list = m_annotations;
            list[i].bounds = *it;
            writeAnnotations(std::move(list));
            m_pendingFullCanvasInvalidation = true;
        }
    }
    m_combineContentBounds = result.contentBounds.isEmpty() ? sourceImageBounds() : result.contentBounds;
    Q_EMIT combineChanged();
}

void AnnotateState::updateCombineContentBounds() {
    QRectF bounds = sourceImageBounds();
    if (m_isCombineMode)
        for (const auto& item : m_annotations)
            if (isEmbeddedImage(item))
                bounds = bounds.united(item.bounds);
    m_combineContentBounds = bounds;
    Q_EMIT combineChanged();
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
    m_embeddedImageAssets.insert(assetId, std::move(image));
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

QRectF AnnotateState::importedImagePlacementBounds(const QSizeF& size) const {
    // To the right of everything, as high as the base image.
    const double height = std::max(sourceImageBounds().height(), 1.0);
    const double width = height / std::max(size.height(), 1.0) * size.width();
    return {m_combineContentBounds.right() + m_combineGap, m_combineContentBounds.top(), width, height};
}

qint64 AnnotateState::totalEmbeddedImagePixelCount(const QSet<QUuid>& assetIds) const {
    qint64 total = 0;
    for (const auto& id : assetIds)
        if (const auto image = m_embeddedImageAssets.value(id); image && !image->isNull())
            total += qint64(image->width()) * image->height();
    return total;
}

void AnnotateState::updateImportWarningIfNeeded() {
    const auto used = usedEmbeddedImageAssetIDs();
    const qint64 n = used.size();
    const qint64 pixels = totalEmbeddedImagePixelCount(used);
    if (n <= importWarningLayerLimit && pixels <= importWarningPixelLimit) {
        m_lastImportWarningSignature.reset();
        if (m_importWarningMessage) {
            m_importWarningMessage.reset();
            Q_EMIT importWarningMessageChanged();
        }
        return;
    }
    const QString signature = QString::number(n) + QLatin1Char('-') + QString::number(pixels);
    if (signature == m_lastImportWarningSignature)
        return;
    m_lastImportWarningSignature = signature;
    m_importWarningMessage = L10n::Combine::importWarning(n, QString::number(pixels / 1e6, 'f', 1));
    Q_EMIT importWarningMessageChanged();
    logWarning(DiagnosticLogCategory::annotate, QStringLiteral("Imported image budget warning"),
               LogContext{{QStringLiteral("layers"), QString::number(n)},
                          {QStringLiteral("pixels"), QString::number(pixels)},
                          {QStringLiteral("thresholdPixels"), QString::number(importWarningPixelLimit)}});
}

SharedImage AnnotateState::embeddedCGImage(const QUuid& assetId) {
    if (const auto cached = m_embeddedImageCGImageCache.value(assetId))
        return cached;
    const auto image = m_embeddedImageAssets.value(assetId);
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
