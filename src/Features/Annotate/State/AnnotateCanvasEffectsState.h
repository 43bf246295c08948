#pragma once

#include "Features/Annotate/Models/AnnotateCanvasPreset.h"
#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Features/Annotate/Models/AnnotationCanvasEffects.h"

#include <QList>
#include <QUrl>
#include <QUuid>
#include <optional>

// The canvas effects, the presets and their previews, and the background images they draw.
// A component of `AnnotateState`: its data and plain getters; the setters, which signal, stay there.
class AnnotateCanvasEffectsState {
public:
    static constexpr qsizetype canvasPresetLimit = 20;
    std::optional<double> previewPadding() const { return m_previewPadding; }
    std::optional<double> previewInset() const { return m_previewInset; }
    std::optional<double> previewShadowIntensity() const { return m_previewShadowIntensity; }
    std::optional<double> previewCornerRadius() const { return m_previewCornerRadius; }
    std::optional<QUuid> selectedCanvasPresetId() const { return m_selectedCanvasPresetId; }
    bool isSelectedCanvasPresetDirty() const { return m_isSelectedCanvasPresetDirty; }
    bool isDefaultCanvasPresetAutoApplied() const { return m_isDefaultCanvasPresetAutoApplied; }
    const QList<AnnotateCanvasPreset>& canvasPresets() const { return m_canvasPresets; }
    std::optional<QUuid> defaultCanvasPresetId() const { return m_defaultCanvasPresetId; }
    bool isCanvasPresetLimitReached() const { return m_canvasPresets.size() >= canvasPresetLimit; }

protected:
    AnnotationCanvasEffects m_canvasEffects;
    bool m_suppressCanvasEffectChangeTracking = false;
    QList<AnnotateCanvasPreset> m_canvasPresets;
    std::optional<QUuid> m_defaultCanvasPresetId;
    std::optional<QUuid> m_selectedCanvasPresetId;
    bool m_isSelectedCanvasPresetDirty = false;
    bool m_isDefaultCanvasPresetAutoApplied = false;
    std::optional<double> m_previewPadding;
    std::optional<double> m_previewInset;
    std::optional<double> m_previewShadowIntensity;
    std::optional<double> m_previewCornerRadius;
    SharedImage m_cachedBackgroundImage;
    SharedImage m_cachedBlurredImage;
    std::optional<QUrl> m_cachedBackgroundURL;
    std::optional<QUrl> m_loadingBackgroundURL;
};
