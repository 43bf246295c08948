#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <optional>

// Pure size arithmetic of an export: even sides, ratio canvases, the fitted picture, ratio texts.
namespace VideoEditorExportLayout {

// The largest side libx264 encodes; every size made here stays within it.
inline constexpr int maximumEncodedDimension = 16384;

// Nearest whole number (halves away from zero), lowered to even, at least 2; a value that is not
// finite or beyond a 64-bit integer gives 2.
int64_t evenDimension(double length);
QSizeF evenSize(QSizeF size);
// The ratio's shorter part takes the source's shorter side, scaled down to the encoder's largest
// side where it would exceed it; 0 × 0 when a number is not above 0.
QSizeF aspectRatioCanvasSize(QSizeF source, QSizeF aspectRatio);
// The source scaled to fit the container, centred, not rounded; the whole container when a side is not above
// 0.
QRectF aspectFitRect(QSizeF source, QSizeF container);
// "16:9"; none when a rounded side is below 1.
std::optional<QString> aspectRatioString(QSizeF size);
// Scaled down, keeping its shape, until no side exceeds the encoder's largest side.
QSizeF fittedToEncoder(QSizeF size);

} // namespace VideoEditorExportLayout
