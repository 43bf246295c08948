// The crop rectangle and its ratio presets, kept at least 20 points on each side, and the two
// analyses cached per image object: content edges for crop snapping and auto-crop, text lines for
// the highlighter. The analyses run off the main thread.
#include "Features/Annotate/State/AnnotateCropState.h"

#include "Features/Annotate/Services/AnnotateTextSnapDetector.h"
#include "Features/Annotate/Services/CropContentAnalyzer.h"
#include "Features/Annotate/State/AnnotateBackgroundWork.h"
#include "Features/Annotate/State/AnnotateImageRotation.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <cmath>

namespace {

// Holds the crop rectangle through a crop session and caches what image analysis finds for
// snapping. A session stores its start, begins, changes the rectangle through drags or ratio
// presets, and is then cancelled, ended or abandoned. m_originalCropRect is the rectangle the
// presets fit into, apart from the crop itself. Analyses answer through callbacks that first check
// that the component still exists and that their image is still the current one. Fields are mostly
// written directly and announced once at the end, so listeners see a consistent state.
constexpr double minimumCropSide = 20;
constexpr int maxEdgeAnalysisDimension = 1024;

} // namespace

AnnotateCropState::AnnotateCropState(Callbacks callbacks, QObject* parent)
    : QObject(parent), m_callbacks(std::move(callbacks)) {}

// Each of the four values is compared by itself, limit included: at 0.5, x 100 and 100.5 match,
// 100 and 100.6 do not. The far edges may thus differ by up to 1.
bool AnnotateCropState::approximatelyEqual(const QRectF& a, const QRectF& b, double tolerance) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

// Writes the rectangle as given, without the minimum size or the rectChosen callback;
// updateCropRect is the way in for a user's choice.
void AnnotateCropState::setCropRect(std::optional<QRectF> rect) {
    m_cropRect = rect;
    Q_EMIT changed();
}

void AnnotateCropState::setCropActive(bool active) {
    m_isCropActive = active;
    Q_EMIT changed();
}

QRectF AnnotateCropState::withMinimumCropSize(const QRectF& rect) {
    // Normalizing comes first, since a drag up or left gives negative sides that would otherwise
    // count as too small. A rectangle at (60, 10) sized -50 by 5 becomes (10, 10) sized 50 by 5,
    // then 50 by 20. Growth goes right and down, as the top left corner stays.
    QRectF r = rect.normalized();
    if (r.width() < minimumCropSide)
        r.setWidth(minimumCropSide);
    if (r.height() < minimumCropSide)
        r.setHeight(minimumCropSide);
    return r;
}

void AnnotateCropState::updateCropRect(const QRectF& rect) {
    const QRectF r = withMinimumCropSize(rect);
    // The callback runs before the write, so it can still read the previous crop from this object.
    m_callbacks.rectChosen(r);
    setCropRect(r);
}

void AnnotateCropState::applyCropAspectRatio(CropAspectRatio ratio) {
    m_cropAspectRatio = ratio;
    Q_EMIT changed();
    // Fitting into the session's rectangle rather than the current crop keeps the crop from
    // shrinking with each preset tried. Outside a session the current crop serves.
    const auto base = m_originalCropRect ? m_originalCropRect : m_cropRect;
    if (!base || ratio == CropAspectRatio::free)
        return;
    const double r = effectiveRatio(ratio, m_isCropPortraitOrientation);
    QRectF fitted = *base;
    // A ratio narrower than the base keeps the height, a wider one the width, and the result is
    // centred. In a base of 400 by 300 at the origin, ratio 1 gives 300 by 300 at x 50, and ratio
    // 2 gives 400 by 200 at y 50.
    if (r < base->width() / base->height()) {
        const double width = r * base->height();
        fitted = QRectF(base->x() + (base->width() - width) / 2, base->y(), width, base->height());
    } else {
        const double height = base->width() / r;
        fitted = QRectF(base->x(), base->y() + (base->height() - height) / 2, base->width(), height);
    }
    // The minimum side takes precedence over the ratio: in a base of 30 by 300, ratio 2 gives 30
    // by 15, which becomes 30 by 20.
    fitted = withMinimumCropSize(fitted);
    m_callbacks.rectChosen(fitted);
    setCropRect(fitted);
}

void AnnotateCropState::toggleCropOrientation() {
    if (m_cropAspectRatio == CropAspectRatio::free || m_cropAspectRatio == CropAspectRatio::square)
        return;
    // Flipped before the refit, which reads the flag to work out the ratio.
    m_isCropPortraitOrientation = !m_isCropPortraitOrientation;
    applyCropAspectRatio(m_cropAspectRatio);
}

// ---- Crop mode ----

