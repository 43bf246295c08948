// The undo history's checkpoints: the whole state taken before each edit and put back on undo and redo.
#include "Features/Annotate/State/AnnotateState.h"

#include <type_traits>

AnnotationSnapshot AnnotateState::currentSnapshot() const {
    return {m_document.m_annotations,
            m_document.m_embeddedImageAssets,
            m_document.m_embeddedImageSourceData,
            m_document.m_embeddedImageSnapshotCacheData,
            m_textEditing.autoSizingTextAnnotationIds(),
            m_freeCombineBoundsByAnnotationID,
            m_document.m_selectedAnnotationIds};
}

RotationSnapshot AnnotateState::currentRotationSnapshot() const {
    return {m_sourceImage,
            m_cutoutImage,
            m_isCutoutApplied,
            m_document.m_embeddedImageAssets,
            m_document.m_embeddedImageSourceData,
            m_document.m_embeddedImageSnapshotCacheData,
            m_document.m_annotations,
            m_cropRect,
            m_originalCropRect,
            m_cropAspectRatio,
            m_isCropPortraitOrientation,
            m_didCutoutAutoApplyCrop,
            m_cutoutAutoAppliedCropRect};
}

void AnnotateState::commitOpenTextEdit() {
    if (m_textEditing.editingTextAnnotationId())
        m_textEditing.commitTextEditing();
}

UndoEntry AnnotateState::snapshotLike(const UndoEntry& entry) const {
    return std::visit(
        [this](const auto& snapshot) -> UndoEntry {
            if constexpr (std::is_same_v<std::decay_t<decltype(snapshot)>, RotationSnapshot>)
                return currentRotationSnapshot();
            else
                return currentSnapshot();
        },
        entry);
}

void AnnotateState::restoreSnapshot(const UndoEntry& entry) {
    std::visit(
        [this](const auto& snapshot) {
            if constexpr (std::is_same_v<std::decay_t<decltype(snapshot)>, RotationSnapshot>)
                applyRotationSnapshot(snapshot);
            else
                applySnapshot(snapshot);
        },
        entry);
}

void AnnotateState::saveState() {
    m_history.pushUndoSnapshot(currentSnapshot(), m_document.m_annotations.size());
}

void AnnotateState::dropSelectionAndEditingNotIn(const QList<AnnotationItem>& annotations) {
    QSet<QUuid> present;
    for (const auto& item : annotations)
        present.insert(item.id);
    if (m_textEditing.editingTextAnnotationId() &&
        !present.contains(*m_textEditing.editingTextAnnotationId()))
        m_textEditing.setEditingTextAnnotationId(std::nullopt);
}

void AnnotateState::applySnapshot(const AnnotationSnapshot& s) {
    m_document.writeAnnotations(s.annotations);
    m_document.m_embeddedImageAssets = s.embeddedImageAssets;
    Q_EMIT embeddedImageAssetsChanged();
    m_document.m_embeddedImageSourceData = s.embeddedImageSourceData;
    m_document.m_embeddedImageSnapshotCacheData = s.embeddedImageSnapshotCacheData;
    m_document.m_embeddedImageCGImageCache.clear();
    m_textEditing.setAutoSizingTextAnnotationIds(s.autoSizingTextAnnotationIDs);
    m_freeCombineBoundsByAnnotationID = s.freeCombineBoundsByAnnotationID;
    pruneUnusedEmbeddedAssets();
    m_document.setSelectedAnnotationIds(s.selectedAnnotationIds);
    dropSelectionAndEditingNotIn(s.annotations);
    refreshCombineLayout();
}

void AnnotateState::applyRotationSnapshot(const RotationSnapshot& s) {
    setSourceImage(s.sourceImage);
    setCutoutImage(s.cutoutImage);
    setCutoutApplied(s.isCutoutApplied);
    m_document.m_embeddedImageAssets = s.embeddedImageAssets;
    Q_EMIT embeddedImageAssetsChanged();
    m_document.m_embeddedImageSourceData = s.embeddedImageSourceData;
    m_document.m_embeddedImageSnapshotCacheData = s.embeddedImageSnapshotCacheData;
    m_document.m_embeddedImageCGImageCache.clear();
    m_document.writeAnnotations(s.annotations);
    m_cropRect = s.cropRect;
    m_originalCropRect = s.originalCropRect;
    m_cropAspectRatio = s.cropAspectRatio;
    m_isCropPortraitOrientation = s.isCropPortraitOrientation;
    m_didCutoutAutoApplyCrop = s.didCutoutAutoApplyCrop;
    m_cutoutAutoAppliedCropRect = s.cutoutAutoAppliedCropRect;
    Q_EMIT cropChanged();
    // The crop rectangle belongs to the other orientation now: end crop mode without restoring.
    if (m_isCropActive) {
        m_isCropResizing = false;
        m_isCropShiftLocked = false;
        m_cropInteractionContext.reset();
        m_shouldRestoreSidebarAfterCropInteraction = false;
        setCropActive(false);
        if (m_selectedTool == AnnotationToolType::crop)
            setSelectedTool(AnnotationToolType::selection);
    }
    pruneUnusedEmbeddedAssets();
    m_document.setSelectedAnnotationIds(m_document.m_selectedAnnotationIds);
    dropSelectionAndEditingNotIn(s.annotations);
}

void AnnotateState::setQuickPropertiesControlEditing(bool editing) {
    if (!editing)
        m_history.endGesture();
    else if (!m_history.isGestureOpen() && !quickPropertiesSelectionTargets().isEmpty())
        m_history.beginGesture(currentSnapshot());
}

void AnnotateState::recordQuickPropertiesUndo() {
    if (!m_history.recordGestureStep())
        saveState();
}
