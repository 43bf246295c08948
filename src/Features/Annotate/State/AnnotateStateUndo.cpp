// The undo history's checkpoints: the whole state taken before each edit and put back on undo and redo.
#include "Features/Annotate/State/AnnotateState.h"

#include <type_traits>

// Selection, embedded images and auto-sizing ids travel with the annotations, so that
// applySnapshot can put them back as one consistent set.
AnnotationSnapshot AnnotateState::currentSnapshot() const {
    return {m_document.annotations(), m_document.embeddedImagesSnapshot(),
            m_textEditing.autoSizingTextAnnotationIds(), m_combine.freeCombineBounds(),
            m_document.selectedAnnotationIds()};
}

// Adds what a rotation changes besides the annotations: source image, layer and crop rectangle. It
// holds no auto-sizing ids, free combine bounds or selection, so these are not brought back from
// it.
RotationSnapshot AnnotateState::currentRotationSnapshot() const {
    return {m_sourceImage, m_imageTasks.layerSnapshot(), m_document.embeddedImagesSnapshot(),
            m_document.annotations(), m_crop.rectSnapshot()};
}

void AnnotateState::commitOpenTextEdit() {
    if (m_textEditing.editingTextAnnotationId())
        m_textEditing.commitTextEditing();
}

// Captures the present in the same form as the given entry. A rotation entry needs a rotation
// snapshot as its counterpart, since the other kind has no source image to return to.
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

// Must run before the edit, because it stores the state as it is at the time of the call.
void AnnotateState::saveState() {
    m_history.pushUndoSnapshot(currentSnapshot(), m_document.annotations().size());
}

void AnnotateState::dropSelectionAndEditingNotIn(const QList<AnnotationItem>& annotations) {
    QSet<QUuid> present;
    for (const auto& item : annotations)
        present.insert(item.id);
    // The editing id is cleared without a commit, because the annotation it names is not in the
    // list and there is no text left to trim or store.
    if (m_textEditing.editingTextAnnotationId() &&
        !present.contains(*m_textEditing.editingTextAnnotationId()))
        m_textEditing.setEditingTextAnnotationId(std::nullopt);
}

void AnnotateState::applySnapshot(const AnnotationSnapshot& s) {
    m_document.setAnnotations(s.annotations);
    m_document.restoreEmbeddedImagesSnapshot(s.embeddedImages);
    Q_EMIT embeddedImageAssetsChanged();
    m_textEditing.setAutoSizingTextAnnotationIds(s.autoSizingTextAnnotationIDs);
    m_combine.restoreFreeCombineBounds(s.freeCombineBoundsByAnnotationID);
    // Comes after both the annotations and their images are restored, so pruning works on the
    // restored pair and not on a mix of old and new.
    pruneUnusedEmbeddedAssets();
    m_document.setSelectedAnnotationIds(s.selectedAnnotationIds);
    dropSelectionAndEditingNotIn(s.annotations);
    m_combine.refreshCombineLayout();
}

void AnnotateState::applyRotationSnapshot(const RotationSnapshot& s) {
    setSourceImage(s.sourceImage);
    m_imageTasks.restoreLayerSnapshot(s.cutout);
    m_document.restoreEmbeddedImagesSnapshot(s.embeddedImages);
    Q_EMIT embeddedImageAssetsChanged();
    m_document.setAnnotations(s.annotations);
    m_crop.restoreRectSnapshot(s.crop);
    // The crop rectangle belongs to the other orientation now: end crop mode without restoring.
    if (m_crop.isCropActive()) {
        m_crop.abandonInteraction();
        if (m_toolStyle.selectedTool() == AnnotationToolType::crop)
            m_toolStyle.setSelectedTool(AnnotationToolType::selection);
    }
    pruneUnusedEmbeddedAssets();
    m_document.setSelectedAnnotationIds(m_document.selectedAnnotationIds());
    dropSelectionAndEditingNotIn(s.annotations);
}

// Groups the changes made during one use of a control. The snapshot is taken at the start, before
// the first change, and only if no gesture is open and there is something to change.
void AnnotateState::setQuickPropertiesControlEditing(bool editing) {
    if (!editing)
        m_history.endGesture();
    else if (!m_history.isGestureOpen() && !quickPropertiesSelectionTargets().isEmpty())
        m_history.beginGesture(currentSnapshot());
}

// Inside a gesture the history handles the step itself and returns true; otherwise an ordinary
// undo step is saved.
void AnnotateState::recordQuickPropertiesUndo() {
    if (!m_history.recordGestureStep())
        saveState();
}
