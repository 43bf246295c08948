/*
 * Ties the components of the editor state together where one action crosses several of them: tool
 * changes, crop mode, combine mode and picture import. Components report back through callbacks
 * given in the constructors, and their signals can be connected, disconnected or blocked as one
 * group. Crop mode is a bracket: beginCropInteraction records the tool, selection, crop and
 * cut-out mark, and cancelCrop goes back to them, while applyCrop turns the difference into one
 * undo step. Actions that change the document record their undo step before the first change.
 */
#include "Features/Annotate/State/AnnotateState.h"

#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Features/Annotate/State/AnnotateImageLoading.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

AnnotateState::AnnotateState(SharedImage image, std::optional<QUrl> url,
                             std::optional<QUuid> quickAccessItemId, std::optional<QUrl> cloudURL,
                             std::optional<QString> cloudKey, bool isCloudStale, UserDefaults& defaults,
                             AnnotateCanvasPresetStore* canvasPresetStore,
                             bool appliesDefaultCanvasPresetOnNewImages, QObject* parent)
    : QObject(parent), m_sourceImage(std::move(image)), m_sourceURL(std::move(url)),
      m_quickAccessItemId(quickAccessItemId), m_cloudURL(std::move(cloudURL)),
      m_cloudKey(std::move(cloudKey)), m_isCloudStale(isCloudStale),
      m_dragToAppPreparationState(DragToAppPreparationState::ready),
      m_canvasEffects(canvasPresetStore ? *canvasPresetStore : AnnotateCanvasPresetStore::shared(),
                      appliesDefaultCanvasPresetOnNewImages, [this] { markDocumentChanged(); }),
      m_defaults(defaults),
      m_toolStyle(defaults, {.toolSelected = [this](AnnotationToolType previous) { toolSelected(previous); },
                             .textContentSize = [this] { return effectiveContentBounds().size(); }}) {
    initializeCommon();
    // Comes after initializeCommon, which loads the canvas presets. The constructor without an
    // image leaves this step out.
    m_canvasEffects.applyDefaultCanvasPresetForNewImageIfNeeded();
}

AnnotateState::AnnotateState(UserDefaults& defaults, AnnotateCanvasPresetStore* canvasPresetStore,
                             bool appliesDefaultCanvasPresetOnNewImages, QObject* parent)
    : QObject(parent),
      m_canvasEffects(canvasPresetStore ? *canvasPresetStore : AnnotateCanvasPresetStore::shared(),
                      appliesDefaultCanvasPresetOnNewImages, [this] { markDocumentChanged(); }),
      m_defaults(defaults),
      m_toolStyle(defaults, {.toolSelected = [this](AnnotationToolType previous) { toolSelected(previous); },
                             .textContentSize = [this] { return effectiveContentBounds().size(); }}) {
    initializeCommon();
}

AnnotateState::~AnnotateState() = default;

// The one list behind the three group operations below. A new component with signals has to be
// added here, or group listeners miss its changes.
QList<const QObject*> AnnotateState::changeSources() const {
    return {this,    &m_document, &m_history,    &m_textEditing,   &m_viewport, &m_mockup,
            &m_crop, &m_combine,  &m_imageTasks, &m_canvasEffects, &m_toolStyle};
}

QList<QMetaObject::Connection> AnnotateState::connectEveryChange(const QObject* receiver,
                                                                 const QMetaMethod& slot) const {
    QList<QMetaObject::Connection> made;
    for (const QObject* source : changeSources()) {
        const QMetaObject* meta = source->metaObject();
        // Starting after QObject's own methods leaves out its signals; destroyed() can be sent
        // without arguments and would otherwise pass the filter below. Signals with parameters are
        // skipped, so a component's change signal must have none to be seen here.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0)
                made << QObject::connect(source, method, receiver, slot);
        }
    }
    return made;
}

void AnnotateState::disconnectEveryChange(const QObject* receiver) const {
    // The null signal and slot are wildcards: every connection from these sources to the receiver
    // goes, also one made outside connectEveryChange.
    for (const QObject* source : changeSources())
        QObject::disconnect(source, nullptr, receiver, nullptr);
}

// Blocking is a flag, not a counter, so one unblock ends nested blocks too. Signals sent meanwhile
// are lost rather than queued; the caller has to refresh its listeners afterwards.
void AnnotateState::blockEveryChange(bool block) {
    // The sources are this object and its members, none of them const.
    for (const QObject* source : changeSources())
        const_cast<QObject*>(source)->blockSignals(block);
}

