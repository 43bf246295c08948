#include "Features/Annotate/State/AnnotateState.h"

#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Models/SystemColors.h"

AnnotateState::AnnotateState(SharedImage image, std::optional<QUrl> url,
                             std::optional<QUuid> quickAccessItemId, std::optional<QUrl> cloudURL,
                             std::optional<QString> cloudKey, bool isCloudStale, UserDefaults& defaults,
                             AnnotateCanvasPresetStore* canvasPresetStore,
                             bool appliesDefaultCanvasPresetOnNewImages, QObject* parent)
    : QObject(parent), AnnotateToolStyleState(defaults),
      AnnotateCanvasEffectsState(canvasPresetStore ? *canvasPresetStore : AnnotateCanvasPresetStore::shared(),
                                 appliesDefaultCanvasPresetOnNewImages),
      m_sourceImage(std::move(image)), m_sourceURL(std::move(url)), m_quickAccessItemId(quickAccessItemId),
      m_cloudURL(std::move(cloudURL)), m_cloudKey(std::move(cloudKey)), m_isCloudStale(isCloudStale),
      m_dragToAppPreparationState(DragToAppPreparationState::ready) {
    initializeCommon();
    applyDefaultCanvasPresetForNewImageIfNeeded();
}

AnnotateState::AnnotateState(UserDefaults& defaults, AnnotateCanvasPresetStore* canvasPresetStore,
                             bool appliesDefaultCanvasPresetOnNewImages, QObject* parent)
    : QObject(parent), AnnotateToolStyleState(defaults),
      AnnotateCanvasEffectsState(canvasPresetStore ? *canvasPresetStore : AnnotateCanvasPresetStore::shared(),
                                 appliesDefaultCanvasPresetOnNewImages) {
    initializeCommon();
}

AnnotateState::~AnnotateState() = default;

QList<QMetaObject::Connection> AnnotateState::connectEveryChange(const QObject* receiver,
                                                                 const QMetaMethod& slot) const {
    QList<QMetaObject::Connection> made;
    for (const QObject* source : std::initializer_list<const QObject*>{this, &m_mockup}) {
        const QMetaObject* meta = source->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0)
                made << QObject::connect(source, method, receiver, slot);
        }
    }
    return made;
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

void AnnotateState::documentWritten(DocumentChange change) {
    switch (change) {
    case DocumentChange::annotations:
        Q_EMIT annotationsChanged();
        break;
    case DocumentChange::selection:
        Q_EMIT selectionChanged();
        break;
    case DocumentChange::hasUnsavedChanges:
        Q_EMIT hasUnsavedChangesChanged();
        break;
    }
}

void AnnotateState::canvasEffectsWritten(CanvasEffectsChange change) {
    switch (change) {
    case CanvasEffectsChange::effects:
        Q_EMIT canvasEffectsChanged();
        break;
    case CanvasEffectsChange::backgroundImages:
        Q_EMIT backgroundImagesChanged();
        break;
    case CanvasEffectsChange::presets:
        Q_EMIT canvasPresetsChanged();
        break;
    }
}

void AnnotateState::toolStyleWritten(ToolStyleChange change) {
    switch (change) {
    case ToolStyleChange::selectedTool:
        Q_EMIT selectedToolChanged();
        break;
    case ToolStyleChange::toolProperties:
        Q_EMIT toolPropertiesChanged();
        break;
    case ToolStyleChange::quorDrawSettings:
        Q_EMIT quorDrawSettingsChanged();
        break;
    }
}

void AnnotateState::toolSelected(AnnotationToolType previous) {
    if (previous == AnnotationToolType::crop && m_selectedTool != AnnotationToolType::crop)
        restoreSidebarAfterCropInteractionIfNeeded();
    syncActiveToolProperties();
    // In-place annotation has no text snapping.
    if (m_selectedTool == AnnotationToolType::highlighter && m_toolSurface == AnnotateToolSurface::editor)
        prepareTextLineProfileIfNeeded();
}

QSizeF AnnotateState::textContentSize() const {
    return effectiveContentBounds().size();
}

void AnnotateState::cropWritten() {
    Q_EMIT cropChanged();
}

void AnnotateState::cropRectChosen(const QRectF& rect) {
    dropAutoCropMarkIfMoved(rect);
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

void AnnotateState::combineWritten(CombineChange change) {
    if (change == CombineChange::layout)
        Q_EMIT combineChanged();
    else
        Q_EMIT importWarningMessageChanged();
}

void AnnotateState::imageTaskWritten(ImageTaskChange change) {
    if (change == ImageTaskChange::cutout)
        Q_EMIT cutoutChanged();
    else
        Q_EMIT imageAnalysisChanged();
}

void AnnotateState::textEditingWritten() {
    Q_EMIT editingTextAnnotationIdChanged();
}

void AnnotateState::recordTextEditUndo(const AnnotationSnapshot& snapshot) {
    pushUndoSnapshot(snapshot, snapshot.annotations.size());
}

QRectF AnnotateState::textLayoutArea() const {
    return m_cropRect ? m_cropRect->normalized() : QRectF(QPointF(0, 0), sourceImageBounds().size());
}

void AnnotateState::activateTool(AnnotationToolType tool) {
    if (m_editingTextAnnotationId)
        commitTextEditing();
    if (tool != AnnotationToolType::selection) {
        setSelectedAnnotationIds({});
        setEditingTextAnnotationId(std::nullopt);
    }
    setSelectedTool(tool);
    if (onToolActivated)
        onToolActivated(tool);
}
