// The undo history: whole-state checkpoints taken before each edit, swapped on undo and redo.
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

AnnotationSnapshot AnnotateState::currentSnapshot() const {
    return {m_annotations,
            m_embeddedImageAssets,
            m_embeddedImageSourceData,
            m_embeddedImageSnapshotCacheData,
            m_autoSizingTextAnnotationIDs,
            m_freeCombineBoundsByAnnotationID,
            m_selectedAnnotationIds};
}

RotationSnapshot AnnotateState::currentRotationSnapshot() const {
    return {m_sourceImage,
            m_cutoutImage,
            m_isCutoutApplied,
            m_embeddedImageAssets,
            m_embeddedImageSourceData,
            m_embeddedImageSnapshotCacheData,
            m_annotations,
            m_cropRect,
            m_originalCropRect,
            m_cropAspectRatio,
            m_isCropPortraitOrientation,
            m_didCutoutAutoApplyCrop,
            m_cutoutAutoAppliedCropRect};
}

void AnnotateState::saveState() {
    pushUndoSnapshot(currentSnapshot(), m_annotations.size());
}

void AnnotateState::setCanUndo(bool v) {
    m_canUndo = v;
    Q_EMIT canUndoChanged();
}

void AnnotateState::setCanRedo(bool v) {
    m_canRedo = v;
    Q_EMIT canRedoChanged();
}

void AnnotateState::pushEntry(UndoEntry entry) {
    m_undoStack.append(std::move(entry));
    if (m_undoStack.size() > undoLimit)
        m_undoStack.remove(0, m_undoStack.size() - undoLimit);
    m_redoStack.clear();
    setCanUndo(true);
    setCanRedo(false);
    setHasUnsavedChanges(true);
}

void AnnotateState::pushUndoSnapshot(AnnotationSnapshot snapshot, qsizetype annotationCount) {
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Undo checkpoint"),
             LogContext{{QStringLiteral("annotations"), QString::number(annotationCount)}});
    pushEntry(std::move(snapshot));
}

void AnnotateState::pushRotationUndo(RotationSnapshot snapshot) {
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Undo checkpoint"),
             LogContext{{QStringLiteral("kind"), QStringLiteral("rotation")}});
    pushEntry(std::move(snapshot));
}

bool AnnotateState::refusesHistoryStepDuringPress(const char* step) const {
    if (!m_isCanvasPressActive)
        return false;
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("History step refused during a canvas press"),
             LogContext{{QStringLiteral("step"), QString::fromLatin1(step)}});
    return true;
}

void AnnotateState::undo() {
    if (refusesHistoryStepDuringPress("undo"))
        return;
    if (m_editingTextAnnotationId)
        commitTextEditing();
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Undo"),
             LogContext{{QStringLiteral("stackDepth"), QString::number(m_undoStack.size())}});
    if (m_undoStack.isEmpty())
        return;
    const UndoEntry entry = m_undoStack.takeLast();
    if (const auto* rotation = std::get_if<RotationSnapshot>(&entry)) {
        m_redoStack.append(currentRotationSnapshot());
        applyRotationSnapshot(*rotation);
    } else {
        m_redoStack.append(currentSnapshot());
        applySnapshot(std::get<AnnotationSnapshot>(entry));
    }
    setCanUndo(!m_undoStack.isEmpty());
    setCanRedo(true);
    // The document now differs from what was saved last, even when it returns to an older state.
    setHasUnsavedChanges(true);
}

void AnnotateState::redo() {
    if (refusesHistoryStepDuringPress("redo"))
        return;
    if (m_editingTextAnnotationId)
        commitTextEditing();
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Redo"),
             LogContext{{QStringLiteral("stackDepth"), QString::number(m_redoStack.size())}});
    if (m_redoStack.isEmpty())
        return;
    const UndoEntry entry = m_redoStack.takeLast();
    if (const auto* rotation = std::get_if<RotationSnapshot>(&entry)) {
        m_undoStack.append(currentRotationSnapshot());
        applyRotationSnapshot(*rotation);
    } else {
        m_undoStack.append(currentSnapshot());
        applySnapshot(std::get<AnnotationSnapshot>(entry));
    }
    setCanUndo(true);
    setCanRedo(!m_redoStack.isEmpty());
    setHasUnsavedChanges(true);
}

void AnnotateState::dropSelectionAndEditingNotIn(const QList<AnnotationItem>& annotations) {
    QSet<QUuid> present;
    for (const auto& item : annotations)
        present.insert(item.id);
    if (m_editingTextAnnotationId && !present.contains(*m_editingTextAnnotationId))
        setEditingTextAnnotationId(std::nullopt);
}

void AnnotateState::applySnapshot(const AnnotationSnapshot& s) {
    writeAnnotations(s.annotations);
    m_embeddedImageAssets = s.embeddedImageAssets;
    Q_EMIT embeddedImageAssetsChanged();
    m_embeddedImageSourceData = s.embeddedImageSourceData;
    m_embeddedImageSnapshotCacheData = s.embeddedImageSnapshotCacheData;
    m_embeddedImageCGImageCache.clear();
    m_autoSizingTextAnnotationIDs = s.autoSizingTextAnnotationIDs;
    m_freeCombineBoundsByAnnotationID = s.freeCombineBoundsByAnnotationID;
    pruneUnusedEmbeddedAssets();
    setSelectedAnnotationIds(s.selectedAnnotationIds);
    dropSelectionAndEditingNotIn(s.annotations);
    refreshCombineLayout();
}

void AnnotateState::applyRotationSnapshot(const RotationSnapshot& s) {
    setSourceImage(s.sourceImage);
    setCutoutImage(s.cutoutImage);
    setCutoutApplied(s.isCutoutApplied);
    m_embeddedImageAssets = s.embeddedImageAssets;
    Q_EMIT embeddedImageAssetsChanged();
    m_embeddedImageSourceData = s.embeddedImageSourceData;
    m_embeddedImageSnapshotCacheData = s.embeddedImageSnapshotCacheData;
    m_embeddedImageCGImageCache.clear();
    writeAnnotations(s.annotations);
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
    setSelectedAnnotationIds(m_selectedAnnotationIds);
    dropSelectionAndEditingNotIn(s.annotations);
}

void AnnotateState::recordTextEditingUndoIfNeeded(const QUuid& id, const QString& newText) {
    auto& t = m_textEditingUndoTransaction;
    if (!t || t->annotationId != id || t->didRecordUndo || newText == t->originalText)
        return;
    pushUndoSnapshot(t->snapshotBeforeEdit, t->snapshotBeforeEdit.annotations.size());
    t->didRecordUndo = true;
}

void AnnotateState::setQuickPropertiesControlEditing(bool editing) {
    if (editing) {
        if (m_isQuickPropertiesGestureEditing || quickPropertiesSelectionTargets().isEmpty())
            return;
        m_isQuickPropertiesGestureEditing = true;
        m_quickPropertiesGestureUndoSnapshot = currentSnapshot();
    } else {
        m_isQuickPropertiesGestureEditing = false;
        m_quickPropertiesGestureUndoSnapshot.reset();
    }
}

void AnnotateState::recordQuickPropertiesUndo() {
    if (m_quickPropertiesGestureUndoSnapshot) {
        auto snapshot = std::move(*m_quickPropertiesGestureUndoSnapshot);
        m_quickPropertiesGestureUndoSnapshot.reset();
        const auto count = snapshot.annotations.size();
        pushUndoSnapshot(std::move(snapshot), count);
    } else if (!m_isQuickPropertiesGestureEditing) {
        saveState();
    }
}
