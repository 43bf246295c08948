/*
 * Copies the editor mode, canvas effects, presets and combine settings out of the live state in
 * one pass, so that two moments can be compared as plain values.
 */
#include "AnnotateSidebarSnapshot.h"

AnnotateSidebarSnapshot::AnnotateSidebarSnapshot(const AnnotateState& state) {
    // Fields read through this local come from one copy of the effects; the previews and presets
    // are asked for separately.
    const AnnotationCanvasEffects effects = state.canvasEffects().canvasEffectsSnapshot();
    editorMode = state.viewport().editorMode();
    backgroundStyle = effects.backgroundStyle;
    isBlurredBackgroundEnabled = effects.isBlurredBackgroundEnabled;
    blurredBackgroundEffect = effects.blurredBackgroundEffect;
    padding = effects.padding;
    // Previews stay apart from the settled values, so a change to either one alone makes two
    // snapshots differ.
    previewPadding = state.canvasEffects().previewPadding();
    shadowIntensity = effects.shadowIntensity;
    previewShadowIntensity = state.canvasEffects().previewShadowIntensity();
    cornerRadius = effects.cornerRadius;
    previewCornerRadius = state.canvasEffects().previewCornerRadius();
    imageAlignment = effects.imageAlignment;
    aspectRatio = effects.aspectRatio;
    aspectRatioOrientation = effects.aspectRatioOrientation;
    canvasPresets = state.canvasEffects().canvasPresets();
    selectedCanvasPresetId = state.canvasEffects().selectedCanvasPresetId();
    isSelectedCanvasPresetDirty = state.canvasEffects().isSelectedCanvasPresetDirty();
    defaultCanvasPresetId = state.canvasEffects().defaultCanvasPresetId();
    isCombineMode = state.combine().isCombineMode();
    combineMode = state.combine().combineMode();
    combineDirection = state.combine().combineDirection();
    // Kept beside the chosen direction because the resolved one can change while the choice stays
    // the same.
    combineResolvedDirection = state.combine().combineResolvedDirection();
    combineGap = state.combine().combineGap();
}
