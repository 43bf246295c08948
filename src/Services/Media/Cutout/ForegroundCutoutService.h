#pragma once

#include "ForegroundAutoCropPolicy.h"
#include "ForegroundCutoutError.h"
#include "ForegroundCutoutResult.h"
#include "Platform/Segmentation/ForegroundSegmenter.h"

#include <QCoroTask>
#include <atomic>
#include <memory>

// Cuts the foreground subject out of an image, keeping the image's size, and says whether
// cropping to the subject would be worth it. It never crops by itself: the callers decide.
class ForegroundCutoutService {
public:
    explicit ForegroundCutoutService(ForegroundSegmenter& segmenter);
    static ForegroundCutoutService& shared();

    // Called on the main thread; the work runs on the shared pool. Setting `cancel` makes the
    // call end with `cancelled` as soon as the running step allows.
    QCoro::Task<std::expected<ForegroundCutoutResult, ForegroundCutoutError>>
    extractForegroundResult(QImage image, ForegroundAutoCropPolicy policy = {},
                            std::shared_ptr<std::atomic_bool> cancel = {});

    // The work of one call, on the calling thread.
    std::expected<ForegroundCutoutResult, ForegroundCutoutError>
    extractForegroundResultSync(const QImage& image, const ForegroundAutoCropPolicy& policy,
                                const std::atomic_bool* cancel = nullptr);

    // The image with every pixel outside the subjects transparent (premultiplied ARGB32).
    std::expected<QImage, ForegroundCutoutError>
    extractForegroundSync(const QImage& image, bool cropToSubject, const std::atomic_bool* cancel = nullptr);

    // Smallest rectangle of the pixels whose alpha is above the threshold; none when no pixel is.
    static std::optional<QRect> alphaBounds(const QImage& image, std::uint8_t alphaThreshold);

    struct AutoCropSuggestion {
        std::optional<QRect> rect;
        ForegroundAutoCropDecision decision;
    };
    static AutoCropSuggestion evaluateAutoCropSuggestion(const QImage& image,
                                                         const ForegroundAutoCropPolicy& policy);

    // `rect` grown by `padding` on every side and clipped to the image; unchanged for a margin
    // below 1 or when clipping leaves nothing.
    static QRect expanded(const QRect& rect, int padding, int imageWidth, int imageHeight);

private:
    struct Cutout {
        QImage image;
        QString engine;
    };
    std::expected<Cutout, ForegroundCutoutError> cutOut(const QImage& image, bool cropToSubject,
                                                        const std::atomic_bool* cancel);

    ForegroundSegmenter& m_segmenter;
};