void AnnotateCropState::rememberInteractionStart(InteractionStart start) {
    // The start has to be stored before beginInteraction, which fills in a missing crop; captured
    // later, a cancel would leave the whole image as the crop instead of none. Replacing it midway
    // would make a cancel return to a half-edited crop.
    if (!m_interactionStart)
        m_interactionStart = std::move(start);
}

void AnnotateCropState::beginInteraction(const QSizeF& imageSize) {
    if (!m_cropRect) {
        initializeCrop(imageSize);
    } else {
        // The crop as it stands now becomes the space the presets fit into for this session.
        m_originalCropRect = m_cropRect;
        setCropActive(true);
    }
    m_isCropResizing = false;
    m_isCropShiftLocked = false;
    prepareCropEdgeProfileIfNeeded();
}

void AnnotateCropState::initializeCrop(const QSizeF& imageSize) {
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Crop initialized"),
            LogContext{{QStringLiteral("imageSize"), LogText::size(imageSize)}});
    m_originalCropRect = QRectF(QPointF(0, 0), imageSize);
    m_cropRect = m_originalCropRect;
    setCropActive(true);
}

std::optional<CutoutAutoCropMark> AnnotateCropState::cancelInteraction() {
    std::optional<CutoutAutoCropMark> mark;
    if (m_interactionStart) {
        // The start is read but stays stored, so its tool and selection remain available. Until
        // endInteraction, abandonInteraction or reset clears it, rememberInteractionStart ignores
        // a new one.
        m_cropRect = m_interactionStart->cropRect;
        mark = m_interactionStart->cutoutAutoCrop;
    } else {
        m_cropRect.reset();
    }
    m_originalCropRect.reset();
    m_isCropResizing = false;
    m_isCropShiftLocked = false;
    setCropActive(false);
    return mark;
}

// The stored start is untouched, so a cancel afterwards still returns to the crop the session
// began with.
void AnnotateCropState::revertToOriginalBounds(const QSizeF& imageSize) {
    m_cropRect = QRectF(QPointF(0, 0), imageSize);
    m_originalCropRect = m_cropRect;
    m_cropAspectRatio = CropAspectRatio::free;
    m_isCropPortraitOrientation = false;
    m_isCropResizing = false;
    m_isCropShiftLocked = false;
    setCropActive(true);
}

std::optional<AnnotateCropState::InteractionStart> AnnotateCropState::endInteraction() {
    m_originalCropRect.reset();
    // The exchange empties the member as well as returning it; a plain move would leave the
    // optional engaged and block the next rememberInteractionStart. The crop and the active flag
    // stay as they are.
    return std::exchange(m_interactionStart, std::nullopt);
}

void AnnotateCropState::abandonInteraction() {
    m_isCropResizing = false;
    m_isCropShiftLocked = false;
    m_interactionStart.reset();
    // Drops the pending request too, so a later takeSidebarRestore answers false.
    m_shouldRestoreSidebarAfterCropInteraction = false;
    setCropActive(false);
}

void AnnotateCropState::reset() {
    m_cropRect.reset();
    m_originalCropRect.reset();
    m_interactionStart.reset();
    // Comes last, so that listeners to `changed` find the rectangles already gone.
    setCropActive(false);
}

CropRectSnapshot AnnotateCropState::rectSnapshot() const {
    return {m_cropRect, m_originalCropRect, m_cropAspectRatio, m_isCropPortraitOrientation};
}

// The rectangle comes back exactly as stored: the ratio is not fitted again and rectChosen is not
// called.
void AnnotateCropState::restoreRectSnapshot(const CropRectSnapshot& snapshot) {
    m_cropRect = snapshot.cropRect;
    m_originalCropRect = snapshot.originalCropRect;
    m_cropAspectRatio = snapshot.cropAspectRatio;
    m_isCropPortraitOrientation = snapshot.isCropPortraitOrientation;
    Q_EMIT changed();
}

void AnnotateCropState::turnQuarter(const QSizeF& oldSize, bool clockwise) {
    // Both rectangles turn together, so a later preset fits the turned image. The old size is the
    // one before the turn.
    for (std::optional<QRectF>* rect : {&m_cropRect, &m_originalCropRect})
        if (*rect)
            **rect = AnnotateImageRotation::rotateRect(**rect, oldSize, clockwise);
    // A quarter turn swaps the sides, so a crop of 160 by 90 becomes 90 by 160 and the flag has to
    // follow. Free and square have no orientation.
    if (m_cropAspectRatio != CropAspectRatio::free && m_cropAspectRatio != CropAspectRatio::square)
        m_isCropPortraitOrientation = !m_isCropPortraitOrientation;
    Q_EMIT changed();
}

