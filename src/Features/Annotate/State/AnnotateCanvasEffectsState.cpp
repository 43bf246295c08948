// The canvas effects the sidebar edits one by one, their slider previews, and the wallpaper
// pipeline: a background preview loaded off the main thread, cached, and blurred once per image.
#include "Features/Annotate/State/AnnotateCanvasEffectsState.h"
#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/State/AnnotateImageLoading.h"
#include "Shared/Wallpaper/SystemWallpaperManager.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>

// Keeps the live canvas effects and the two images derived from the background style. An effect
// setter writes through one helper that signals, then refreshes images where needed, then runs the
// change handler, which updates the preset's dirty flag and marks the document unless tracking is
// suspended. Wallpaper results come back through the main event loop and are dropped when their
// URL is no longer the awaited one. Drawing asks for cached images and may get null; export falls
// back to reading the file. Bulk writes go through the same setters, so the caches follow them
// too.
AnnotateCanvasEffectsState::AnnotateCanvasEffectsState(AnnotateCanvasPresetStore& presetStore,
                                                       bool appliesDefaultCanvasPresetOnNewImages,
                                                       std::function<void()> markDocumentChanged,
                                                       QObject* parent)
    : QObject(parent), m_canvasPresetStore(presetStore),
      m_appliesDefaultCanvasPresetOnNewImages(appliesDefaultCanvasPresetOnNewImages),
      m_markDocumentChanged(std::move(markDocumentChanged)) {}

AnnotationCanvasEffects AnnotateCanvasEffectsState::canvasEffectsSnapshot() const {
    return m_canvasEffects;
}

// Tracking stays on here, so several setters each call the mark callback during one assignment;
// the callback has to tolerate repeated calls.
void AnnotateCanvasEffectsState::setCanvasEffects(const AnnotationCanvasEffects& effects) {
    assignCanvasEffects(effects);
}

// Leaves the document unmarked because the setters run under suspension, then drops slider
// previews, which would otherwise hide the new values, and picks the preset selection last, when
// the final effects can be compared with the stored presets.
void AnnotateCanvasEffectsState::applyCanvasEffects(const AnnotationCanvasEffects& effects,
                                                    std::optional<QUuid> preferredSelectedCanvasPresetId,
                                                    std::optional<bool> preferredPresetDirtyState) {
    AnnotationCanvasEffects applied = effects;
    // A blur flag is kept only where the style supports it, so a plain style with the flag set
    // ends up with blur off.
    applied.isBlurredBackgroundEnabled =
        effects.isBlurredBackgroundEnabled && effects.backgroundStyle.supportsBlurredBackgroundEffect();
    withCanvasEffectChangeTrackingSuspended([&] { assignCanvasEffects(applied); });
    m_isDefaultCanvasPresetAutoApplied = false;
    m_previewPadding.reset();
    m_previewInset.reset();
    m_previewShadowIntensity.reset();
    m_previewCornerRadius.reset();
    restoreCanvasPresetSelection(preferredSelectedCanvasPresetId, preferredPresetDirtyState);
}

// The signal goes out before the calling setter has refreshed images or the dirty flag, so a
// directly connected listener can still see the earlier state of those; their own signals follow.
void AnnotateCanvasEffectsState::writeCanvasEffects(
    const std::function<void(AnnotationCanvasEffects&)>& change) {
    change(m_canvasEffects);
    Q_EMIT changed();
}

// The dirty flag is recomputed even under suspension, since it describes the canvas and not who
// changed it. Only the document mark and the auto-applied flag depend on a tracked change.
void AnnotateCanvasEffectsState::handleCanvasEffectDidChange() {
    recomputeCanvasPresetDirtyState();
    if (m_suppressCanvasEffectChangeTracking)
        return;
    m_isDefaultCanvasPresetAutoApplied = false;
    m_markDocumentChanged();
}

