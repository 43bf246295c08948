/*
 * Works out the pixel sizes of an export from the source's size and a wanted ratio. A ratio canvas
 * is scaled from the source's shorter side, brought within the encoder's limit and only then made
 * even. The functions keep no state and answer unusable input with a fixed fallback instead of an
 * error.
 */
#include "Features/VideoEditor/Models/VideoEditorExportLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace VideoEditorExportLayout {

int64_t evenDimension(double length) {
    const double rounded = std::round(length);
    // Not finite, or beyond what an int64 holds (2^63): no size, so the smallest.
    if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0 || rounded < 2)
        return 2;
    // Clearing the lowest bit lowers an odd number by one: 1080.6 rounds to 1081 and gives 1080.
    const int64_t even = int64_t(rounded) & ~int64_t(1);
    return even <= 2 ? 2 : even;
}

QSizeF evenSize(QSizeF size) {
    return QSizeF(double(evenDimension(size.width())), double(evenDimension(size.height())));
}

QSizeF aspectRatioCanvasSize(QSizeF source, QSizeF ratio) {
    // Written as a negated comparison so that not a number is refused too.
    if (!(source.width() > 0) || !(source.height() > 0) || !(ratio.width() > 0) || !(ratio.height() > 0))
        return {0, 0};
    // Pixels per ratio part: 1920×1080 at 9:16 gives 1080 / 9 = 120, so a canvas of 1080×1920.
    const double unit = std::min(source.width(), source.height()) / std::min(ratio.width(), ratio.height());
    // Fitting comes first; the limit is itself even, so rounding afterwards cannot pass it.
    return evenSize(fittedToEncoder(QSizeF(ratio.width() * unit, ratio.height() * unit)));
}

QRectF aspectFitRect(QSizeF source, QSizeF container) {
    if (!(source.width() > 0) || !(source.height() > 0) || !(container.width() > 0) ||
        !(container.height() > 0))
        return QRectF(QPointF(0, 0), container);
    // The smaller factor keeps both sides inside: 1920×1080 in 1080×1080 gives 0.5625, so
    // 1080×607.5 placed at y 236.25.
    const double s = std::min(container.height() / source.height(), container.width() / source.width());
    const QSizeF fitted(source.width() * s, source.height() * s);
    return QRectF(
        QPointF((container.width() - fitted.width()) * 0.5, (container.height() - fitted.height()) * 0.5),
        fitted);
}

std::optional<QString> aspectRatioString(QSizeF size) {
    const double w = std::round(size.width()), h = std::round(size.height());
    // Beyond 2^62 the integers below would not hold the sides.
    constexpr double limit = 4611686018427387904.0;
    if (!(w >= 1) || !(h >= 1) || w > limit || h > limit)
        return std::nullopt;
    const int64_t width = int64_t(w), height = int64_t(h);
    // 1920×1080 has the divisor 120 and gives "16:9"; 1366×768 has only 2 and gives "683:384".
    int64_t g = std::gcd(width, height);
    if (g < 2)
        g = 1;
    return QString::number(width / g) + QLatin1Char(':') + QString::number(height / g);
}

// Only ever shrinks: 20000×10000 is scaled by 0.8192 to 16384×8192, while a size within the limit
// comes back unchanged.
QSizeF fittedToEncoder(QSizeF size) {
    const double longest = std::max(size.width(), size.height());
    if (!(longest > maximumEncodedDimension))
        return size;
    const double s = maximumEncodedDimension / longest;
    return QSizeF(size.width() * s, size.height() * s);
}

} // namespace VideoEditorExportLayout
