// Crop mode: the crop rectangle, ratio presets, cancel, revert and apply.
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

// Both tests are needed: applyCrop makes the crop inactive without choosing another tool.
bool AnnotateState::isCropInteractionActive() const {
    return m_toolStyle.m_selectedTool == AnnotationToolType::crop && m_crop.m_isCropActive;
}

void AnnotateState::setCropEdgeSnappingEnabled(bool on) {
    m_crop.m_isCropEdgeSnappingEnabled = on;
    m_defaults.set(AnnotateToolDefaultsKeys::cropSnapToEdgesEnabled, on);
}

void AnnotateState::setHighlighterTextSnappingEnabled(bool on) {
    m_crop.m_isHighlighterTextSnappingEnabled = on;
    m_defaults.set(AnnotateToolDefaultsKeys::highlighterTextSnappingEnabled, on);
    // Switching off keeps a computed profile.
    if (on && m_toolStyle.m_selectedTool == AnnotationToolType::highlighter)
        m_crop.prepareTextLineProfileIfNeeded();
}

void AnnotateState::clearCutoutAutoCropTracking() {
    m_imageTasks.m_didCutoutAutoApplyCrop = false;
    m_imageTasks.m_cutoutAutoAppliedCropRect.reset();
}

// The automatic crop mark lasts only while the rectangle still matches the one the cut-out set.
// Once the user has moved it, the crop counts as the user's own and later cut-out changes must
// leave it alone.
void AnnotateState::dropAutoCropMarkIfMoved(const QRectF& rect) {
    if (m_imageTasks.m_didCutoutAutoApplyCrop && m_imageTasks.m_cutoutAutoAppliedCropRect &&
        !AnnotateCropState::approximatelyEqual(rect, *m_imageTasks.m_cutoutAutoAppliedCropRect))
        clearCutoutAutoCropTracking();
}

void AnnotateState::beginCropInteraction() {
    if (m_textEditing.editingTextAnnotationId())
        m_textEditing.commitTextEditing();
    // Captured once per interaction, so a repeated call keeps the first state, the one cancelCrop
    // returns to. It has to come before the lines below that clear the selection and change the
    // tool. An already selected crop tool is stored as selection, so that restoring never leads
    // back into crop mode.
    if (!m_crop.m_cropInteractionContext)
        m_crop.m_cropInteractionContext = AnnotateCropState::CropInteractionContext{
            m_toolStyle.m_selectedTool == AnnotationToolType::crop ? AnnotationToolType::selection
                                                                   : m_toolStyle.m_selectedTool,
            m_document.m_selectedAnnotationIds, m_crop.m_cropRect, m_imageTasks.m_didCutoutAutoApplyCrop,
            m_imageTasks.m_cutoutAutoAppliedCropRect};
    collapseSidebarForCropInteraction();
    m_document.setSelectedAnnotationIds({});
    m_textEditing.setEditingTextAnnotationId(std::nullopt);
    m_toolStyle.setSelectedTool(AnnotationToolType::crop);
    // With no image the crop tool is still chosen, but no rectangle is set up.
    if (!m_sourceImage)
        return;
    if (!m_crop.m_cropRect) {
        initializeCrop();
    } else {
        // An existing crop is the starting point of this interaction instead of the full image.
        m_crop.m_originalCropRect = m_crop.m_cropRect;
        m_crop.setCropActive(true);
    }
    m_crop.m_isCropResizing = false;
    m_crop.m_isCropShiftLocked = false;
    m_crop.prepareCropEdgeProfileIfNeeded();
}

void AnnotateState::collapseSidebarForCropInteraction() {
    if (!m_viewport.showSidebar())
        return;
    // Set only when the sidebar was open, so a sidebar the user had closed stays closed
    // afterwards.
    m_crop.m_shouldRestoreSidebarAfterCropInteraction = true;
    m_viewport.setShowSidebar(false);
}

void AnnotateState::initializeCrop() {
    const QSizeF size = sourceImageBounds().size();
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Crop initialized"),
            LogContext{{QStringLiteral("imageSize"), LogText::size(size)}});
    // Only the size comes from the image bounds; the crop starts at the origin and covers the
    // whole image.
    m_crop.m_originalCropRect = QRectF(QPointF(0, 0), size);
    m_crop.m_cropRect = m_crop.m_originalCropRect;
    m_crop.setCropActive(true);
}

