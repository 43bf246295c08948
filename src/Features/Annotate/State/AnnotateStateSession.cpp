// The base image, canvas effects, session snapshots with their restore, and the render snapshot.
#include "Features/Annotate/State/AnnotateImageCoding.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QElapsedTimer>

namespace {

using AnnotateImageCoding::decodedImage;

} // namespace

void AnnotateState::setSourceImage(SharedImage image) {
    m_sourceImage = std::move(image);
    Q_EMIT sourceImageChanged();
    invalidateImageAnalysisProfiles();
}

void AnnotateState::setAwaitedFullImage(std::function<SharedImage()> awaitFull) {
    m_awaitFullImage = std::move(awaitFull);
    m_fullImageFailed = false;
}

void AnnotateState::adoptFullImage(SharedImage full) {
    if (!m_awaitFullImage)
        return;
    m_awaitFullImage = nullptr;
    if (!full) {
        m_fullImageFailed = true;
        Q_EMIT fullImageFailed();
        return;
    }
    // Annotations, crop and effects are in points, which the preview shares with the picture.
    setSourceImage(std::move(full));
}

bool AnnotateState::settleFullImage() {
    if (m_awaitFullImage) {
        const auto awaitFull = m_awaitFullImage;
        adoptFullImage(awaitFull());
    }
    return !m_fullImageFailed;
}

SharedImage AnnotateState::effectiveSourceImage() const {
    return m_isCutoutApplied && m_cutoutImage ? m_cutoutImage : m_sourceImage;
}

QRectF AnnotateState::sourceImageBounds() const {
    const auto image = effectiveSourceImage();
    if (!image || image->isNull())
        return {0, 0, 400, 300};
    return {QPointF(0, 0), image->deviceIndependentSize()};
}

QRectF AnnotateState::effectiveContentBounds() const {
    return m_isCombineMode
               ? (m_frozenCombineContentBounds ? *m_frozenCombineContentBounds : m_combineContentBounds)
               : sourceImageBounds();
}

void AnnotateState::setSourceURL(std::optional<QUrl> url) {
    m_sourceURL = std::move(url);
    Q_EMIT sourceURLChanged();
}

void AnnotateState::setCloudURL(std::optional<QUrl> url) {
    m_cloudURL = std::move(url);
    Q_EMIT cloudChanged();
}

void AnnotateState::setCloudKey(std::optional<QString> key) {
    m_cloudKey = std::move(key);
    Q_EMIT cloudChanged();
}

void AnnotateState::setCloudStale(bool stale) {
    m_isCloudStale = stale;
    Q_EMIT cloudChanged();
}

void AnnotateState::setPinned(bool pinned) {
    m_isPinned = pinned;
    Q_EMIT isPinnedChanged();
}

void AnnotateState::setDragToAppPreparationState(DragToAppPreparationState state) {
    if (state == m_dragToAppPreparationState)
        return;
    m_dragToAppPreparationState = state;
    Q_EMIT dragToAppPreparationStateChanged();
}

bool AnnotateState::requiresRenderedOutputForSharing() const {
    return m_hasUnsavedChanges || m_isDefaultCanvasPresetAutoApplied;
}

QHash<QUuid, QByteArray> AnnotateState::embeddedImageAssetsSnapshotData() {
    QElapsedTimer timer;
    timer.start();
    pruneUnusedEmbeddedAssets();
    QHash<QUuid, QByteArray> result;
    qint64 bytes = 0;
    for (const auto& id : usedEmbeddedImageAssetIDs())
        if (auto data = embeddedImageData(id)) {
            bytes += data->size();
            result.insert(id, *data);
        }
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Embedded image snapshot serialized"),
             LogContext{{QStringLiteral("assets"), QString::number(result.size())},
                        {QStringLiteral("bytes"), QString::number(bytes)},
                        {QStringLiteral("durationMs"), QString::number(timer.elapsed())}});
    return result;
}

std::optional<CombineSessionSnapshot> AnnotateState::combineSessionSnapshot() const {
    if (!m_isCombineMode)
        return std::nullopt;
    return CombineSessionSnapshot{m_combineMode, m_combineDirection, m_combineGap,
                                  m_freeCombineBoundsByAnnotationID};
}

