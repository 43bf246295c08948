// The undo history's checkpoints: the whole state taken before each edit and put back on undo and redo.
#include "Features/Annotate/State/AnnotateState.h"

#include <type_traits>

AnnotationSnapshot AnnotateState::currentSnapshot() const {
    return {m_document.m_annotations,
            m_document.m_embeddedImageAssets,
            m_document.m_embeddedImageSourceData,
            m_document.m_embeddedImageSnapshotCacheData,
            m_textEditing.autoSizingTextAnnotationIds(),
            m_combine.m_freeCombineBoundsByAnnotationID,
            m_document.m_selectedAnnotationIds};
}

RotationSnapshot AnnotateState::currentRotationSnapshot() const {
    return {m_sourceImage,
            m_imageTasks.m_cutoutImage,
            m_imageTasks.m_isCutoutApplied,
            m_document.m_embeddedImageAssets,
            m_document.m_embeddedImageSourceData,
            m_document.m_embeddedImageSnapshotCacheData,
            m_document.m_annotations,
            m_crop.m_cropRect,
            m_crop.m_originalCropRect,
            m_crop.m_cropAspectRatio,
            m_crop.m_isCropPortraitOrientation,
            m_imageTasks.m_didCutoutAutoApplyCrop,
            m_imageTasks.m_cutoutAutoAppliedCropRect};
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
    m_combine.m_freeCombineBoundsByAnnotationID = s.freeCombineBoundsByAnnotationID;
    pruneUnusedEmbeddedAssets();
    m_document.setSelectedAnnotationIds(s.selectedAnnotationIds);
    dropSelectionAndEditingNotIn(s.annotations);
    m_combine.refreshCombineLayout();
}

void AnnotateState::applyRotationSnapshot(const RotationSnapshot& s) {
    setSourceImage(s.sourceImage);
    m_imageTasks.setCutoutImage(s.cutoutImage);
    m_imageTasks.setCutoutApplied(s.isCutoutApplied);
    m_document.m_embeddedImageAssets = s.embeddedImageAssets;
    Q_EMIT embeddedImageAssetsChanged();
    m_document.m_embeddedImageSourceData = s.embeddedImageSourceData;
    m_document.m_embeddedImageSnapshotCacheData = s.embeddedImageSnapshotCacheData;
    m_document.m_embeddedImageCGImageCache.clear();
    m_document.writeAnnotations(s.annotations);
    m_crop.m_cropRect = s.cropRect;
    m_crop.m_originalCropRect = s.originalCropRect;
    m_crop.m_cropAspectRatio = s.cropAspectRatio;
    m_crop.m_isCropPortraitOrientation = s.isCropPortraitOrientation;
    m_imageTasks.m_didCutoutAutoApplyCrop = s.didCutoutAutoApplyCrop;
    m_imageTasks.m_cutoutAutoAppliedCropRect = s.cutoutAutoAppliedCropRect;
    Q_EMIT m_crop.changed();
    // The crop rectangle belongs to the other orientation now: end crop mode without restoring.
    if (m_crop.m_isCropActive) {
        m_crop.m_isCropResizing = false;
        m_crop.m_isCropShiftLocked = false;
        m_crop.m_cropInteractionContext.reset();
        m_crop.m_shouldRestoreSidebarAfterCropInteraction = false;
        m_crop.setCropActive(false);
        if (m_toolStyle.m_selectedTool == AnnotationToolType::crop)
            m_toolStyle.setSelectedTool(AnnotationToolType::selection);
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
