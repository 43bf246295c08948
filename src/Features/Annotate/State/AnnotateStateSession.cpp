// The base image, canvas effects, session snapshots with their restore, and the render snapshot.
#include "Features/Annotate/State/AnnotateImageCoding.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QElapsedTimer>

namespace {

using AnnotateImageCoding::decodedImage;

} // namespace

// Loading, replacing, turning and adopting the full image come through here, so that analysis
// results of the previous image are dropped each time.
void AnnotateState::setSourceImage(SharedImage image) {
    m_sourceImage = std::move(image);
    Q_EMIT sourceImageChanged();
    invalidateImageAnalysisProfiles();
}

// While this function is set, the current image counts as a preview. Setting it also clears the
// failure of an earlier attempt.
void AnnotateState::setAwaitedFullImage(std::function<SharedImage()> awaitFull) {
    m_awaitFullImage = std::move(awaitFull);
    m_fullImageFailed = false;
}

// Does nothing when no picture is pending, so a second delivery, or one that arrives after
// resetCanvasForNewBaseImage, cannot replace the current image.
void AnnotateState::adoptFullImage(SharedImage full) {
    if (!m_awaitFullImage)
        return;
    // Cleared before the image is set, so a slot that calls settleFullImage in response does not
    // wait again.
    m_awaitFullImage = nullptr;
    // The preview stays in place, but from now on settleFullImage returns false, until another
    // full image is awaited or a new base image is loaded.
    if (!full) {
        m_fullImageFailed = true;
        Q_EMIT fullImageFailed();
        return;
    }
    // Annotations, crop and effects are in points, which the preview shares with the picture.
    setSourceImage(std::move(full));
}

// Fetches the pending picture on the spot, taking as long as the stored function does. Returns
// true at once when nothing is pending and nothing has failed.
bool AnnotateState::settleFullImage() {
    if (m_awaitFullImage) {
        // Called through a copy because adoptFullImage clears the member. If the call itself leads
        // to adoptFullImage, the function object that is running stays alive, and the second
        // adoption does nothing.
        const auto awaitFull = m_awaitFullImage;
        adoptFullImage(awaitFull());
    }
    return !m_fullImageFailed;
}

// The cutout takes the place of the base image only while it is applied and actually present;
// otherwise the base image is used.
SharedImage AnnotateState::effectiveSourceImage() const {
    return m_imageTasks.isCutoutApplied() && m_imageTasks.cutoutImage() ? m_imageTasks.cutoutImage()
                                                                        : m_sourceImage;
}

// Measured in points, so 1600 by 1200 pixels at ratio 2 give 800 by 600. Without a usable image a
// 400 by 300 area is returned, so callers never get an empty size for that reason.
QRectF AnnotateState::sourceImageBounds() const {
    const auto image = effectiveSourceImage();
    if (!image || image->isNull())
        return {0, 0, 400, 300};
    return {QPointF(0, 0), image->deviceIndependentSize()};
}

// In combine mode, frozen bounds take precedence over those computed from the current content.
// Outside it the image alone decides.
QRectF AnnotateState::effectiveContentBounds() const {
    return m_combine.isCombineMode()
               ? (m_combine.frozenCombineContentBounds() ? *m_combine.frozenCombineContentBounds()
                                                         : m_combine.combineContentBounds())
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

// Signals only on a real change, unlike the setters above, which signal on each call.
void AnnotateState::setDragToAppPreparationState(DragToAppPreparationState state) {
    if (state == m_dragToAppPreparationState)
        return;
    m_dragToAppPreparationState = state;
    Q_EMIT dragToAppPreparationStateChanged();
}

// An automatically applied preset alters the look without being an edit by the user, so the
// unsaved flag alone would not be enough to decide this.
bool AnnotateState::requiresRenderedOutputForSharing() const {
    return m_document.hasUnsavedChanges() || m_canvasEffects.isDefaultCanvasPresetAutoApplied();
}

// Prunes the document's unused assets first, so taking a snapshot can change the document. An id
// without data is left out of the result.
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
    return m_combine.sessionSnapshot();
}

// The caller supplies the bytes of the original image, which are stored as given. Not const,
// because collecting the embedded assets prunes unused ones.
AnnotationSessionData AnnotateState::sessionSnapshot(const QByteArray& originalImageData) {
    AnnotationSessionData s;
    s.originalImageData = originalImageData;
    s.annotations = m_document.annotations();
    s.canvasEffects = m_canvasEffects.canvasEffectsSnapshot();
    s.selectedCanvasPresetId = m_canvasEffects.selectedCanvasPresetId();
    s.isSelectedCanvasPresetDirty = m_canvasEffects.isSelectedCanvasPresetDirty();
    s.cropRect = m_crop.cropRect();
    // Read once, so that the four cutout fields below come from the same state.
    const auto cutout = m_imageTasks.cutoutSnapshot();
    s.isCutoutApplied = cutout.isApplied;
    s.cutoutImageData = cutout.cutoutImageData;
    s.didCutoutAutoApplyCrop = cutout.didAutoApplyCrop;
    s.cutoutAutoAppliedCropRect = cutout.autoAppliedCropRect;
    s.embeddedImageAssetsData = embeddedImageAssetsSnapshotData();
    s.combineSession = combineSessionSnapshot();
    // Without a source image the logical size keeps its initial value.
    if (m_sourceImage)
        s.sourceLogicalSize = m_sourceImage->deviceIndependentSize();
    return s;
}