// Called back by the tool style, so leaving crop by any tool change that reports here also brings
// the sidebar back, not just cancelCrop.
void AnnotateState::toolSelected(AnnotationToolType previous) {
    if (previous == AnnotationToolType::crop && m_toolStyle.selectedTool() != AnnotationToolType::crop)
        restoreSidebarAfterCropInteractionIfNeeded();
    m_toolStyle.syncActiveToolProperties();
    // In-place annotation has no text snapping.
    if (m_toolStyle.selectedTool() == AnnotationToolType::highlighter &&
        m_toolStyle.toolSurface() == AnnotateToolSurface::editor)
        m_crop.prepareTextLineProfileIfNeeded();
}

void AnnotateState::markDocumentChanged() {
    m_document.setHasUnsavedChanges(true);
}

void AnnotateState::initializeCommon() {
    m_combine.reset();
    // A stored Boolean is kept; anything else counts as absent and is written back as true.
    const auto readSwitch = [this](const QString& key) {
        const QVariant v = m_defaults.object(key);
        return v.typeId() == QMetaType::Bool ? v.toBool() : true;
    };
    setCropEdgeSnappingEnabled(readSwitch(AnnotateToolDefaultsKeys::cropSnapToEdgesEnabled));
    setHighlighterTextSnappingEnabled(readSwitch(AnnotateToolDefaultsKeys::highlighterTextSnappingEnabled));
    m_toolStyle.loadStoredDefaults();
    m_canvasEffects.loadCanvasPresets();
}

// Without a crop the area is the whole image moved to the origin: just the size of the source
// bounds is used, not their position.
QRectF AnnotateState::textLayoutArea() const {
    return m_crop.cropRect() ? m_crop.cropRect()->normalized()
                             : QRectF(QPointF(0, 0), sourceImageBounds().size());
}

void AnnotateState::activateTool(AnnotationToolType tool) {
    // Running text is committed first, while its annotation is still the one being edited; the
    // lines below clear that id.
    if (m_textEditing.editingTextAnnotationId())
        m_textEditing.commitTextEditing();
    if (tool != AnnotationToolType::selection) {
        m_document.setSelectedAnnotationIds({});
        m_textEditing.setEditingTextAnnotationId(std::nullopt);
    }
    m_toolStyle.setSelectedTool(tool);
    // Told last, so the callback already sees the new tool and the cleared selection.
    if (onToolActivated)
        onToolActivated(tool);
}

// ---- Crop mode: the crop's own roads are AnnotateCropState's; here the tool, the selection, the
// sidebar and the cut-out's crop mark around them ----

bool AnnotateState::isCropInteractionActive() const {
    // Both tests are needed: applyCrop switches the active crop off but leaves the crop tool
    // selected.
    return m_toolStyle.selectedTool() == AnnotationToolType::crop && m_crop.isCropActive();
}

void AnnotateState::setCropEdgeSnappingEnabled(bool on) {
    m_crop.setCropEdgeSnappingEnabled(on);
    m_defaults.set(AnnotateToolDefaultsKeys::cropSnapToEdgesEnabled, on);
}

void AnnotateState::setHighlighterTextSnappingEnabled(bool on) {
    m_crop.setHighlighterTextSnappingEnabled(on);
    m_defaults.set(AnnotateToolDefaultsKeys::highlighterTextSnappingEnabled, on);
    // Switching off keeps a computed profile.
    if (on && m_toolStyle.selectedTool() == AnnotationToolType::highlighter)
        m_crop.prepareTextLineProfileIfNeeded();
}

void AnnotateState::beginCropInteraction() {
    if (m_textEditing.editingTextAnnotationId())
        m_textEditing.commitTextEditing();
    const AnnotationToolType tool = m_toolStyle.selectedTool();
    // Must run before the lines below clear the selection and switch the tool, since cancelling
    // returns to these values. A crop tool that is already selected is recorded as the selection
    // tool, so that cancelling does not lead back into crop mode.
    m_crop.rememberInteractionStart({tool == AnnotationToolType::crop ? AnnotationToolType::selection : tool,
                                     m_document.selectedAnnotationIds(), m_crop.cropRect(),
                                     m_imageTasks.autoCropMark()});
    collapseSidebarForCropInteraction();
    m_document.setSelectedAnnotationIds({});
    m_textEditing.setEditingTextAnnotationId(std::nullopt);
    m_toolStyle.setSelectedTool(AnnotationToolType::crop);
    if (m_sourceImage)
        m_crop.beginInteraction(sourceImageBounds().size());
}

