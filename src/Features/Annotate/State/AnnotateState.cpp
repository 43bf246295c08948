#include "Features/Annotate/State/AnnotateState.h"

#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Models/SystemColors.h"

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

QList<const QObject*> AnnotateState::changeSources() const {
    return {this,    &m_document, &m_history,    &m_textEditing,   &m_viewport, &m_mockup,
            &m_crop, &m_combine,  &m_imageTasks, &m_canvasEffects, &m_toolStyle};
}

QList<QMetaObject::Connection> AnnotateState::connectEveryChange(const QObject* receiver,
                                                                 const QMetaMethod& slot) const {
    QList<QMetaObject::Connection> made;
    for (const QObject* source : changeSources()) {
        const QMetaObject* meta = source->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0)
                made << QObject::connect(source, method, receiver, slot);
        }
    }
    return made;
}

void AnnotateState::disconnectEveryChange(const QObject* receiver) const {
    for (const QObject* source : changeSources())
        QObject::disconnect(source, nullptr, receiver, nullptr);
}

void AnnotateState::blockEveryChange(bool block) {
    // The sources are this object and its members, none of them const.
    for (const QObject* source : changeSources())
        const_cast<QObject*>(source)->blockSignals(block);
}

void AnnotateState::toolSelected(AnnotationToolType previous) {
    if (previous == AnnotationToolType::crop && m_toolStyle.m_selectedTool != AnnotationToolType::crop)
        restoreSidebarAfterCropInteractionIfNeeded();
    m_toolStyle.syncActiveToolProperties();
    // In-place annotation has no text snapping.
    if (m_toolStyle.m_selectedTool == AnnotationToolType::highlighter &&
        m_toolStyle.m_toolSurface == AnnotateToolSurface::editor)
        m_crop.prepareTextLineProfileIfNeeded();
}

void AnnotateState::markDocumentChanged() {
    m_document.setHasUnsavedChanges(true);
}

void AnnotateState::initializeCommon() {
    m_toolStyle.m_strokeColor = SystemColors::red();
    m_combine.m_combineContentBounds = sourceImageBounds();
    // A stored Boolean is kept; anything else counts as absent and is written back as true.
    const auto readSwitch = [this](const QString& key) {
        const QVariant v = m_defaults.object(key);
        return v.typeId() == QMetaType::Bool ? v.toBool() : true;
    };
    setCropEdgeSnappingEnabled(readSwitch(AnnotateToolDefaultsKeys::cropSnapToEdgesEnabled));
    setHighlighterTextSnappingEnabled(readSwitch(AnnotateToolDefaultsKeys::highlighterTextSnappingEnabled));
    m_toolStyle.loadSharedAnnotationColor();
    m_toolStyle.loadSharedAnnotationParameterDefaults();
    m_toolStyle.loadAnnotationToolProperties();
    m_canvasEffects.loadCanvasPresets();
}

QRectF AnnotateState::textLayoutArea() const {
    return m_crop.m_cropRect ? m_crop.m_cropRect->normalized()
                             : QRectF(QPointF(0, 0), sourceImageBounds().size());
}

void AnnotateState::activateTool(AnnotationToolType tool) {
    if (m_textEditing.editingTextAnnotationId())
        m_textEditing.commitTextEditing();
    if (tool != AnnotationToolType::selection) {
        m_document.setSelectedAnnotationIds({});
        m_textEditing.setEditingTextAnnotationId(std::nullopt);
    }
    m_toolStyle.setSelectedTool(tool);
    if (onToolActivated)
        onToolActivated(tool);
}