void AnnotateState::loadImage(SharedImage image, std::optional<QUrl> url) {
    // Measured before the image is moved away below; a missing image is logged with an empty size.
    const QSizeF size = image ? image->deviceIndependentSize() : QSizeF();
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Loading image directly"),
            LogContext{{QStringLiteral("size"), LogText::size(size)},
                       {QStringLiteral("url"), url ? url->fileName() : QStringLiteral("nil")}});
    resetCanvasForNewBaseImage(std::move(image), std::move(url));
}

// Replaces the base image and drops what was tied to the former one: annotations, embedded images,
// combine state, selection, undo history and crop.
void AnnotateState::resetCanvasForNewBaseImage(SharedImage image, std::optional<QUrl> url) {
    // The scan works on the image that is about to be replaced, so it is stopped first.
    m_imageTasks.cancelSensitiveRedactionScan();
    resetBackgroundCutoutState(false);
    // Another base image: a preview's pending picture no longer belongs to the document.
    m_awaitFullImage = nullptr;
    m_fullImageFailed = false;
    // Noted before the URL is moved, since the drag state at the end depends on it.
    const bool hasURL = url.has_value();
    setSourceImage(std::move(image));
    setSourceURL(std::move(url));
    m_document.setAnnotations({});
    m_document.restoreEmbeddedImagesSnapshot({});
    Q_EMIT embeddedImageAssetsChanged();
    m_combine.reset();
    m_textEditing.setAutoSizingTextAnnotationIds({});
    m_document.setSelectedAnnotationId(std::nullopt);
    m_textEditing.setEditingTextAnnotationId(std::nullopt);
    // The undo steps describe the former image and must not be applied to the new one.
    m_history.clearHistory();
    m_crop.reset();
    m_viewport.setEditorMode(EditorMode::annotate);
    // Cleared after the steps above, so that emptying the document does not count as an edit.
    m_document.setHasUnsavedChanges(false);
    m_canvasEffects.applyDefaultCanvasPresetForNewImage();
    // With a URL there is already something to drag, so the state is ready at once; without one it
    // starts as preparing.
    setDragToAppPreparationState(hasURL ? DragToAppPreparationState::ready
                                        : DragToAppPreparationState::preparing);
}

// The offset moves the annotations along with the content. If the new image has 20 more points on
// its left, an offset of (20, 0) keeps each annotation over the same spot.
void AnnotateState::replaceSourceImagePreservingAnnotations(SharedImage image, const QPointF& offset) {
    setSourceImage(std::move(image));
    if (offset != QPointF(0, 0))
        for (qsizetype i = 0; i < m_document.annotations().size(); ++i)
            translateAnnotation(i, offset.x(), offset.y());
    // The cutout and the crop were made for the previous image and do not carry over.
    m_imageTasks.discardCutout();
    m_crop.reset();
    // The crop has just been reset, so an active crop tool gives way to selection. Another tool is
    // set again unchanged.
    m_toolStyle.setSelectedTool(m_toolStyle.selectedTool() == AnnotationToolType::crop
                                    ? AnnotationToolType::selection
                                    : m_toolStyle.selectedTool());
}

void AnnotateState::restoreEmbeddedImageAssets(const QHash<QUuid, QByteArray>& data) {
    QHash<QUuid, SharedImage> images;
    for (auto it = data.begin(); it != data.end(); ++it)
        if (auto image = decodedImage(*it))
            images.insert(it.key(), image);
    // Undecodable bytes stay in both maps, so a later snapshot writes them back unchanged.
    m_document.restoreEmbeddedImagesSnapshot({images, data, data});
    Q_EMIT embeddedImageAssetsChanged();
    // With no annotations no asset counts as used, and pruning would remove the ones just
    // restored. That is the case when restoreSession runs on an empty document, as it sets the
    // annotations only after this call.
    if (!m_document.annotations().isEmpty())
        pruneUnusedEmbeddedAssets();
}