void AnnotateState::collapseSidebarForCropInteraction() {
    // A sidebar that was already hidden is not noted, so crop mode does not open it on the way
    // out.
    if (!m_viewport.showSidebar())
        return;
    m_crop.noteSidebarCollapsed();
    m_viewport.setShowSidebar(false);
}

void AnnotateState::initializeCrop() {
    m_crop.initializeCrop(sourceImageBounds().size());
}

void AnnotateState::cancelCrop() {
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Crop cancelled"));
    // The cut-out's mark has to follow the crop back: the mark returned by the cancel is put back,
    // and without one the current mark is cleared.
    if (const auto mark = m_crop.cancelInteraction())
        m_imageTasks.setAutoCropMark(*mark);
    else
        m_imageTasks.clearAutoCropMark();
    restoreSidebarAfterCropInteractionIfNeeded();
    restoreContextAfterCropInteraction();
}

void AnnotateState::revertCropToOriginalBounds() {
    if (!m_sourceImage)
        return;
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Crop reverted to original bounds"));
    m_imageTasks.clearAutoCropMark();
    m_crop.revertToOriginalBounds(sourceImageBounds().size());
}

void AnnotateState::applyCrop() {
    const auto crop = m_crop.cropRect();
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Crop applied"),
            LogContext{{QStringLiteral("rect"), crop ? LogText::size(crop->size()) : QStringLiteral("nil")}});
    // The crop as it stood before this interaction; a changed crop is one undo step back to it.
    RotationSnapshot before = currentRotationSnapshot();
    // The snapshot was taken with the crop already edited, so its rectangle and mark are replaced
    // by those from the start of the interaction. With no recorded start, they become no crop and
    // an empty mark.
    const auto& start = m_crop.interactionStart();
    before.crop.cropRect = start ? start->cropRect : std::nullopt;
    before.crop.originalCropRect.reset();
    before.cutout.autoCrop = start ? start->cutoutAutoCrop : CutoutAutoCropMark{};
    if (crop)
        m_imageTasks.dropAutoCropMarkIfMoved(*crop);
    // The whole image stands in for a missing crop on either side. On an 800 by 600 image, going
    // from no crop to (0, 0, 800, 600) is no change and adds no undo step, while (100, 0, 700,
    // 600) adds one.
    const QRectF whole(QPointF(0, 0), sourceImageBounds().size());
    if (!AnnotateCropState::approximatelyEqual(before.crop.cropRect.value_or(whole), crop.value_or(whole),
                                               0.001))
        m_history.pushRotationUndo(std::move(before));
    m_crop.setCropActive(false);
    m_document.setHasUnsavedChanges(true);
    restoreSidebarAfterCropInteractionIfNeeded();
}

void AnnotateState::restoreContextAfterCropInteraction() {
    const auto start = m_crop.endInteraction();
    // Without a recorded start the editor falls back to the selection tool with nothing selected.
    AnnotationToolType tool = start ? start->selectedTool : AnnotationToolType::selection;
    if (tool == AnnotationToolType::crop)
        tool = AnnotationToolType::selection;
    m_toolStyle.setSelectedTool(tool);
    m_document.setSelectedAnnotationIds(start ? start->selectedAnnotationIds : QSet<QUuid>{});
}

void AnnotateState::restoreSidebarAfterCropInteractionIfNeeded() {
    // The request is taken first, even if the sidebar is already visible; with the operands
    // swapped, a visible sidebar would leave it untaken.
    if (m_crop.takeSidebarRestore() && !m_viewport.showSidebar())
        m_viewport.setShowSidebar(true);
}

// ---- Combine mode's roads through the whole document: entering it, importing a picture as a
// layer and reordering the pictures, which changes the base image ----

void AnnotateState::activateCombineMode(CombineImagesMode preferredMode) {
    if (!settleFullImage())
        return;
    if (!m_sourceImage)
        return;
    if (m_combine.enterCombineMode()) {
        m_viewport.setShowSidebar(true);
        m_toolStyle.setSelectedTool(AnnotationToolType::selection);
        // Captured before the preferred mode is set below, so the bounds are those from before
        // that change.
        m_combine.captureCurrentFreeCombineBounds();
    }
    m_combine.setCombineMode(preferredMode);
}