// Puts back the earlier value instead of false, so a nested call doesn't switch tracking on again
// while the outer body is still running.
void AnnotateCanvasEffectsState::withCanvasEffectChangeTrackingSuspended(const std::function<void()>& body) {
    const bool previous = m_suppressCanvasEffectChangeTracking;
    m_suppressCanvasEffectChangeTracking = true;
    body();
    m_suppressCanvasEffectChangeTracking = previous;
}

void AnnotateCanvasEffectsState::assignCanvasEffects(const AnnotationCanvasEffects& e) {
    // Each through its setter, so that the background pipeline follows.
    setBackgroundStyle(e.backgroundStyle);
    setBlurredBackgroundEnabled(e.isBlurredBackgroundEnabled);
    setBlurredBackgroundEffect(e.blurredBackgroundEffect);
    setPadding(e.padding);
    setInset(e.inset);
    setAutoBalance(e.autoBalance);
    setShadowIntensity(e.shadowIntensity);
    setCanvasCornerRadius(e.cornerRadius);
    setImageAlignment(e.imageAlignment);
    setAspectRatio(e.aspectRatio);
    setAspectRatioOrientation(e.aspectRatioOrientation);
}

// The load or the cache reset comes before the blur refresh, so the refresh never blurs the
// previous style's image.
void AnnotateCanvasEffectsState::setBackgroundStyle(const BackgroundStyle& style) {
    writeCanvasEffects([&](AnnotationCanvasEffects& e) { e.backgroundStyle = style; });
    // Both of these styles must yield an image URL, because the optional is dereferenced without a
    // test.
    if (style.as<BackgroundStyle::Wallpaper>() || style.as<BackgroundStyle::Blurred>()) {
        loadBackgroundImage(*style.blurredEffectImageURL());
    } else {
        m_cachedBackgroundImage.reset();
        m_cachedBlurredImage.reset();
        m_cachedBackgroundURL.reset();
        // With no URL awaited, a load still running for the earlier style finds no match on
        // arrival and is discarded.
        m_loadingBackgroundURL.reset();
        Q_EMIT backgroundImagesChanged();
    }
    // Switching blur off goes through its setter, which already refreshes the blurred image, so
    // the refresh is needed only in the other branch.
    if (!style.supportsBlurredBackgroundEffect() && m_canvasEffects.isBlurredBackgroundEnabled)
        setBlurredBackgroundEnabled(false);
    else
        refreshCachedBlurredBackgroundImage();
    handleCanvasEffectDidChange();
}

void AnnotateCanvasEffectsState::setBlurredBackgroundEnabled(bool on) {
    writeCanvasEffects([&](AnnotationCanvasEffects& e) { e.isBlurredBackgroundEnabled = on; });
    refreshCachedBlurredBackgroundImage();
    handleCanvasEffectDidChange();
}

// The blurred image depends on the effect as well as on the source, so it is rebuilt from the
// cached background without a new load.
void AnnotateCanvasEffectsState::setBlurredBackgroundEffect(BlurredBackgroundEffect effect) {
    writeCanvasEffects([&](AnnotationCanvasEffects& e) { e.blurredBackgroundEffect = effect; });
    refreshCachedBlurredBackgroundImage();
    handleCanvasEffectDidChange();
}

void AnnotateCanvasEffectsState::setPadding(double value) {
    writeCanvasEffects([&](AnnotationCanvasEffects& e) { e.padding = value; });
    handleCanvasEffectDidChange();
}

void AnnotateCanvasEffectsState::setShadowIntensity(double value) {
    writeCanvasEffects([&](AnnotationCanvasEffects& e) { e.shadowIntensity = value; });
    handleCanvasEffectDidChange();
}

void AnnotateCanvasEffectsState::setCanvasCornerRadius(double value) {
    writeCanvasEffects([&](AnnotationCanvasEffects& e) { e.cornerRadius = value; });
    handleCanvasEffectDidChange();
}

void AnnotateCanvasEffectsState::setImageAlignment(ImageAlignment alignment) {
    writeCanvasEffects([&](AnnotationCanvasEffects& e) { e.imageAlignment = alignment; });
    handleCanvasEffectDidChange();
}

