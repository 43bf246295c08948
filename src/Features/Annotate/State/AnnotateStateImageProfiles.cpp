// The image profiles' reset when the image changes, and the automatic crop to content: the edge
// profile first, the subject detector second, applied only while the image and the start
// rectangle are unchanged.
#include "Features/Annotate/Services/CropContentAnalyzer.h"
#include "Features/Annotate/State/AnnotateBackgroundWork.h"
#include "Features/Annotate/State/AnnotateImageCoding.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Media/Cutout/ForegroundCutoutService.h"
#include "Shared/Localization/Texts/AnnotateUI.h"

#include <QPointer>

#include <cmath>

namespace {

// Shortest side, in image points, that either stage may crop to. It is passed to the edge analysis
// as an argument and checked against the detector's suggestion afterwards.
constexpr double minimumAutoCropSide = 20;
// Smallest share of the starting area that a detector suggestion must cut away. From 100 x 100, a
// suggestion of 98 x 98 removes about 0.04 and is dropped, while 90 x 100 removes 0.1 and passes.
constexpr double minimumAutoCropReduction = 0.05;

} // namespace

void AnnotateState::invalidateImageAnalysisProfiles() {
    // The order matters: running analyses are cancelled, the profiles are reset, and only then is
    // a new text line profile requested, so the request meets cleared state. It is made at once
    // only if the highlighter is the selected tool.
    m_imageTasks.cancelAnalysesOfImage();
    m_crop.resetImageProfiles();
    if (m_toolStyle.selectedTool() == AnnotationToolType::highlighter)
        m_crop.prepareTextLineProfileIfNeeded();
}

// ---- Automatic crop to content ----

QRectF AnnotateState::convertAutoCropRectToImageCoordinates(const QRectF& p, const QSizeF& sourceImageSize,
                                                            const QSizeF& sourcePixelSize) {
    // The scales below divide by the pixel size, so a zero or negative side in either size yields
    // an empty rectangle, which the caller rejects.
    if (sourceImageSize.width() <= 0 || sourceImageSize.height() <= 0 || sourcePixelSize.width() <= 0 ||
        sourcePixelSize.height() <= 0)
        return {};
    const double sx = sourceImageSize.width() / sourcePixelSize.width();
    const double sy = sourceImageSize.height() / sourcePixelSize.height();
    // The input counts y from the top and the result counts it from the bottom, hence the flip.
    // With 200 x 100 points, 400 x 200 pixels and p = (40, 20, 100, 60), both scales are 0.5 and
    // the result is (20, 60, 50, 30).
    return {p.x() * sx, sourceImageSize.height() - p.y() * sy - p.height() * sy, p.width() * sx,
            p.height() * sy};
}

void AnnotateState::autoCropToContent() {
    const SharedImage image = effectiveSourceImage();
    if (!m_crop.isCropActive() || !m_sourceImage || m_crop.isCropResizing() || !image || image->isNull())
        return;
    // Cropping can be active without a rectangle yet. Initialising may still leave none, so the
    // optional is tested again before it is dereferenced.
    if (!m_crop.cropRect())
        initializeCrop();
    if (!m_crop.cropRect())
        return;
    const QRectF start = *m_crop.cropRect();
    // The callback may run after this object is gone, so it holds a QPointer. The image and
    // starting rectangle are captured by value and stay fixed for the whole attempt.
    const QPointer<AnnotateState> self(this);
    m_crop.withCropEdgeProfile(image, [self, image, start](const std::optional<CropEdgeProfile>& profile) {
        if (self)
            self->autoCropWithProfile(image, start, profile);
    });
}

void AnnotateState::autoCropWithProfile(const SharedImage& image, const QRectF& start,
                                        const std::optional<CropEdgeProfile>& profile) {
    using AnnotateImageCoding::rectText;
    // A missing profile and a profile without usable bounds both fall through to the detector. A
    // hit is applied here and ends the attempt.
    if (profile) {
        if (const auto content = CropContentAnalyzer::contentBounds(start, *profile, minimumAutoCropSide)) {
            logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Auto-crop to content (edge profile)"),
                    LogContext{{QStringLiteral("from"), rectText(start)},
                               {QStringLiteral("to"), rectText(*content)}});
            m_crop.updateCropRect(*content);
            return;
        }
    }
    const QPointer<AnnotateState> self(this);
    visionSuggestedAutoCropRect(start, image, [self, image, start](std::optional<QRectF> suggestion) {
        if (!self)
            return;
        // An empty suggestion stands for every way the detector stage can fail: an empty area, a
        // failed extraction, or a result that is too small or removes too little. All of them end
        // in the same toast.
        if (!suggestion) {
            AppToastManager::shared().show(L10n::AnnotateUI::autoCropNoContent(), AppToastStyle::info,
                                           AppToastPosition::bottomCenter, 2.5, AppToastVariant::regular,
                                           AppToastIconMode::symbol);
            return;
        }
        // The user may have moved the crop, or the image may have changed, while the detector ran.
        if (self->effectiveSourceImage() != image || !self->m_crop.cropRect() ||
            !AnnotateCropState::approximatelyEqual(*self->m_crop.cropRect(), start))
            return;
        logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Auto-crop to content (Vision fallback)"),
                LogContext{{QStringLiteral("from"), rectText(start)},
                           {QStringLiteral("to"), rectText(*suggestion)}});
        self->m_crop.updateCropRect(*suggestion);
    });
}

