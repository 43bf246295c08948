/*
 * Shrinks a display image into a small tightly packed RGBA buffer and samples it to tell how
 * bright the area under a selection is. `cache` does the costly scaling once, so that
 * `averageLuminance` only reads 25 pixels for each call. `nextIsDark` turns such a brightness into
 * the tint, keeping the previous choice between its two thresholds.
 */
#include "AreaSelectionBackdropPixels.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

AreaSelectionBackdropPixels AreaSelectionBackdropPixels::cache(const QImage& image, double scale) {
    AreaSelectionBackdropPixels out;
    out.scale = scale;
    if (image.width() <= 0 || image.height() <= 0)
        return out;
    // Capping the factor at 1 means small images are never enlarged. A 3840 × 2160 image gets 512
    // / 3840 and becomes 512 × 288.
    const double factor =
        std::min(double(backdropPixelCacheMaxLongEdge) / std::max(image.width(), image.height()), 1.0);
    // At least one pixel is kept for each side: 5000 × 2 scales to a height of about 0.2, which
    // would round to 0.
    out.width = std::max(1, int(std::lround(image.width() * factor)));
    out.height = std::max(1, int(std::lround(image.height() * factor)));
    QImage bitmap(out.width, out.height, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        return out;
    bitmap.fill(Qt::transparent);
    {
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // X images carry an undefined padding byte where alpha would be.
        const QImage opaque = image.hasAlphaChannel() ? image : image.convertToFormat(QImage::Format_RGB32);
        p.drawImage(QRectF(0, 0, out.width, out.height), opaque);
    }
    // Rows are copied one by one so that the buffer's stride is exactly width × 4, which the index
    // in `averageLuminance` relies on.
    QByteArray bytes;
    bytes.resize(qsizetype(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(bytes.data() + qsizetype(y) * out.width * 4, bitmap.constScanLine(y),
                    size_t(out.width) * 4);
    out.data = std::move(bytes);
    return out;
}

std::optional<double> AreaSelectionBackdropPixels::averageLuminance(const QRectF& rect,
                                                                    QSizeF viewSize) const {
    if (!data || width <= 0 || height <= 0 || rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    // The ratio maps view points to cache pixels whatever the shrink factor was; `scale` serves
    // only when the view has no size.
    const double sx = viewSize.width() > 0 ? width / viewSize.width() : scale;
    const double sy = viewSize.height() > 0 ? height / viewSize.height() : scale;
    const QRectF r(rect.x() * sx, rect.y() * sy, rect.width() * sx, rect.height() * sy);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data->constData());
    const qsizetype count = data->size();
    double sum = 0;
    int samples = 0;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j) {
            // Dividing by 6 keeps the samples off the edges: a width of 60 is sampled at 10, 20,
            // 30, 40 and 50.
            const double x = r.x() + r.width() * i / 6.0;
            const double y = r.y() + r.height() * j / 6.0;
            const int column = std::clamp(int(std::trunc(x)), 0, width - 1);
            // The rectangle counts up and the rows count down, so y = 0 in a cache 288 high reads
            // row 287. Clamping makes points outside the image read its nearest edge.
            const int row = std::clamp(height - 1 - int(std::trunc(y)), 0, height - 1);
            const qsizetype index = (qsizetype(row) * width + column) * 4;
            if (index + 2 >= count)
                continue;
            sum += 0.299 * bytes[index] / 255.0 + 0.587 * bytes[index + 1] / 255.0 +
                   0.114 * bytes[index + 2] / 255.0;
            ++samples;
        }
    if (samples == 0)
        return std::nullopt;
    return sum / samples;
}

namespace AreaSelectionInsideTint {

// From light, 0.5 stays light and 0.7 turns dark; from dark, 0.5 stays dark and 0.3 turns light.
// Exactly 0.4 or 0.6 changes nothing.
bool nextIsDark(bool isDark, double luminance) {
    if (isDark && luminance < 0.4)
        return false;
    if (!isDark && luminance > 0.6)
        return true;
    return isDark;
}

} // namespace AreaSelectionInsideTint