void AnnotateCanvasEffectsState::setAspectRatio(AspectRatioOption ratio) {
    writeCanvasEffects([&](AnnotationCanvasEffects& e) { e.aspectRatio = ratio; });
    handleCanvasEffectDidChange();
}

void AnnotateCanvasEffectsState::setAspectRatioOrientation(AspectRatioOrientation orientation) {
    writeCanvasEffects([&](AnnotationCanvasEffects& e) { e.aspectRatioOrientation = orientation; });
    handleCanvasEffectDidChange();
}

// Signals the new value but skips the change handler: the preset payload has no inset, so the
// dirty flag can't depend on it.
void AnnotateCanvasEffectsState::setInset(double value) {
    writeCanvasEffects([&](AnnotationCanvasEffects& e) { e.inset = value; });
}

void AnnotateCanvasEffectsState::setAutoBalance(bool on) {
    writeCanvasEffects([&](AnnotationCanvasEffects& e) { e.autoBalance = on; });
}

void AnnotateCanvasEffectsState::setPreviewPadding(std::optional<double> v) {
    m_previewPadding = v;
    Q_EMIT changed();
}

void AnnotateCanvasEffectsState::setPreviewInset(std::optional<double> v) {
    m_previewInset = v;
    Q_EMIT changed();
}

void AnnotateCanvasEffectsState::setPreviewShadowIntensity(std::optional<double> v) {
    m_previewShadowIntensity = v;
    Q_EMIT changed();
}

void AnnotateCanvasEffectsState::setPreviewCornerRadius(std::optional<double> v) {
    m_previewCornerRadius = v;
    Q_EMIT changed();
}

// A preview wins whenever it is set, even at 0: with padding 40 stored and a preview of 0 the
// result is 0, and clearing the preview gives 40 again.
double AnnotateCanvasEffectsState::effectivePadding() const {
    return m_previewPadding.value_or(m_canvasEffects.padding);
}

double AnnotateCanvasEffectsState::effectiveShadowIntensity() const {
    return m_previewShadowIntensity.value_or(m_canvasEffects.shadowIntensity);
}

double AnnotateCanvasEffectsState::effectiveCornerRadius() const {
    return m_previewCornerRadius.value_or(m_canvasEffects.cornerRadius);
}

// Uses the exporter's own test, so the editor and the export agree on when the blur applies.
bool AnnotateCanvasEffectsState::isBlurredBackgroundEffectActive() const {
    return AnnotateExporter::isBlurredBackgroundEffectActive(m_canvasEffects);
}

std::optional<QUrl> AnnotateCanvasEffectsState::activeBlurredBackgroundURL() const {
    return isBlurredBackgroundEffectActive() ? m_canvasEffects.backgroundStyle.blurredEffectImageURL()
                                             : std::nullopt;
}

// The tolerance absorbs rounding: a padding of 0.00005 still counts as none, 0.001 does not.
// Inset, auto balance, alignment and orientation have no say in the answer.
bool AnnotateCanvasEffectsState::isNoneCanvasEffectsActive() const {
    const auto& e = m_canvasEffects;
    constexpr double tolerance = 0.0001;
    return e.backgroundStyle.isNone() && std::abs(e.padding) <= tolerance &&
           std::abs(e.shadowIntensity) <= tolerance && std::abs(e.cornerRadius) <= tolerance &&
           e.aspectRatio == AspectRatioOption::automatic;
}

// Empty when the background style has no storable form; callers must handle that. The blur field
// records whether the blur is in effect, not the raw flag, so a flag without effect doesn't make
// two payloads differ.
std::optional<AnnotateCanvasPresetPayload> AnnotateCanvasEffectsState::currentCanvasPresetPayload() const {
    const auto style = CodableBackgroundStyle::from(m_canvasEffects.backgroundStyle);
    if (!style)
        return std::nullopt;
    const auto& e = m_canvasEffects;
    return AnnotateCanvasPresetPayload{*style,
                                       isBlurredBackgroundEffectActive(),
                                       e.blurredBackgroundEffect,
                                       e.padding,
                                       e.shadowIntensity,
                                       e.cornerRadius,
                                       e.aspectRatio,
                                       e.aspectRatioOrientation};
}