void AnnotateState::visionSuggestedAutoCropRect(const QRectF& rect, const SharedImage& image,
                                                std::function<void(std::optional<QRectF>)> done) {
    const QRectF r = rect.normalized();
    const QSizeF points = image->deviceIndependentSize();
    // Each early exit reports through the callback, so the caller gets its answer on these paths
    // too, before this method returns.
    if (r.isEmpty() || points.isEmpty()) {
        done(std::nullopt);
        return;
    }
    // Pixels per point on each axis, for instance 2 when a 400 pixel wide image measures 200
    // points.
    const double sx = image->width() / points.width();
    const double sy = image->height() / points.height();
    // Flips from bottom-up points to top-down pixels. With an image 100 points high at scale 2, a
    // rectangle with y 10 and height 30 has its upper edge at 40, so it starts at pixel row 120
    // and is 60 rows high.
    const QRectF pixelRect(r.x() * sx, (points.height() - r.bottom()) * sy, r.width() * sx, r.height() * sy);
    // Rounded outward to whole pixels, within the bitmap.
    const QRect px =
        QRect(QPoint(int(std::floor(pixelRect.left())), int(std::floor(pixelRect.top()))),
              QPoint(int(std::ceil(pixelRect.right())) - 1, int(std::ceil(pixelRect.bottom())) - 1))
            .intersected(image->rect());
    if (px.isEmpty()) {
        done(std::nullopt);
        return;
    }
    QImage crop = image->copy(px);
    if (crop.isNull()) {
        done(std::nullopt);
        return;
    }
    // The crop's own rectangle in points, from the bottom-left.
    const QRectF q(px.x() / sx, points.height() - (px.y() + px.height()) / sy, px.width() / sx,
                   px.height() / sy);
    const QSizeF cropPixels = crop.size();
    // The callback may run later, so it owns copies of the rectangles and sizes it needs and does
    // not touch this object.
    extractForeground(crop, [done = std::move(done), r, q, cropPixels](
                                std::expected<ForegroundCutoutResult, ForegroundCutoutError> result) {
        if (!result || result->autoCropDecision != ForegroundAutoCropDecision::suggested ||
            !result->suggestedAutoCropRect) {
            done(std::nullopt);
            return;
        }
        // The suggestion is relative to the cropped bitmap. In bottom-up coordinates q.topLeft()
        // holds the smallest x and y, so adding it moves the result into the full image.
        // Intersecting with r trims what rounding outward had added.
        const QRectF suggestion = convertAutoCropRectToImageCoordinates(
                                      QRectF(*result->suggestedAutoCropRect), q.size(), cropPixels)
                                      .translated(q.topLeft())
                                      .normalized()
                                      .intersected(r);
        // r was found non-empty above, so the division is defined.
        const double removed = 1 - (suggestion.width() * suggestion.height()) / (r.width() * r.height());
        if (suggestion.isEmpty() || suggestion.width() < minimumAutoCropSide ||
            suggestion.height() < minimumAutoCropSide || removed < minimumAutoCropReduction) {
            done(std::nullopt);
            return;
        }
        done(suggestion);
    });
}

void AnnotateState::extractForeground(
    const QImage& image,
    std::function<void(std::expected<ForegroundCutoutResult, ForegroundCutoutError>)> done) {
    const ForegroundAutoCropPolicy policy; // the fixed policy: its defaults
    // An injected extractor takes precedence over the shared service. On the service path, passing
    // this object as context ties the callback to its lifetime.
    if (foregroundExtractor)
        foregroundExtractor(image, policy, std::move(done));
    else
        QCoro::connect(ForegroundCutoutService::shared().extractForegroundResult(image, policy), this,
                       std::move(done));
}
