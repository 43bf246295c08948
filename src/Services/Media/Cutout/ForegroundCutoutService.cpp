/*
 * Multiplies an image by the segmenter's mask and judges whether a crop to what remains pays off.
 * Both synchronous entry points go through cutOut; the asynchronous one runs
 * extractForegroundResultSync on a pool thread and logs the start and the outcome. The crop
 * evaluation reads the alpha of the finished cut-out, so it has to follow the masking. The service
 * holds only a reference to its segmenter, which must outlive it and is used from whichever thread
 * does the work.
 */
#include "ForegroundCutoutService.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoroFuture>
#include <QPainter>
#include <QtConcurrentRun>

ForegroundCutoutService::ForegroundCutoutService(ForegroundSegmenter& segmenter) : m_segmenter(segmenter) {}

ForegroundCutoutService& ForegroundCutoutService::shared() {
    static ForegroundCutoutService service(ForegroundSegmenter::shared());
    return service;
}

QCoro::Task<std::expected<ForegroundCutoutResult, ForegroundCutoutError>>
ForegroundCutoutService::extractForegroundResult(QImage image, ForegroundAutoCropPolicy policy,
                                                 std::shared_ptr<std::atomic_bool> cancel) {
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Foreground cutout started"),
            LogContext{{QStringLiteral("width"), QString::number(image.width())},
                       {QStringLiteral("height"), QString::number(image.height())},
                       {QStringLiteral("mode"), QStringLiteral("full-canvas+auto-crop-eval")}});
    ForegroundCutoutService* service = this;
    // The job holds its own copies of the image, the policy and the shared flag, so the flag lives
    // as long as the work that polls it. The service is a bare pointer and has to outlive the job.
    // Without a flag, get() passes null.
    auto job = QtConcurrent::run([service, image, policy, cancel] {
        return service->extractForegroundResultSync(image, policy, cancel.get());
    });
    auto result = co_await job;
    if (!result) {
        const ForegroundCutoutError& error = result.error();
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::capture,
            DiagnosticError(
                QStringLiteral("ForegroundCutoutError"), qint64(error.kind), error.localizedDescription(),
                error.underlyingDescription.isEmpty() ? std::nullopt
                                                      : std::optional<QString>(error.underlyingDescription)),
            QStringLiteral("Foreground cutout failed"));
        co_return result;
    }
    const bool hasCrop = result->suggestedAutoCropRect.has_value();
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Foreground cutout completed"),
            LogContext{{QStringLiteral("width"), QString::number(result->fullCanvasImage.width())},
                       {QStringLiteral("height"), QString::number(result->fullCanvasImage.height())},
                       {QStringLiteral("decision"), toRaw(result->autoCropDecision)},
                       {QStringLiteral("hasSuggestedCrop"),
                        hasCrop ? QStringLiteral("true") : QStringLiteral("false")},
                       {QStringLiteral("engine"), result->segmenter}});
    co_return result;
}

std::expected<ForegroundCutoutResult, ForegroundCutoutError>
ForegroundCutoutService::extractForegroundResultSync(const QImage& image,
                                                     const ForegroundAutoCropPolicy& policy,
                                                     const std::atomic_bool* cancel) {
    ForegroundCutoutResult result;
    // Not cropped here: the suggested rectangle is measured in the coordinates of the full canvas.
    auto cutout = cutOut(image, false, cancel);
    if (!cutout)
        return std::unexpected(cutout.error());
    result.fullCanvasImage = std::move(cutout->image);
    result.segmenter = std::move(cutout->engine);
    const AutoCropSuggestion suggestion = evaluateAutoCropSuggestion(result.fullCanvasImage, policy);
    result.suggestedAutoCropRect = suggestion.rect;
    result.autoCropDecision = suggestion.decision;
    return result;
}

std::expected<QImage, ForegroundCutoutError>
ForegroundCutoutService::extractForegroundSync(const QImage& image, bool cropToSubject,
                                               const std::atomic_bool* cancel) {
    auto cutout = cutOut(image, cropToSubject, cancel);
    if (!cutout)
        return std::unexpected(cutout.error());
    return std::move(cutout->image);
}

std::expected<ForegroundCutoutService::Cutout, ForegroundCutoutError>
ForegroundCutoutService::cutOut(const QImage& image, bool cropToSubject, const std::atomic_bool* cancel) {
    auto found = m_segmenter.foregroundMask(image, cancel);
    if (!found) {
        // Cancellation keeps its own kind, so that callers can tell it from a real failure.
        if (found.error().code == ForegroundSegmenterError::Code::cancelled)
            return std::unexpected(ForegroundCutoutError::cancelled());
        return std::unexpected(ForegroundCutoutError::cutoutFailed(found.error().localizedDescription()));
    }
    if (found->instanceCount <= 0)
        return std::unexpected(ForegroundCutoutError::noSubjectDetected());
    const QImage mask = found->mask.convertToFormat(QImage::Format_Grayscale8);
    // The loop below indexes the mask with the image's coordinates, so both must have the same
    // size.
    if (mask.size() != image.size() || image.isNull())
        return std::unexpected(ForegroundCutoutError::imageConversionFailed());

    // Premultiplied pixels take a soft mask by scaling all four channels alike.
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::unexpected(ForegroundCutoutError::imageConversionFailed());
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* strength = mask.constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const uint m = strength[x];
            // Full strength leaves the pixel as it is.
            if (m == 255)
                continue;
            const QRgb p = row[x];
            // Adding 127 before the division rounds to the nearest value: 200 at strength 200 is
            // 156.86 and gives 40127 / 255 = 157, where plain truncation would give 156. No colour
            // channel can end up above alpha, as premultiplied pixels require, because all four
            // use the same rounding.
            const auto scale = [m](uint c) { return (c * m + 127) / 255; };
            row[x] = qRgba(int(scale(uint(qRed(p)))), int(scale(uint(qGreen(p)))), int(scale(uint(qBlue(p)))),
                           int(scale(uint(qAlpha(p)))));
        }
    }
    if (cropToSubject) {
        // Threshold 0 keeps even the faintest edge pixel, and no padding is added, unlike in the
        // suggested crop. A mask that leaves nothing visible ends as an error.
        const std::optional<QRect> extent = alphaBounds(out, 0);
        if (!extent)
            return std::unexpected(ForegroundCutoutError::imageConversionFailed());
        out = out.copy(*extent);
    }
    return Cutout{std::move(out), found->engine};
}

