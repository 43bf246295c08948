#pragma once

#include "Platform/Segmentation/ForegroundSegmenter.h"

// The segmenter that needs no model file: a saliency estimate (how far each pixel's colour lies
// from the colours of the image's border) seeds GrabCut, which settles the subject's outline.
class SaliencyGrabCutSegmenter final : public ForegroundSegmenter {
public:
    static inline const QString engineName = QStringLiteral("grabcut-saliency");

    std::expected<ForegroundMask, ForegroundSegmenterError>
    foregroundMask(const QImage& image, const std::atomic_bool* cancel = nullptr) override;
};