// The setters run suspended so that the mark is decided once, from the net difference between the
// payloads: resetting a canvas that is already plain leaves the document unmarked. Inset, auto
// balance and alignment keep their values.
void AnnotateCanvasEffectsState::resetCanvasEffectsToNone() {
    const auto before = currentCanvasPresetPayload();
    withCanvasEffectChangeTrackingSuspended([&] {
        setBackgroundStyle(BackgroundStyle());
        setBlurredBackgroundEnabled(false);
        setBlurredBackgroundEffect(BlurredBackgroundEffect::soft);
        setPadding(0);
        setShadowIntensity(0);
        setCanvasCornerRadius(0);
        setAspectRatio(AspectRatioOption::automatic);
        setAspectRatioOrientation(AspectRatioOrientation::horizontal);
        setPreviewPadding(std::nullopt);
        setPreviewShadowIntensity(std::nullopt);
        setPreviewCornerRadius(std::nullopt);
    });
    // The canvas no longer comes from a preset, so the selection and both flags tied to it are
    // cleared together.
    m_selectedCanvasPresetId.reset();
    m_isSelectedCanvasPresetDirty = false;
    m_isDefaultCanvasPresetAutoApplied = false;
    const auto after = currentCanvasPresetPayload();
    if (before && after && !before->approximatelyEquals(*after, 0.0001))
        m_markDocumentChanged();
}

// ---- Background images ----

void AnnotateCanvasEffectsState::loadBackgroundImage(const QUrl& url) {
    if (url.scheme() == QLatin1String("preset")) {
        // A built-in gradient wallpaper: drawn, not loaded.
        m_cachedBackgroundImage.reset();
        m_cachedBlurredImage.reset();
        m_cachedBackgroundURL.reset();
        m_loadingBackgroundURL.reset();
        Q_EMIT backgroundImagesChanged();
        return;
    }
    // Recorded before the load starts, as this is what an arriving result is compared with. The
    // old images are dropped at once, so the canvas doesn't show the former wallpaper under the
    // new URL.
    m_loadingBackgroundURL = url;
    m_cachedBackgroundImage.reset();
    m_cachedBlurredImage.reset();
    m_cachedBackgroundURL.reset();
    Q_EMIT backgroundImagesChanged();
    // The shared pointer holds only a pointer to this object, so locking it does not prolong the
    // object's life; it tells whether the object still exists. The check and the use must
    // therefore stay together in the main-thread task.
    const std::weak_ptr<AnnotateCanvasEffectsState*> self = m_self;
    const auto deliver = [self, url](std::optional<QImage> image) {
        // Applied in a new main-thread task, and only while this is still the load in flight.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, url, image = std::move(image)] {
                if (const auto alive = self.lock())
                    (*alive)->applyLoadedBackgroundImage(url, image);
            },
            Qt::QueuedConnection);
    };
    if (backgroundPreviewLoader)
        backgroundPreviewLoader(url, deliver);
    else
        SystemWallpaperManager::shared().loadPreviewImage(url, deliver);
}

void AnnotateCanvasEffectsState::applyLoadedBackgroundImage(const QUrl& url,
                                                            const std::optional<QImage>& image) {
    // After choosing A and then B, the awaited URL is B, so a late A is ignored. If the same URL
    // was requested twice, the first arrival clears the awaited URL and the second is ignored.
    if (m_loadingBackgroundURL != url)
        return;
    // A failed load is stored as a null image, yet its URL is still recorded: the load counts as
    // finished, the canvas gets null for it, and export tries the file itself.
    m_cachedBackgroundImage =
        image && !image->isNull() ? std::make_shared<const QImage>(*image) : SharedImage();
    m_cachedBackgroundURL = url;
    m_loadingBackgroundURL.reset();
    // Blur may have been switched on while the load was running, so the blurred image is made
    // here, when its source first exists.
    m_cachedBlurredImage = activeBlurredBackgroundURL() == url
                               ? makeBlurredBackgroundImage(m_cachedBackgroundImage)
                               : SharedImage();
    Q_EMIT backgroundImagesChanged();
}