// ---- Image-analysis profiles ----

void AnnotateCropState::resetImageProfiles() {
    // Profile and identity go together: with the identity left behind, the prepare functions would
    // take the image as done and not analyse it again.
    m_cropEdgeProfile.reset();
    m_cropEdgeProfileImageID.reset();
    m_textLineProfile.reset();
    m_textLineProfileImageID.reset();
    Q_EMIT profilesChanged();
}

void AnnotateCropState::detectCropEdgeProfile(const SharedImage& image,
                                              std::function<void(std::optional<CropEdgeProfile>)> done) {
    const QSizeF points = image->deviceIndependentSize();
    if (cropEdgeProfileDetector) {
        cropEdgeProfileDetector(*image, points, std::move(done));
        return;
    }
    AnnotateBackgroundWork::run(
        [pixels = *image, points] {
            return CropContentAnalyzer::edgeProfile(pixels, points, maxEdgeAnalysisDimension);
        },
        std::move(done));
}

void AnnotateCropState::withCropEdgeProfile(const SharedImage& image,
                                            std::function<void(std::optional<CropEdgeProfile>)> done) {
    // With a kept profile the answer comes before this call returns, otherwise later. It does not
    // come at all if the component or the image has gone by then.
    if (m_cropEdgeProfile) {
        done(m_cropEdgeProfile);
        return;
    }
    const std::weak_ptr<bool> alive = m_profileLifetime;
    detectCropEdgeProfile(
        image, [this, alive, image, done = std::move(done)](const std::optional<CropEdgeProfile>& profile) {
            // The image may have changed while the analysis ran: its edges are of no use then.
            if (alive.expired() || m_callbacks.profiledImage() != image)
                return;
            // A run that finds no profile still answers, but nothing is kept, so the next call
            // analyses again.
            if (profile) {
                m_cropEdgeProfile = profile;
                m_cropEdgeProfileImageID = image;
                Q_EMIT profilesChanged();
            }
            done(profile);
        });
}

void AnnotateCropState::prepareCropEdgeProfileIfNeeded() {
    const SharedImage image = m_callbacks.profiledImage();
    if (!m_callbacks.hasProfiledBaseImage() || !image || image->isNull() || m_cropEdgeProfileImageID == image)
        return;
    // The identity is recorded with the result, so a request before it lands starts another run.
    m_cropEdgeProfile.reset();
    const std::weak_ptr<bool> alive = m_profileLifetime;
    detectCropEdgeProfile(image, [this, alive, image](std::optional<CropEdgeProfile> profile) {
        // The lifetime check has to come first, as the others read members through `this`. A
        // failed run leaves the identity unset for this image, so the next crop session tries
        // again.
        if (alive.expired() || !profile || m_callbacks.profiledImage() != image)
            return;
        m_cropEdgeProfile = std::move(profile);
        m_cropEdgeProfileImageID = image;
        logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Crop edge profile computed"),
                LogContext{{QStringLiteral("verticalEdges"),
                            QString::number(m_cropEdgeProfile->verticalEdges.size())},
                           {QStringLiteral("horizontalEdges"),
                            QString::number(m_cropEdgeProfile->horizontalEdges.size())}});
        Q_EMIT profilesChanged();
    });
}

void AnnotateCropState::prepareTextLineProfileIfNeeded() {
    const SharedImage image = m_callbacks.profiledImage();
    if (!m_isHighlighterTextSnappingEnabled || !m_callbacks.hasProfiledBaseImage() || !image ||
        image->isNull() || m_textLineProfileImageID == image)
        return;
    // Recorded at once: one run per image, and a newer request makes this one's result stale.
    m_textLineProfile.reset();
    m_textLineProfileImageID = image;
    const std::weak_ptr<bool> alive = m_profileLifetime;
    auto done = [this, alive, image](AnnotateTextLineProfile profile) {
        // The last check catches a reset during the run: the image may still be the same, but its
        // identity was cleared and the result is dropped.
        if (alive.expired() || m_callbacks.profiledImage() != image || m_textLineProfileImageID != image)
            return;
        // A result without lines is kept too, so an image without text is not analysed again and
        // again.
        m_textLineProfile = std::move(profile);
        logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Text line profile computed"),
                LogContext{{QStringLiteral("lines"), QString::number(m_textLineProfile->lines.size())}});
        Q_EMIT profilesChanged();
    };
    const QSizeF points = image->deviceIndependentSize();
    if (textLineDetector) {
        textLineDetector(*image, points, std::move(done));
        return;
    }
    AnnotateBackgroundWork::run(
        [pixels = *image, points] { return AnnotateTextSnapDetector::detectLines(pixels, points); },
        std::move(done));
}
