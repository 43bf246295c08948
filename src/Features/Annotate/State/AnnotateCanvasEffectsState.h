#pragma once

#include "Features/Annotate/Models/AnnotateCanvasPreset.h"
#include "Features/Annotate/Models/AnnotateCanvasPresetPayload.h"
#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Services/Annotation/AnnotationCanvasEffects.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AnnotateCanvasPresetStore;

// The canvas effects, the presets and their previews, and the background images they draw.
// A component of `AnnotateState`; each signal follows every write of its values, also of an
// unchanged one.
class AnnotateCanvasEffectsState : public QObject {
    Q_OBJECT

public:
    // `markDocumentChanged` runs for each user change: the document owns the unsaved mark.
    AnnotateCanvasEffectsState(AnnotateCanvasPresetStore& presetStore,
                               bool appliesDefaultCanvasPresetOnNewImages,
                               std::function<void()> markDocumentChanged, QObject* parent = nullptr);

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

    AnnotationCanvasEffects canvasEffectsSnapshot() const;
    // Bulk assignment of the canvas effects; it neither marks the document changed nor
    // counts as a user change of an automatically applied preset.
    void applyCanvasEffects(const AnnotationCanvasEffects& effects,
                            std::optional<QUuid> preferredSelectedCanvasPresetId = std::nullopt,
                            std::optional<bool> preferredPresetDirtyState = std::nullopt);
    // A user change of the canvas effects: marks the document changed.
    void setCanvasEffects(const AnnotationCanvasEffects& effects);
    // One effect at a time, as the sidebar binds them; each user change marks the document changed.
    void setBackgroundStyle(const BackgroundStyle& style);
    void setBlurredBackgroundEnabled(bool on);
    void setBlurredBackgroundEffect(BlurredBackgroundEffect effect);
    void setPadding(double value);
    void setShadowIntensity(double value);
    void setCanvasCornerRadius(double value);
    void setImageAlignment(ImageAlignment alignment);
    void setAspectRatio(AspectRatioOption ratio);
    void setAspectRatioOrientation(AspectRatioOrientation orientation);
    // Carried in the session only; no change handling.
    void setInset(double value);
    void setAutoBalance(bool on);
    // A slider's value while it is dragged; no change handling, the commit does that.
    void setPreviewPadding(std::optional<double> value);
    void setPreviewInset(std::optional<double> value);
    void setPreviewShadowIntensity(std::optional<double> value);
    void setPreviewCornerRadius(std::optional<double> value);
    double effectivePadding() const;
    double effectiveShadowIntensity() const;
    double effectiveCornerRadius() const;
    bool isBlurredBackgroundEffectActive() const;
    std::optional<QUrl> activeBlurredBackgroundURL() const;
    // The sidebar's no-background choice: no background, frame or ratio to speak of.
    bool isNoneCanvasEffectsActive() const;
    void resetCanvasEffectsToNone();
    // What the canvas draws; it never waits for a load.
    SharedImage cachedBackgroundImage(const QUrl& url) const;
    SharedImage cachedBlurredBackgroundImage(const QUrl& url) const;
    // For export: the cached image, else the file read now (not cached).
    SharedImage backgroundImage(const QUrl& url) const;
    SharedImage blurredBackgroundImage(const QUrl& url) const;
    // Loads a wallpaper preview and hands it to the callback on any thread; the system wallpaper
    // manager's previews when unset.
    std::function<void(const QUrl&, std::function<void(std::optional<QImage>)>)> backgroundPreviewLoader;

    // ---- Canvas presets ----
    enum class CanvasPresetMutationResult {
        success,
        emptyName,
        limitReached,
        payloadUnavailable,
        presetNotFound
    };
    // Display order: newest first, saved and updated presets moved to the front.
    std::optional<AnnotateCanvasPreset> selectedCanvasPreset() const;
    std::optional<AnnotateCanvasPreset> defaultCanvasPreset() const;
    bool canUpdateSelectedCanvasPreset() const;
    bool isDefaultCanvasPreset(const AnnotateCanvasPreset& preset) const;
    QString nextSuggestedCanvasPresetName() const;
    void loadCanvasPresets();
    void recomputeCanvasPresetDirtyState();
    void applyCanvasPreset(const AnnotateCanvasPreset& preset, bool marksUnsaved);
    CanvasPresetMutationResult saveCurrentCanvasAsPreset(const QString& name);
    CanvasPresetMutationResult updateSelectedCanvasPreset();
    bool deleteCanvasPreset(const QUuid& id);
    void setDefaultCanvasPreset(const QUuid& id);
    void clearDefaultCanvasPreset();
    void toggleDefaultCanvasPreset(const QUuid& id);

    // Offset of the image centre from the canvas centre for the alignment (y down).
    QPointF imageOffset(const QSizeF& canvasSize, const QSizeF& imageDisplaySize) const;

    // The default preset on the image the editor opened with, where the editor applies it to new
    // images; for a later image the mark of an earlier application is forgotten first.
    void applyDefaultCanvasPresetForNewImageIfNeeded();
    void applyDefaultCanvasPresetForNewImage();

Q_SIGNALS:
    void changed();
    void backgroundImagesChanged();
    void presetsChanged();

private:
    void writeCanvasEffects(const std::function<void(AnnotationCanvasEffects&)>& change);
    void assignCanvasEffects(const AnnotationCanvasEffects& effects);
    void handleCanvasEffectDidChange();
    void withCanvasEffectChangeTrackingSuspended(const std::function<void()>& body);
    std::optional<AnnotateCanvasPresetPayload> currentCanvasPresetPayload() const;
    void loadBackgroundImage(const QUrl& url);
    void applyLoadedBackgroundImage(const QUrl& url, const std::optional<QImage>& image);
    void refreshCachedBlurredBackgroundImage();
    SharedImage makeBlurredBackgroundImage(const SharedImage& image) const;

    QString uniqueCanvasPresetName(const QString& name, std::optional<QUuid> excludingId) const;
    void restoreCanvasPresetSelection(std::optional<QUuid> preferredSelectedCanvasPresetId,
                                      std::optional<bool> preferredPresetDirtyState);
    void persistCanvasPresets();
    std::optional<AnnotateCanvasPreset> canvasPreset(const std::optional<QUuid>& id) const;

    AnnotateCanvasPresetStore& m_canvasPresetStore;
    bool m_appliesDefaultCanvasPresetOnNewImages = false;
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
    std::function<void()> m_markDocumentChanged;

    // Held weakly by a background load in flight, which lands only while this lives.
    std::shared_ptr<AnnotateCanvasEffectsState*> m_self = std::make_shared<AnnotateCanvasEffectsState*>(this);
};
