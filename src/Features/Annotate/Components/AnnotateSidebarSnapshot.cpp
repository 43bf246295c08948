#include "AnnotateSidebarSnapshot.h"

AnnotateSidebarSnapshot::AnnotateSidebarSnapshot(const AnnotateState& state) {
    const AnnotationCanvasEffects effects = state.canvasEffectsSnapshot();
    editorMode = state.viewport().editorMode();
    backgroundStyle = effects.backgroundStyle;
    isBlurredBackgroundEnabled = effects.isBlurredBackgroundEnabled;
    blurredBackgroundEffect = effects.blurredBackgroundEffect;
    padding = effects.padding;
    previewPadding = state.previewPadding();
    shadowIntensity = effects.shadowIntensity;
    previewShadowIntensity = state.previewShadowIntensity();
    cornerRadius = effects.cornerRadius;
    previewCornerRadius = state.previewCornerRadius();
    imageAlignment = effects.imageAlignment;
    aspectRatio = effects.aspectRatio;
    aspectRatioOrientation = effects.aspectRatioOrientation;
    canvasPresets = state.canvasPresets();
    selectedCanvasPresetId = state.selectedCanvasPresetId();
    isSelectedCanvasPresetDirty = state.isSelectedCanvasPresetDirty();
    defaultCanvasPresetId = state.defaultCanvasPresetId();
    isCombineMode = state.isCombineMode();
    combineMode = state.combineMode();
    combineDirection = state.combineDirection();
    combineResolvedDirection = state.combineResolvedDirection();
    combineGap = state.combineGap();
}
