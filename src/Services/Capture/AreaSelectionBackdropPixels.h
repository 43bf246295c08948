#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <optional>

// A small RGBA copy of a display's backdrop (bytes R, G, B, A; rows top-down) for measuring the
// brightness under a selection.
struct AreaSelectionBackdropPixels {
    static constexpr int backdropPixelCacheMaxLongEdge = 512;

    std::optional<QByteArray> data;
    int width = 0;
    int height = 0;
    double scale = 1;

    // Long edge capped at 512 pixels.
    static AreaSelectionBackdropPixels cache(const QImage& image, double scale);
    // Mean luminance of a 5 × 5 grid inside `rect` (y-up view points of a view of `viewSize`),
    // 0 … 1; absent without pixels or for an empty rectangle.
    std::optional<double> averageLuminance(const QRectF& rect, QSizeF viewSize) const;
};

// The inside tint is dark over bright content and light over dark content, with hysteresis so
// it does not flicker around the middle.
namespace AreaSelectionInsideTint {

bool nextIsDark(bool isDark, double luminance);

} // namespace AreaSelectionInsideTint
