// Combine mode's roads through the whole document: entering it, importing a picture as a layer
// and reordering the pictures, which changes the base image.
#include "Features/Annotate/State/AnnotateImageLoading.h"
#include "Features/Annotate/State/AnnotateState.h"

// Does nothing until the full image is settled and a base image exists. The sidebar, tool and
// bounds are set up only when enterCombineMode reports true, while the preferred mode is applied
// in either case.
void AnnotateState::activateCombineMode(CombineImagesMode preferredMode) {
    if (!settleFullImage())
        return;
    if (!m_sourceImage)
        return;
    if (m_combine.enterCombineMode()) {
        m_viewport.setShowSidebar(true);
        m_toolStyle.setSelectedTool(AnnotationToolType::selection);
        // Has to precede setCombineMode below, so that the bounds are recorded before the
        // preferred mode is applied.
        m_combine.captureCurrentFreeCombineBounds();
    }
    m_combine.setCombineMode(preferredMode);
}

// Position 0 is the base image and positions from 1 up are the embedded pictures in annotation
// order. Only the pictures change places; the items keep their ids and asset ids.
void AnnotateState::moveCombineImage(qsizetype index, qsizetype offset) {
    if (!settleFullImage())
        return;
    if (!m_combine.isCombineMode() || offset == 0 || !m_sourceImage)
        return;
    QList<QUuid> assetIds;
    QList<SharedImage> pictures{m_sourceImage};
    for (const auto& item : m_document.annotations())
        if (const auto* e = item.type.as<AnnotationType::EmbeddedImage>()) {
            assetIds.append(e->assetId);
            if (const auto image = m_document.embeddedImageAssets().value(e->assetId))
                pictures.append(image);
        }
    // An asset without an image would shift the later pictures against their ids, so the move is
    // given up unless each id has its picture.
    if (pictures.size() != assetIds.size() + 1)
        return;
    const qsizetype target = index + offset;
    if (index < 0 || index >= pictures.size() || target < 0 || target >= pictures.size())
        return;
    // A rotation entry, because the base image changes.
    m_history.pushRotationUndo(currentRotationSnapshot());
    pictures.move(index, target);
    m_sourceImage = pictures.first();
    invalidateImageAnalysisProfiles();
    // The + 1 skips the base image. Moving index 0 by 2 in A, B, C gives B, C, A: B becomes the
    // base, the first asset receives C and the second A.
    for (qsizetype i = 0; i < assetIds.size(); ++i)
        m_document.replaceEmbeddedImage(assetIds[i], pictures[i + 1]);
    Q_EMIT sourceImageChanged();
    Q_EMIT embeddedImageAssetsChanged();
    m_document.setHasUnsavedChanges(true);
    m_combine.refreshCombineLayout();
}

// The result says only whether the picture could be loaded. With no base image yet it becomes the
// base, otherwise it is added as a layer.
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

// Returns the id of the new item. An empty result does not have to mean failure: it is also
// returned when the picture was loaded as the base image and no item was made.
std::optional<QUuid> AnnotateState::addImportedImage(SharedImage image,
                                                     std::optional<QByteArray> sourceData) {
    if (!image || image->isNull())
        return std::nullopt;
    if (!m_sourceImage) {
        loadImage(std::move(image), std::nullopt);
        return std::nullopt;
    }
    const QSizeF size = image->deviceIndependentSize();
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    // Passing the current mode enters combine mode without changing the arrangement chosen before.
    // It runs ahead of the placement request and of saveState.
    activateCombineMode(m_combine.combineMode());
    const QRectF placement = m_combine.importedImagePlacementBounds(size);
    const QUuid assetId = QUuid::createUuid();
    saveState();
    // Without source bytes an empty map goes in, and embeddedImageData can encode the picture
    // later if bytes are needed.
    m_document.addEmbeddedImages({{assetId, std::move(image)}},
                                 sourceData ? QHash<QUuid, QByteArray>{{assetId, *sourceData}}
                                            : QHash<QUuid, QByteArray>{});
    Q_EMIT embeddedImageAssetsChanged();
    AnnotationProperties properties;
    properties.strokeColor = QColor(Qt::transparent);
    properties.fillColor = QColor(Qt::transparent);
    const AnnotationItem item{QUuid::createUuid(), AnnotationType::EmbeddedImage{assetId}, placement,
                              properties};
    auto list = m_document.annotations();
    list.append(item);
    m_document.setAnnotations(std::move(list));
    // As with pasted copies, the free position must be known before the layout is refreshed.
    m_combine.rememberFreeLayerBounds(item.id, placement);
    m_combine.refreshCombineLayout();
    m_document.setSelectedAnnotationId(item.id);
    m_textEditing.setEditingTextAnnotationId(std::nullopt);
    m_toolStyle.setSelectedTool(AnnotationToolType::selection);
    m_document.setHasUnsavedChanges(true);
    updateImportWarningIfNeeded();
    return item.id;
}

// Taking a set makes a picture shared by several items count once. The width is widened before
// multiplying, because 50000 by 50000 pixels already exceeds a 32-bit int.
qint64 AnnotateState::totalEmbeddedImagePixelCount(const QSet<QUuid>& assetIds) const {
    qint64 total = 0;
    for (const auto& id : assetIds)
        if (const auto image = m_document.embeddedImageAssets().value(id); image && !image->isNull())
            total += qint64(image->width()) * image->height();
    return total;
}

// Fills the drawing cache on first use, hence not const. An unknown or null asset gives nullptr
// and is not cached, so a later call looks again.
SharedImage AnnotateState::embeddedCGImage(const QUuid& assetId) {
    if (auto cached = m_document.embeddedImageDrawingCache().value(assetId))
        return cached;
    auto image = m_document.embeddedImageAssets().value(assetId);
    if (!image || image->isNull())
        return nullptr;
    m_document.cacheDrawnImage(assetId, image);
    return image;
}

void AnnotateState::translateAnnotations(double dx, double dy) {
    if (dx == 0 && dy == 0)
        return;
    for (qsizetype i = 0; i < m_document.annotations().size(); ++i)
        translateAnnotation(i, dx, dy);
}

// Counts only assets that annotations use, so callers run it after the new list has been set.
void AnnotateState::updateImportWarningIfNeeded() {
    const auto used = usedEmbeddedImageAssetIDs();
    m_combine.updateImportWarning(used.size(), totalEmbeddedImagePixelCount(used));
}
