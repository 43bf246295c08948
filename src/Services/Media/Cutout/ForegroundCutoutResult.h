#pragma once

#include "ForegroundAutoCropDecision.h"

#include <QImage>
#include <QRect>
#include <optional>

struct ForegroundCutoutResult {
    QImage fullCanvasImage;                     // input size, background transparent (premultiplied)
    std::optional<QRect> suggestedAutoCropRect; // top-left origin; present exactly when suggested
    ForegroundAutoCropDecision autoCropDecision = ForegroundAutoCropDecision::skippedNoOpaquePixels;
    QString segmenter; // the engine that found the subject
};