void AnnotateState::cancelCrop() {
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Crop cancelled"));
    // The crop and its automatic mark go back together, so that the mark still describes the crop
    // it belongs to. With no saved context there is nothing to return to, and both are dropped.
    if (m_crop.m_cropInteractionContext) {
        m_crop.m_cropRect = m_crop.m_cropInteractionContext->cropRect;
        m_imageTasks.m_didCutoutAutoApplyCrop = m_crop.m_cropInteractionContext->didCutoutAutoApplyCrop;
        m_imageTasks.m_cutoutAutoAppliedCropRect = m_crop.m_cropInteractionContext->cutoutAutoAppliedCropRect;
    } else {
        m_crop.m_cropRect.reset();
        clearCutoutAutoCropTracking();
    }
    m_crop.m_originalCropRect.reset();
    m_crop.m_isCropResizing = false;
    m_crop.m_isCropShiftLocked = false;
    m_crop.setCropActive(false);
    restoreSidebarAfterCropInteractionIfNeeded();
    // Comes last because it empties the interaction context that the lines above read.
    restoreContextAfterCropInteraction();
}

// Resets rectangle, ratio and orientation but stays in crop mode. The interaction context is left
// alone, so cancelCrop can still bring back the crop from before the interaction.
void AnnotateState::revertCropToOriginalBounds() {
    if (!m_sourceImage)
        return;
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Crop reverted to original bounds"));
    m_crop.m_cropRect = QRectF(QPointF(0, 0), sourceImageBounds().size());
    m_crop.m_originalCropRect = m_crop.m_cropRect;
    m_crop.m_cropAspectRatio = CropAspectRatio::free;
    m_crop.m_isCropPortraitOrientation = false;
    m_crop.m_isCropResizing = false;
    m_crop.m_isCropShiftLocked = false;
    clearCutoutAutoCropTracking();
    m_crop.setCropActive(true);
}

void AnnotateState::applyCrop() {
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Crop applied"),
            LogContext{{QStringLiteral("rect"), m_crop.m_cropRect ? LogText::size(m_crop.m_cropRect->size())
                                                                  : QStringLiteral("nil")}});
    // The crop as it stood before this interaction; a changed crop is one undo step back to it.
    RotationSnapshot before = currentRotationSnapshot();
    // The live snapshot already holds the edited crop, so its crop fields are replaced with those
    // saved when the interaction began.
    before.cropRect =
        m_crop.m_cropInteractionContext ? m_crop.m_cropInteractionContext->cropRect : std::nullopt;
    before.didCutoutAutoApplyCrop =
        m_crop.m_cropInteractionContext && m_crop.m_cropInteractionContext->didCutoutAutoApplyCrop;
    before.cutoutAutoAppliedCropRect = m_crop.m_cropInteractionContext
                                           ? m_crop.m_cropInteractionContext->cutoutAutoAppliedCropRect
                                           : std::nullopt;
    before.originalCropRect.reset();
    if (m_crop.m_cropRect)
        dropAutoCropMarkIfMoved(*m_crop.m_cropRect);
    const QRectF whole(QPointF(0, 0), sourceImageBounds().size());
    // A missing crop counts as the whole image. On an 800 by 600 image, going from no crop to (0,
    // 0, 800, 600) therefore adds no undo step, while a crop to (0, 0, 400, 600) adds one.
    if (!AnnotateCropState::approximatelyEqual(before.cropRect.value_or(whole),
                                               m_crop.m_cropRect.value_or(whole), 0.001))
        m_history.pushRotationUndo(std::move(before));
    m_crop.setCropActive(false);
    m_document.setHasUnsavedChanges(true);
    restoreSidebarAfterCropInteractionIfNeeded();
}

void AnnotateState::restoreContextAfterCropInteraction() {
    // Reads and empties the context in one step, so the next beginCropInteraction captures a fresh
    // one.
    const auto context = std::exchange(m_crop.m_cropInteractionContext, std::nullopt);
    m_crop.m_originalCropRect.reset();
    AnnotationToolType tool = context ? context->selectedTool : AnnotationToolType::selection;
    if (tool == AnnotationToolType::crop)
        tool = AnnotationToolType::selection;
    m_toolStyle.setSelectedTool(tool);
    m_document.setSelectedAnnotationIds(context ? context->selectedAnnotationIds : QSet<QUuid>{});
}

void AnnotateState::restoreSidebarAfterCropInteractionIfNeeded() {
    if (!m_crop.m_shouldRestoreSidebarAfterCropInteraction)
        return;
    m_crop.m_shouldRestoreSidebarAfterCropInteraction = false;
    // The sidebar may have been opened again during the crop; then there is nothing to do.
    if (!m_viewport.showSidebar())
        m_viewport.setShowSidebar(true);
}
