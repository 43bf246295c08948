#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Features/Annotate/Models/CropAspectRatio.h"
#include "Features/Annotate/Models/CropEdgeProfile.h"
#include "Features/Annotate/Services/AnnotateTextLineProfile.h"
#include "Features/Annotate/State/AnnotateUndoSnapshots.h"
#include "Services/Annotation/AnnotationToolType.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The crop rectangle, its interaction and the image profiles it and the highlighter snap to.
// A component of `AnnotateState`, which runs the tool, the selection and the sidebar around the
// interaction; `changed` follows every write, also of an unchanged value.
class AnnotateCropState : public QObject {
    Q_OBJECT

public:
    struct Callbacks {
        // The user put the crop at the rectangle, before it is written.
        std::function<void(const QRectF&)> rectChosen;
        // The image the profiles describe (the cut-out when applied), and whether a base image is loaded.
        std::function<SharedImage()> profiledImage;
        std::function<bool()> hasProfiledBaseImage;
    };
    explicit AnnotateCropState(Callbacks callbacks, QObject* parent = nullptr);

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
        Q_EMIT changed();
    }
    void updateCropRect(const QRectF& rect);
    void applyCropAspectRatio(CropAspectRatio ratio);
    void toggleCropOrientation();
    // The snapping switches, as loaded or chosen (the state stores them).
    void setCropEdgeSnappingEnabled(bool on) { m_isCropEdgeSnappingEnabled = on; }
    void setHighlighterTextSnappingEnabled(bool on) { m_isHighlighterTextSnappingEnabled = on; }
    // Kept at least 20 points on each side.
    static QRectF withMinimumCropSize(const QRectF& rect);
    static bool approximatelyEqual(const QRectF& a, const QRectF& b, double tolerance = 0.5);

    // ---- Crop mode ----
    // What crop mode started from, given back when it is cancelled.
    struct InteractionStart {
        AnnotationToolType selectedTool = AnnotationToolType::selection;
        QSet<QUuid> selectedAnnotationIds;
        std::optional<QRectF> cropRect;
        CutoutAutoCropMark cutoutAutoCrop;
    };
    const std::optional<InteractionStart>& interactionStart() const { return m_interactionStart; }
    // Crop mode entered again before it ended keeps its first start.
    void rememberInteractionStart(InteractionStart start);
    // Crop mode on an image of the given size: the whole image when nothing is cropped yet.
    void beginInteraction(const QSizeF& imageSize);
    // The whole image of the given size as the crop, crop mode on.
    void initializeCrop(const QSizeF& imageSize);
    // The crop of the start back (none without a start), crop mode off; the start's cut-out crop
    // mark, none without a start.
    std::optional<CutoutAutoCropMark> cancelInteraction();
    // The whole image again, free ratio, crop mode on.
    void revertToOriginalBounds(const QSizeF& imageSize);
    // The start, forgotten with the rectangle the ratio presets fit.
    std::optional<InteractionStart> endInteraction();
    // Crop mode off without giving anything back: the crop belongs to another orientation now.
    void abandonInteraction();
    // The sidebar was hidden for crop mode; true once, when it is to be shown again.
    void noteSidebarCollapsed() { m_shouldRestoreSidebarAfterCropInteraction = true; }
    bool takeSidebarRestore() { return std::exchange(m_shouldRestoreSidebarAfterCropInteraction, false); }
    // No crop and no crop mode, as a new image starts.
    void reset();

    // The crop as an undo step keeps it; restoring emits `changed`.
    CropRectSnapshot rectSnapshot() const;
    void restoreRectSnapshot(const CropRectSnapshot& snapshot);
    // The rectangles turned a quarter with the image of the old size; a ratio of sides turns too.
    void turnQuarter(const QSizeF& oldSize, bool clockwise);

    // ---- Image-analysis profiles of the analysed image, for crop-edge and highlighter snapping ----
    // Each starts one off-main-thread analysis unless the current image's result is there; a result
    // is kept only while the image it came from is still the analysed one.
    void prepareCropEdgeProfileIfNeeded();
    void prepareTextLineProfileIfNeeded();
    // The image's content edges: the kept profile, else a new analysis, kept when it finds edges.
    void withCropEdgeProfile(const SharedImage& image,
                             std::function<void(std::optional<CropEdgeProfile>)> done);
    // Forgets both profiles, the next request analyses again; sends `profilesChanged`.
    void resetImageProfiles();
    // The analyses, the real ones when unset; they may answer later, on the main thread.
    std::function<void(QImage, QSizeF, std::function<void(std::optional<CropEdgeProfile>)>)>
        cropEdgeProfileDetector;
    std::function<void(QImage, QSizeF, std::function<void(AnnotateTextLineProfile)>)> textLineDetector;

Q_SIGNALS:
    void changed();
    // A profile landed or was forgotten.
    void profilesChanged();

private:
    void detectCropEdgeProfile(const SharedImage& image,
                               std::function<void(std::optional<CropEdgeProfile>)> done);

    std::optional<QRectF> m_cropRect;
    std::optional<QRectF> m_originalCropRect;
    std::optional<InteractionStart> m_interactionStart;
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

    Callbacks m_callbacks;
    // Expires with the component, so an analysis answering later finds it gone.
    std::shared_ptr<bool> m_profileLifetime = std::make_shared<bool>(true);
};