// Index 0 is the base image and the others follow in annotation order. The pictures move while the
// asset ids keep their places: with A, B, C, index 0 and offset 1 the order becomes B, A, C, so B
// is the new base, the first layer shows A and the second keeps C.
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
    // A layer without its picture would shift the pairing of pictures and ids below, so the move
    // is given up.
    if (pictures.size() != assetIds.size() + 1)
        return;
    const qsizetype target = index + offset;
    if (index < 0 || index >= pictures.size() || target < 0 || target >= pictures.size())
        return;
    // A rotation entry, because the base image changes.
    m_history.pushRotationUndo(currentRotationSnapshot());
    pictures.move(index, target);
    m_sourceImage = pictures.first();
    // The profiles were computed from the old base image and no longer match.
    invalidateImageAnalysisProfiles();
    for (qsizetype i = 0; i < assetIds.size(); ++i)
        m_document.replaceEmbeddedImage(assetIds[i], pictures[i + 1]);
    // Sent once the base and the layers all hold their new pictures, so a listener does not read a
    // half-finished swap from these signals.
    Q_EMIT sourceImageChanged();
    Q_EMIT embeddedImageAssetsChanged();
    m_document.setHasUnsavedChanges(true);
    m_combine.refreshCombineLayout();
}

bool AnnotateState::importImage(const QUrl& url) {
    const auto image = AnnotateImageLoading::loadImageWithCorrectScale(url);
    if (!image)
        return false;
    // With an image open the file becomes a layer and its original bytes go along; otherwise it
    // becomes the base image.
    if (m_sourceImage)
        addImportedImage(image, AnnotateImageLoading::readImageData(url));
    else
        loadImage(image, url);
    return true;
}

// Returns the new layer's id. Nothing comes back for an unusable image, but also when the image
// became the base, because then there is no layer.
std::optional<QUuid> AnnotateState::addImportedImage(SharedImage image,
                                                     std::optional<QByteArray> sourceData) {
    if (!image || image->isNull())
        return std::nullopt;
    if (!m_sourceImage) {
        loadImage(std::move(image), std::nullopt);
        return std::nullopt;
    }
    // The size in points, not pixels: 800 by 600 pixels at a ratio of 2 are placed as 400 by 300.
    // The negated tests below reject NaN as well as zero.
    const QSizeF size = image->deviceIndependentSize();
    if (!(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    activateCombineMode(m_combine.combineMode());
    const QRectF placement = m_combine.importedImagePlacementBounds(size);
    const QUuid assetId = QUuid::createUuid();
    // Taken before the asset and the item are added, so the undo step holds neither.
    saveState();
    // The asset goes in before the item that refers to it, so the item's picture can be found as
    // soon as the annotations change.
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
    // The placement is remembered before the layout is refreshed.
    m_combine.rememberFreeLayerBounds(item.id, placement);
    m_combine.refreshCombineLayout();
    m_document.setSelectedAnnotationId(item.id);
    m_textEditing.setEditingTextAnnotationId(std::nullopt);
    m_toolStyle.setSelectedTool(AnnotationToolType::selection);
    m_document.setHasUnsavedChanges(true);
    updateImportWarningIfNeeded();
    return item.id;
}

// Counts pixels, not points; ids without a usable picture add nothing. One factor is widened
// before multiplying, as 50000 by 50000 is 2.5 billion and exceeds a 32-bit int.
qint64 AnnotateState::totalEmbeddedImagePixelCount(const QSet<QUuid>& assetIds) const {
    qint64 total = 0;
    for (const auto& id : assetIds)
        if (const auto image = m_document.embeddedImageAssets().value(id); image && !image->isNull())
            total += qint64(image->width()) * image->height();
    return total;
}

SharedImage AnnotateState::embeddedCGImage(const QUuid& assetId) {
    if (auto cached = m_document.embeddedImageDrawingCache().value(assetId))
        return cached;
    auto image = m_document.embeddedImageAssets().value(assetId);
    // Returns before the cache is written, so a picture that arrives later is still found by the
    // next call.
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

// Judges just the assets still in use, each counted once because they form a set, so it has to run
// after the annotation list has changed.
void AnnotateState::updateImportWarningIfNeeded() {
    const auto used = usedEmbeddedImageAssetIDs();
    m_combine.updateImportWarning(used.size(), totalEmbeddedImagePixelCount(used));
}