AnnotationSessionData AnnotateState::sessionSnapshot(const QByteArray& originalImageData) {
    AnnotationSessionData s;
    s.originalImageData = originalImageData;
    s.annotations = m_annotations;
    s.canvasEffects = canvasEffectsSnapshot();
    s.selectedCanvasPresetId = m_selectedCanvasPresetId;
    s.isSelectedCanvasPresetDirty = m_isSelectedCanvasPresetDirty;
    s.cropRect = m_cropRect;
    const auto cutout = cutoutSnapshot();
    s.isCutoutApplied = cutout.isApplied;
    s.cutoutImageData = cutout.cutoutImageData;
    s.didCutoutAutoApplyCrop = cutout.didAutoApplyCrop;
    s.cutoutAutoAppliedCropRect = cutout.autoAppliedCropRect;
    s.embeddedImageAssetsData = embeddedImageAssetsSnapshotData();
    s.combineSession = combineSessionSnapshot();
    if (m_sourceImage)
        s.sourceLogicalSize = m_sourceImage->deviceIndependentSize();
    return s;
}

void AnnotateState::loadImage(SharedImage image, std::optional<QUrl> url) {
    const QSizeF size = image ? image->deviceIndependentSize() : QSizeF();
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Loading image directly"),
            LogContext{{QStringLiteral("size"), AnnotateImageCoding::sizeText(size)},
                       {QStringLiteral("url"), url ? url->fileName() : QStringLiteral("nil")}});
    resetCanvasForNewBaseImage(std::move(image), std::move(url));
}

void AnnotateState::resetCanvasForNewBaseImage(SharedImage image, std::optional<QUrl> url) {
    cancelSensitiveRedactionScan();
    resetBackgroundCutoutState(false);
    // Another base image: a preview's pending picture no longer belongs to the document.
    m_awaitFullImage = nullptr;
    m_fullImageFailed = false;
    const bool hasURL = url.has_value();
    setSourceImage(std::move(image));
    setSourceURL(std::move(url));
    writeAnnotations({});
    m_embeddedImageAssets.clear();
    m_embeddedImageSourceData.clear();
    m_embeddedImageSnapshotCacheData.clear();
    m_embeddedImageCGImageCache.clear();
    Q_EMIT embeddedImageAssetsChanged();
    m_isCombineMode = false;
    m_combineMode = CombineImagesMode::autoStitch;
    m_combineDirection = CombineImagesDirection::smart;
    m_combineResolvedDirection = CombineImagesDirection::horizontal;
    m_combineGap = 0;
    m_combineContentBounds = sourceImageBounds();
    m_frozenCombineContentBounds.reset();
    m_freeCombineBoundsByAnnotationID.clear();
    m_autoSizingTextAnnotationIDs.clear();
    setSelectedAnnotationId(std::nullopt);
    setEditingTextAnnotationId(std::nullopt);
    m_undoStack.clear();
    m_redoStack.clear();
    setCanUndo(false);
    setCanRedo(false);
    m_cropRect.reset();
    m_originalCropRect.reset();
    m_cropInteractionContext.reset();
    setCropActive(false);
    setEditorMode(EditorMode::annotate);
    setHasUnsavedChanges(false);
    m_isDefaultCanvasPresetAutoApplied = false;
    applyDefaultCanvasPresetForNewImageIfNeeded();
    setDragToAppPreparationState(hasURL ? DragToAppPreparationState::ready
                                        : DragToAppPreparationState::preparing);
}

void AnnotateState::replaceSourceImagePreservingAnnotations(SharedImage image, const QPointF& offset) {
    setSourceImage(std::move(image));
    if (offset != QPointF(0, 0))
        for (qsizetype i = 0; i < m_annotations.size(); ++i)
            translateAnnotation(i, offset.x(), offset.y());
    m_cutoutImage.reset();
    m_isCutoutApplied = false;
    m_isCutoutProcessing = false;
    m_cutoutErrorMessage.reset();
    m_activeCutoutOperationID.reset();
    Q_EMIT cutoutChanged();
    m_cropRect.reset();
    m_originalCropRect.reset();
    m_cropInteractionContext.reset();
    setCropActive(false);
    setSelectedTool(m_selectedTool == AnnotationToolType::crop ? AnnotationToolType::selection
                                                               : m_selectedTool);
}

void AnnotateState::restoreEmbeddedImageAssets(const QHash<QUuid, QByteArray>& data) {
    m_embeddedImageAssets.clear();
    for (auto it = data.begin(); it != data.end(); ++it)
        if (auto image = decodedImage(*it))
            m_embeddedImageAssets.insert(it.key(), image);
    // Undecodable bytes stay in both maps, so a later snapshot writes them back unchanged.
    m_embeddedImageSourceData = data;
    m_embeddedImageSnapshotCacheData = data;
    m_embeddedImageCGImageCache.clear();
    Q_EMIT embeddedImageAssetsChanged();
    if (!m_annotations.isEmpty())
        pruneUnusedEmbeddedAssets();
}