// Rebuilds the blurred image on every call while the blur is active, and otherwise drops it.
// During a load the cached URL is empty, so the result is null until the image arrives.
void AnnotateCanvasEffectsState::refreshCachedBlurredBackgroundImage() {
    const auto url = activeBlurredBackgroundURL();
    // The test for a URL comes first because two empty optionals compare equal, which would pass
    // for a match.
    m_cachedBlurredImage = url && m_cachedBackgroundURL == url && m_cachedBackgroundImage
                               ? makeBlurredBackgroundImage(m_cachedBackgroundImage)
                               : SharedImage();
    Q_EMIT backgroundImagesChanged();
}

// Null stands for no usable image, both for a missing source and for a blur that yields nothing,
// so callers need to test only the pointer.
SharedImage AnnotateCanvasEffectsState::makeBlurredBackgroundImage(const SharedImage& image) const {
    if (!image || image->isNull())
        return nullptr;
    QImage blurred =
        AnnotateExporter::makeBlurredBackgroundImage(*image, m_canvasEffects.blurredBackgroundEffect);
    if (blurred.isNull())
        return nullptr;
    return std::make_shared<const QImage>(std::move(blurred));
}

SharedImage AnnotateCanvasEffectsState::cachedBackgroundImage(const QUrl& url) const {
    return m_cachedBackgroundURL == url ? m_cachedBackgroundImage : nullptr;
}

// Compares with the active URL, so it gives null as soon as the blur stops being in effect,
// whatever the cache holds.
SharedImage AnnotateCanvasEffectsState::cachedBlurredBackgroundImage(const QUrl& url) const {
    return activeBlurredBackgroundURL() == url ? m_cachedBlurredImage : nullptr;
}

// A null cached image, left by a failed load, also leads to the file read. That read blocks the
// calling thread, so drawing should use the cached variant.
SharedImage AnnotateCanvasEffectsState::backgroundImage(const QUrl& url) const {
    if (auto cached = cachedBackgroundImage(url))
        return cached;
    return AnnotateImageLoading::readImageFile(url);
}

// Without a matching cached result the blur is computed on the spot with the current blur effect,
// and the outcome is not kept.
SharedImage AnnotateCanvasEffectsState::blurredBackgroundImage(const QUrl& url) const {
    if (activeBlurredBackgroundURL() == url && m_cachedBlurredImage)
        return m_cachedBlurredImage;
    return makeBlurredBackgroundImage(backgroundImage(url));
}

// Half the spare space on each axis is the shift that brings an image edge to the canvas edge. A
// 300 by 100 image on a 400 by 300 canvas gives dx 50 and dy 100, so topLeft returns (-50, -100)
// and right returns (50, 0). For an image larger than the canvas the halves turn negative and the
// chosen edges still meet.
QPointF AnnotateCanvasEffectsState::imageOffset(const QSizeF& canvas, const QSizeF& image) const {
    const double dx = (canvas.width() - image.width()) / 2, dy = (canvas.height() - image.height()) / 2;
    using A = ImageAlignment;
    switch (m_canvasEffects.imageAlignment) {
    case A::topLeft:
        return {-dx, -dy};
    case A::top:
        return {0, -dy};
    case A::topRight:
        return {dx, -dy};
    case A::left:
        return {-dx, 0};
    case A::center:
        return {0, 0};
    case A::right:
        return {dx, 0};
    case A::bottomLeft:
        return {-dx, dy};
    case A::bottom:
        return {0, dy};
    case A::bottomRight:
        return {dx, dy};
    }
    // Reached only by a value that matches no case; it is treated as centred.
    return {0, 0};
}
