#include "Features/Annotate/State/AnnotateState.h"

#include "Features/Annotate/Models/SystemColors.h"
#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Platform/Foundation/UserDefaults.h"

AnnotateState::AnnotateState(SharedImage image, std::optional<QUrl> url,
                             std::optional<QUuid> quickAccessItemId, std::optional<QUrl> cloudURL,
                             std::optional<QString> cloudKey, bool isCloudStale, UserDefaults& defaults,
                             AnnotateCanvasPresetStore* canvasPresetStore,
                             bool appliesDefaultCanvasPresetOnNewImages, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_sourceImage(std::move(image)), m_sourceURL(std::move(url)),
      m_quickAccessItemId(quickAccessItemId), m_cloudURL(std::move(cloudURL)),
      m_cloudKey(std::move(cloudKey)), m_isCloudStale(isCloudStale),
      m_dragToAppPreparationState(DragToAppPreparationState::ready),
      m_canvasPresetStore(canvasPresetStore ? *canvasPresetStore : AnnotateCanvasPresetStore::shared()),
      m_appliesDefaultCanvasPresetOnNewImages(appliesDefaultCanvasPresetOnNewImages) {
    initializeCommon();
    applyDefaultCanvasPresetForNewImageIfNeeded();
}

AnnotateState::AnnotateState(UserDefaults& defaults, AnnotateCanvasPresetStore* canvasPresetStore,
                             bool appliesDefaultCanvasPresetOnNewImages, QObject* parent)
    : QObject(parent), m_defaults(defaults),
      m_canvasPresetStore(canvasPresetStore ? *canvasPresetStore : AnnotateCanvasPresetStore::shared()),
      m_appliesDefaultCanvasPresetOnNewImages(appliesDefaultCanvasPresetOnNewImages) {
    initializeCommon();
}

AnnotateState::~AnnotateState() = default;

void AnnotateState::mockupWritten() {
    Q_EMIT mockupChanged();
}

void AnnotateState::viewportWritten(ViewportChange change) {
    switch (change) {
    case ViewportChange::editorMode:
        Q_EMIT editorModeChanged();
        break;
    case ViewportChange::showSidebar:
        Q_EMIT showSidebarChanged();
        break;
    case ViewportChange::zoomLevel:
        Q_EMIT zoomLevelChanged();
        break;
    case ViewportChange::panOffset:
        Q_EMIT panOffsetChanged();
        break;
    case ViewportChange::viewportMetrics:
        Q_EMIT viewportMetricsChanged();
        break;
    case ViewportChange::canvasPanningMode:
        Q_EMIT canvasPanningModeChanged();
        break;
    }
}

void AnnotateState::undoWritten(UndoChange change) {
    if (change == UndoChange::canUndo)
        Q_EMIT canUndoChanged();
    else
        Q_EMIT canRedoChanged();
}

void AnnotateState::markDocumentChanged() {
    setHasUnsavedChanges(true);
}

void AnnotateState::initializeCommon() {
    m_strokeColor = SystemColors::red();
    m_combineContentBounds = sourceImageBounds();
    // A stored Boolean is kept; anything else counts as absent and is written back as true.
    const auto readSwitch = [this](const QString& key) {
        const QVariant v = m_defaults.object(key);
        return v.typeId() == QMetaType::Bool ? v.toBool() : true;
    };
    setCropEdgeSnappingEnabled(readSwitch(AnnotateToolDefaultsKeys::cropSnapToEdgesEnabled));
    setHighlighterTextSnappingEnabled(readSwitch(AnnotateToolDefaultsKeys::highlighterTextSnappingEnabled));
    loadSharedAnnotationColor();
    loadSharedAnnotationParameterDefaults();
    loadAnnotationToolProperties();
    loadCanvasPresets();
}

void AnnotateState::writeAnnotations(QList<AnnotationItem> annotations) {
    m_annotations = std::move(annotations);
    // Property edits report their own dirty rectangles; every other write redraws everything.
    if (!m_isApplyingPropertyEdit)
        m_pendingFullCanvasInvalidation = true;
    Q_EMIT annotationsChanged();
}

void AnnotateState::setAnnotations(QList<AnnotationItem> annotations) {
    writeAnnotations(std::move(annotations));
}

qsizetype AnnotateState::indexOf(const QUuid& id) const {
    for (qsizetype i = 0; i < m_annotations.size(); ++i)
        if (m_annotations[i].id == id)
            return i;
    return -1;
}

std::optional<AnnotationItem> AnnotateState::annotation(const QUuid& id) const {
    const auto i = indexOf(id);
    if (i < 0)
        return std::nullopt;
    return m_annotations[i];
}

QList<AnnotationItem> AnnotateState::selectedAnnotationsInOrder() const {
    QList<AnnotationItem> result;
    for (const auto& item : m_annotations)
        if (m_selectedAnnotationIds.contains(item.id))
            result.append(item);
    return result;
}

void AnnotateState::setSelectedAnnotationId(std::optional<QUuid> id) {
    m_selectedAnnotationId = id;
    if (!m_isSynchronizingSelection)
        m_selectedAnnotationIds = id ? QSet<QUuid>{*id} : QSet<QUuid>{};
    Q_EMIT selectionChanged();
}

void AnnotateState::setSelectedAnnotationIds(const QSet<QUuid>& ids) {
    QSet<QUuid> present;
    for (const auto& item : m_annotations)
        if (ids.contains(item.id))
            present.insert(item.id);
    m_isSynchronizingSelection = true;
    m_selectedAnnotationIds = present;
    setSelectedAnnotationId(present.size() == 1 ? std::optional(*present.begin()) : std::nullopt);
    m_isSynchronizingSelection = false;
}

void AnnotateState::setEditingTextAnnotationId(std::optional<QUuid> id) {
    m_editingTextAnnotationId = id;
    if (!id)
        m_textEditingUndoTransaction.reset();
    Q_EMIT editingTextAnnotationIdChanged();
}

void AnnotateState::setHasUnsavedChanges(bool value) {
    m_hasUnsavedChanges = value;
    Q_EMIT hasUnsavedChangesChanged();
}

void AnnotateState::markAsSaved() {
    setHasUnsavedChanges(false);
}

QList<QRectF> AnnotateState::takePendingPropertyEditRects() {
    return std::exchange(m_pendingPropertyEditRects, {});
}

AnnotateState::PendingCanvasInvalidation AnnotateState::consumePendingCanvasInvalidation() {
    return {takePendingPropertyEditRects(), std::exchange(m_pendingFullCanvasInvalidation, false)};
}

qint64 AnnotateState::nextCounterValue() const {
    qint64 highest = 0;
    for (const auto& item : m_annotations)
        if (const auto* c = item.type.as<AnnotationType::Counter>())
            highest = std::max(highest, c->value);
    return highest + 1;
}

void AnnotateState::addAnnotation(const AnnotationItem& item) {
    auto list = m_annotations;
    list.append(item);
    writeAnnotations(std::move(list));
    setHasUnsavedChanges(true);
}
