#pragma once

#include "Features/Annotate/State/AnnotateState.h"

#include <QList>
#include <QUuid>

#include <optional>

// The editor values the sidebar's own controls display. The sidebar refreshes only when a new
// snapshot differs from the last one, so annotation edits never reach it.
struct AnnotateSidebarSnapshot {
    AnnotateState::EditorMode editorMode = AnnotateState::EditorMode::annotate;
    BackgroundStyle backgroundStyle;
    bool isBlurredBackgroundEnabled = false;
    BlurredBackgroundEffect blurredBackgroundEffect = BlurredBackgroundEffect::soft;
    double padding = 0;
    std::optional<double> previewPadding;
    double shadowIntensity = 0;
    std::optional<double> previewShadowIntensity;
    double cornerRadius = 0;
    std::optional<double> previewCornerRadius;
    ImageAlignment imageAlignment = ImageAlignment::center;
    AspectRatioOption aspectRatio = AspectRatioOption::automatic;
    AspectRatioOrientation aspectRatioOrientation = AspectRatioOrientation::horizontal;
    QList<AnnotateCanvasPreset> canvasPresets;
    std::optional<QUuid> selectedCanvasPresetId;
    bool isSelectedCanvasPresetDirty = false;
    std::optional<QUuid> defaultCanvasPresetId;
    bool isCombineMode = false;
    CombineImagesMode combineMode = CombineImagesMode::autoStitch;
    CombineImagesDirection combineDirection = CombineImagesDirection::smart;
    CombineImagesDirection combineResolvedDirection = CombineImagesDirection::horizontal;
    double combineGap = 0;

    AnnotateSidebarSnapshot() = default;
    explicit AnnotateSidebarSnapshot(const AnnotateState& state);

    // Field by field in declaration order, floats exactly.
    bool operator==(const AnnotateSidebarSnapshot&) const = default;
};