// A cutout that is not applied, has no bytes or cannot be decoded is restored as null.
void AnnotateState::restoreBackgroundCutout(bool isApplied, const std::optional<QByteArray>& cutoutImageData,
                                            bool didAutoApplyCrop,
                                            const std::optional<QRectF>& autoAppliedCropRect) {
    SharedImage cutout = isApplied && cutoutImageData ? decodedImage(*cutoutImageData) : nullptr;
    if (cutout && m_sourceImage && !m_sourceImage->isNull() && cutout->width() > 0) {
        // The cut-out takes the base image's point size.
        QImage sized = *cutout;
        // The ratio is the cutout's pixel width divided by the base image's width in points: 1600
        // pixels over 800 points give 2, so both cover the same area. The width check above rules
        // out a ratio of zero.
        sized.setDevicePixelRatio(sized.width() / m_sourceImage->deviceIndependentSize().width());
        cutout = std::make_shared<const QImage>(std::move(sized));
    }
    // The flag and the rectangle are kept together: a flag without a rectangle is treated as no
    // automatic crop.
    const bool autoCropped = didAutoApplyCrop && autoAppliedCropRect;
    m_imageTasks.restoreCutout(std::move(cutout),
                               {autoCropped, autoCropped ? autoAppliedCropRect : std::nullopt});
    invalidateImageAnalysisProfiles();
}

// Ignored without a base image. Otherwise the sidebar is opened as well.
void AnnotateState::restoreCombineSession(const CombineSessionSnapshot& snapshot) {
    if (!m_sourceImage)
        return;
    m_combine.restoreSession(snapshot);
    m_viewport.setShowSidebar(true);
}

// Expects the base image to be set already, as it does not load one itself. The cutout takes its
// size from that image, and the combine session is skipped if it is missing.
void AnnotateState::restoreSession(const AnnotationSessionData& session) {
    restoreEmbeddedImageAssets(session.embeddedImageAssetsData);
    m_document.setAnnotations(session.annotations);
    m_canvasEffects.applyCanvasEffects(session.canvasEffects, session.selectedCanvasPresetId,
                                       session.isSelectedCanvasPresetDirty);
    m_crop.setCropRect(session.cropRect);
    // The rectangle comes back as a finished crop, not as one being edited.
    m_crop.setCropActive(false);
    restoreBackgroundCutout(session.isCutoutApplied, session.cutoutImageData, session.didCutoutAutoApplyCrop,
                            session.cutoutAutoAppliedCropRect);
    if (session.combineSession)
        restoreCombineSession(*session.combineSession);
}

// With awaitFullImage the pending picture is fetched first, and a failure gives no snapshot.
// Without it the current image is used, even if that is still the preview.
std::optional<AnnotateRenderSnapshot> AnnotateState::makeRenderSnapshot(bool awaitFullImage) {
    if (awaitFullImage && !settleFullImage())
        return std::nullopt;
    const auto image = effectiveSourceImage();
    if (!image)
        return std::nullopt;
    // Fills the drawing cache for the assets in use. An id already present is not converted again,
    // so code that changes an asset has to clear the cache, as rotateImage does.
    for (const auto& id : usedEmbeddedImageAssetIDs()) {
        if (m_document.embeddedImageDrawingCache().contains(id))
            continue;
        // An asset already in the premultiplied format is shared as it is; others are converted
        // once and the copy is cached. Missing or empty assets get no entry.
        if (const auto asset = m_document.embeddedImageAssets().value(id); asset && !asset->isNull())
            m_document.cacheDrawnImage(id, asset->format() == QImage::Format_ARGB32_Premultiplied
                                               ? asset
                                               : std::make_shared<const QImage>(asset->convertToFormat(
                                                     QImage::Format_ARGB32_Premultiplied)));
    }
    AnnotateRenderSnapshot s;
    s.sourceImage = image;
    s.editorMode = m_viewport.editorMode();
    s.isCombineMode = m_combine.isCombineMode();
    s.effectiveContentBounds = effectiveContentBounds();
    s.cropRect = m_crop.cropRect();
    s.annotations = m_document.annotations();
    s.embeddedImages = m_document.embeddedImageAssets();
    // Read after the loop above, so that the images cached there are included.
    s.embeddedCGImages = m_document.embeddedImageDrawingCache();
    // Taken once, so that the fields copied from it belong to the same state.
    const AnnotationCanvasEffects effects = m_canvasEffects.canvasEffectsSnapshot();
    s.backgroundStyle = effects.backgroundStyle;
    s.isBlurredBackgroundEffectActive = effects.isBlurredBackgroundEnabled;
    s.blurredBackgroundEffect = effects.blurredBackgroundEffect;
    s.padding = effects.padding;
    s.cornerRadius = effects.cornerRadius;
    s.shadowIntensity = effects.shadowIntensity;
    s.imageAlignment = effects.imageAlignment;
    s.aspectRatio = effects.aspectRatio;
    s.aspectRatioOrientation = effects.aspectRatioOrientation;
    s.mockupRotationX = m_mockup.mockupRotationX();
    s.mockupRotationY = m_mockup.mockupRotationY();
    s.mockupRotationZ = m_mockup.mockupRotationZ();
    s.mockupPerspective = m_mockup.mockupPerspective();
    s.mockupShadowRadius = m_mockup.mockupShadowRadius();
    s.mockupShadowOffsetX = m_mockup.mockupShadowOffsetX();
    s.mockupShadowOffsetY = m_mockup.mockupShadowOffsetY();
    return s;
}
