#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Features/Annotate/Models/CropAspectRatio.h"
#include "Features/Annotate/Models/CropEdgeProfile.h"
#include "Features/Annotate/Services/AnnotateTextLineProfile.h"
#include "Services/Annotation/AnnotationToolType.h"

#include <QImage>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

// The crop rectangle, its interaction and the image profiles it and the highlighter snap to.
// A component of `AnnotateState`, which announces each write it reports and runs the interaction.
class AnnotateCropState {
public:
    std::optional<QRectF> cropRect() const { return m_cropRect; }
    std::optional<QRectF> originalCropRect() const { return m_originalCropRect; }
    bool isCropActive() const { return m_isCropActive; }
    CropAspectRatio cropAspectRatio() const { return m_cropAspectRatio; }
    bool isCropPortraitOrientation() const { return m_isCropPortraitOrientation; }
    bool isCropResizing() const { return m_isCropResizing; }
    void setCropResizing(bool on) { m_isCropResizing = on; }
    bool isCropShiftLocked() const { return m_isCropShiftLocked; }
    void setCropShiftLocked(bool on) { m_isCropShiftLocked = on; }
    bool showCropGrid() const { return m_showCropGrid; }
    bool isCropEdgeSnappingEnabled() const { return m_isCropEdgeSnappingEnabled; }
    bool isHighlighterTextSnappingEnabled() const { return m_isHighlighterTextSnappingEnabled; }
    const std::optional<CropEdgeProfile>& cropEdgeProfile() const { return m_cropEdgeProfile; }
    const std::optional<AnnotateTextLineProfile>& textLineProfile() const { return m_textLineProfile; }

    void setCropRect(std::optional<QRectF> rect);
    void setCropActive(bool active);
    // The crop overlay draws its thirds grid.
    void setShowCropGrid(bool on) {
        m_showCropGrid = on;
        cropWritten();
    }
    void updateCropRect(const QRectF& rect);
    void applyCropAspectRatio(CropAspectRatio ratio);
    void toggleCropOrientation();

    // ---- Image-analysis profiles of the analysed image, for crop-edge and highlighter snapping ----
    // Each starts one off-main-thread analysis unless the current image's result is there; a result
    // is kept only while the image it came from is still the analysed one.
    void prepareCropEdgeProfileIfNeeded();
    void prepareTextLineProfileIfNeeded();
    // The analyses, the real ones when unset; they may answer later, on the main thread.
    std::function<void(QImage, QSizeF, std::function<void(std::optional<CropEdgeProfile>)>)>
        cropEdgeProfileDetector;
    std::function<void(QImage, QSizeF, std::function<void(AnnotateTextLineProfile)>)> textLineDetector;

protected:
    ~AnnotateCropState() = default;
    // Every write reports itself, also of an unchanged value.
    virtual void cropWritten() = 0;
    // The user put the crop at `rect`, before it is written.
    virtual void cropRectChosen(const QRectF& rect) = 0;
    // A profile landed.
    virtual void imageProfileWritten() = 0;
    // The image the profiles describe (the cut-out when applied), and whether a base image is loaded.
    virtual SharedImage profiledImage() const = 0;
    virtual bool hasProfiledBaseImage() const = 0;

    // Forgets both profiles; the next request analyses again.
    void resetImageProfiles();
    void detectCropEdgeProfile(const SharedImage& image,
                               std::function<void(std::optional<CropEdgeProfile>)> done);

    static QRectF withMinimumCropSize(const QRectF& rect);
    static bool approximatelyEqual(const QRectF& a, const QRectF& b, double tolerance = 0.5);

    struct CropInteractionContext {
        AnnotationToolType selectedTool = AnnotationToolType::selection;
        QSet<QUuid> selectedAnnotationIds;
        std::optional<QRectF> cropRect;
        bool didCutoutAutoApplyCrop = false;
        std::optional<QRectF> cutoutAutoAppliedCropRect;
    };
    std::optional<QRectF> m_cropRect;
    std::optional<QRectF> m_originalCropRect;
    std::optional<CropInteractionContext> m_cropInteractionContext;
    bool m_isCropActive = false;
    CropAspectRatio m_cropAspectRatio = CropAspectRatio::free;
    bool m_isCropPortraitOrientation = false;
    bool m_isCropResizing = false;
    bool m_isCropShiftLocked = false;
    bool m_showCropGrid = true;
    bool m_shouldRestoreSidebarAfterCropInteraction = false;
    bool m_isCropEdgeSnappingEnabled = true;
    bool m_isHighlighterTextSnappingEnabled = true;
    // Each profile with the image it belongs to; held so that the identity cannot be reused.
    std::optional<CropEdgeProfile> m_cropEdgeProfile;
    SharedImage m_cropEdgeProfileImageID;
    std::optional<AnnotateTextLineProfile> m_textLineProfile;
    SharedImage m_textLineProfileImageID;

private:
    // Expires with the component, so an analysis answering later finds it gone.
    std::shared_ptr<bool> m_profileLifetime = std::make_shared<bool>(true);
};