std::optional<QRect> ForegroundCutoutService::alphaBounds(const QImage& image, std::uint8_t alphaThreshold) {
    if (image.width() < 1 || image.height() < 1)
        return std::nullopt;
    // One byte per pixel: only the alpha is read.
    const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    if (alpha.isNull())
        return std::nullopt;
    // Inverted start values: the first matching pixel replaces all four, and maxX stays -1 when
    // none matches.
    int minX = alpha.width(), minY = alpha.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* row = alpha.constScanLine(y);
        for (int x = 0; x < alpha.width(); ++x) {
            // The threshold itself does not count: at 8, alpha 8 is skipped and alpha 9 is
            // subject.
            if (row[x] <= alphaThreshold)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0)
        return std::nullopt;
    // Both ends are inclusive, hence the + 1: columns 10 to 19 give a width of 10.
    return QRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

// The first test that fails names the decision, so a subject both too small and at an edge is
// reported as too small. A rectangle is returned only with `suggested`.
ForegroundCutoutService::AutoCropSuggestion
ForegroundCutoutService::evaluateAutoCropSuggestion(const QImage& image,
                                                    const ForegroundAutoCropPolicy& policy) {
    const std::optional<QRect> bounds = alphaBounds(image, policy.alphaThreshold);
    if (!bounds)
        return {std::nullopt, ForegroundAutoCropDecision::skippedNoOpaquePixels};
    const qint64 w = image.width(), h = image.height();
    // At least 1, so the ratios below never divide by zero.
    const double area = w * h <= 1 ? 1.0 : double(w * h);
    const QRect& b = *bounds;
    // Size and area are separate demands. With the defaults, a 40x60 subject in a 1000x800 image
    // passes the 24 pixel minimum, but its 2400 pixels are 0.003 of the area, below 0.004.
    if (b.width() < policy.minimumSubjectDimensionPixels ||
        b.height() < policy.minimumSubjectDimensionPixels ||
        double(b.width()) * b.height() / area < policy.minimumSubjectAreaRatio)
        return {std::nullopt, ForegroundAutoCropDecision::skippedSubjectTooSmall};
    const int e = policy.edgeInsetPixels;
    // With an inset of 2, three clear pixels are needed on each side: in a width of 1000, x must
    // be at least 3 and x + width at most 997.
    if (b.x() <= e || b.y() <= e || b.x() + b.width() >= w - e || b.y() + b.height() >= h - e)
        return {std::nullopt, ForegroundAutoCropDecision::skippedTouchesEdge};

    int padding = int(policy.paddingRatio * double(std::min(w, h))); // truncated towards zero
    padding = std::min(padding, policy.maximumPaddingPixels);
    // The minimum is applied last and so wins over the maximum. With the defaults, a shorter side
    // of 100 gives 1, raised to 2; 850 gives 8; 3000 gives 30, lowered to 16.
    padding = std::max(padding, policy.minimumPaddingPixels);
    const QRect r = expanded(b, padding, int(w), int(h));
    // Measured on the padded rectangle, and one of the three is enough. In a 1000x800 image,
    // 950x760 saves 5% of width and of height but 9.75% of the area, so it is suggested; 980x780
    // saves about 4.5% of the area and is not.
    if (1.0 - double(r.width()) / double(w) >= policy.minimumReductionRatio ||
        1.0 - double(r.height()) / double(h) >= policy.minimumReductionRatio ||
        1.0 - double(r.width()) * r.height() / area >= policy.minimumReductionRatio)
        return {r, ForegroundAutoCropDecision::suggested};
    return {std::nullopt, ForegroundAutoCropDecision::skippedNotMeaningful};
}

QRect ForegroundCutoutService::expanded(const QRect& rect, int padding, int imageWidth, int imageHeight) {
    if (padding < 1)
        return rect;
    const QRect grown = rect.adjusted(-padding, -padding, padding, padding);
    // A side that runs over the image loses part of its margin; the rectangle is not shifted to
    // make up for it. A 20x20 rectangle at (10, 10) with padding 16 becomes 46x46 at (0, 0) in a
    // large image.
    const QRect clipped = grown.intersected(QRect(0, 0, imageWidth, imageHeight));
    return clipped.isEmpty() ? rect : clipped;
}
