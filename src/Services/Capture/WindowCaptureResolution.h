#pragma once

#include <QSizeF>
#include <optional>

// The scale factor of a window image and the test for a result smaller than asked.
namespace WindowCaptureResolution {

double scaleFactor(std::optional<double> displayBackingScaleFactor, double filterPointPixelScale,
                   double fallback);
std::optional<double> actualScaleFactor(const QSizeF& pixelSize, const QSizeF& logicalSize);
// True when the image is more than a quarter smaller than the expected scale asks.
bool isUndersized(const QSizeF& pixelSize, const QSizeF& logicalSize, double expectedScaleFactor);
QSizeF expectedPixelSize(const QSizeF& logicalSize, double scaleFactor);

} // namespace WindowCaptureResolution