void AnnotateState::restoreBackgroundCutout(bool isApplied, const std::optional<QByteArray>& cutoutImageData,
                                            bool didAutoApplyCrop,
                                            const std::optional<QRectF>& autoAppliedCropRect) {
    m_activeCutoutOperationID.reset();
    m_isCutoutProcessing = false;
    m_cutoutErrorMessage.reset();
    SharedImage cutout = isApplied && cutoutImageData ? decodedImage(*cutoutImageData) : nullptr;
    if (cutout) {
        if (m_sourceImage && !m_sourceImage->isNull() && cutout->width() > 0) {
            // The cut-out takes the base image's point size.
            QImage sized = *cutout;
            sized.setDevicePixelRatio(sized.width() / m_sourceImage->deviceIndependentSize().width());
            cutout = std::make_shared<const QImage>(std::move(sized));
        }
        m_cutoutImage = cutout;
        m_isCutoutApplied = true;
        m_didCutoutAutoApplyCrop = didAutoApplyCrop && autoAppliedCropRect;
        m_cutoutAutoAppliedCropRect = m_didCutoutAutoApplyCrop ? autoAppliedCropRect : std::nullopt;
    } else {
        m_cutoutImage.reset();
        m_isCutoutApplied = false;
        clearCutoutAutoCropTracking();
    }
    Q_EMIT cutoutChanged();
    invalidateImageAnalysisProfiles();
}

void AnnotateState::restoreCombineSession(const CombineSessionSnapshot& snapshot) {
    if (!m_sourceImage)
        return;
    m_isCombineMode = true;
    setShowSidebar(true);
    m_combineMode = snapshot.mode;
    m_combineDirection = snapshot.direction;
    m_combineGap = snapshot.gap >= 0 ? snapshot.gap : 0; // NaN fails the comparison too
    m_freeCombineBoundsByAnnotationID = snapshot.freeBoundsByAnnotationID;
    refreshCombineLayout();
}

void AnnotateState::restoreSession(const AnnotationSessionData& session) {
    restoreEmbeddedImageAssets(session.embeddedImageAssetsData);
    setAnnotations(session.annotations);
    applyCanvasEffects(session.canvasEffects, session.selectedCanvasPresetId,
                       session.isSelectedCanvasPresetDirty);
    setCropRect(session.cropRect);
    setCropActive(false);
    restoreBackgroundCutout(session.isCutoutApplied, session.cutoutImageData, session.didCutoutAutoApplyCrop,
                            session.cutoutAutoAppliedCropRect);
    if (session.combineSession)
        restoreCombineSession(*session.combineSession);
}

std::optional<AnnotateRenderSnapshot> AnnotateState::makeRenderSnapshot(bool awaitFullImage) {
    if (awaitFullImage && !settleFullImage())
        return std::nullopt;
    const auto image = effectiveSourceImage();
    if (!image)
        return std::nullopt;
    for (const auto& id : usedEmbeddedImageAssetIDs()) {
        if (m_embeddedImageCGImageCache.contains(id))
            continue;
        if (const auto asset = m_embeddedImageAssets.value(id); asset && !asset->isNull())
            m_embeddedImageCGImageCache.insert(
                id, asset->format() == QImage::Format_ARGB32_Premultiplied
                        ? asset
                        : std::make_shared<const QImage>(
                              asset->convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    }
    AnnotateRenderSnapshot s;
    s.sourceImage = image;
    s.editorMode = m_editorMode;
    s.isCombineMode = m_isCombineMode;
    s.effectiveContentBounds = effectiveContentBounds();
    s.cropRect = m_cropRect;
    s.annotations = m_annotations;
    s.embeddedImages = m_embeddedImageAssets;
    s.embeddedCGImages = m_embeddedImageCGImageCache;
    s.backgroundStyle = m_canvasEffects.backgroundStyle;
    s.isBlurredBackgroundEffectActive = m_canvasEffects.isBlurredBackgroundEnabled;
    s.blurredBackgroundEffect = m_canvasEffects.blurredBackgroundEffect;
    s.padding = m_canvasEffects.padding;
    s.cornerRadius = m_canvasEffects.cornerRadius;
    s.shadowIntensity = m_canvasEffects.shadowIntensity;
    s.imageAlignment = m_canvasEffects.imageAlignment;
    s.aspectRatio = m_canvasEffects.aspectRatio;
    s.aspectRatioOrientation = m_canvasEffects.aspectRatioOrientation;
    s.mockupRotationX = m_mockup.mockupRotationX();
    s.mockupRotationY = m_mockup.mockupRotationY();
    s.mockupRotationZ = m_mockup.mockupRotationZ();
    s.mockupPerspective = m_mockup.mockupPerspective();
    s.mockupShadowRadius = m_mockup.mockupShadowRadius();
    s.mockupShadowOffsetX = m_mockup.mockupShadowOffsetX();
    s.mockupShadowOffsetY = m_mockup.mockupShadowOffsetY();
    return s;
}
