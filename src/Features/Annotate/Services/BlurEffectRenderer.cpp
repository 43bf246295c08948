/*
 * Turns an annotation's blur type into paint on a y-up painter. The filter effects map a region
 * from source points to bitmap pixels, crop that part, run it through the shared ImageFilters or
 * the hexagon averaging here, and draw the result over the visible part of the destination. The
 * tape effects never read the source: they fill a torn strip and paint a pattern inside its
 * outline, both computed from the region's coordinates. Regions that miss the source, and filters
 * that fail, end in the opaque grey fill. The only state kept between calls is the flag that
 * limits failure logging to once.
 */
#include "Features/Annotate/Services/BlurEffectRenderer.h"

#include "Features/Annotate/Services/CanvasPainting.h"
#include "Platform/ImageFilters/ImageFilters.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QPainterPath>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

// The cap is compared with the pixel count of the crop, margin included, and applies to the
// hexagonal effect as well as the gaussian one. An empty optional means that samplingFactor never
// shrinks the crop.
std::optional<double> maxGaussianSamplePixels(BlurRenderQuality quality) {
    switch (quality) {
    case BlurRenderQuality::interactive:
        return 420'000;
    case BlurRenderQuality::settled:
        return 1'600'000;
    case BlurRenderQuality::export_:
        return std::nullopt;
    }
    return std::nullopt;
}

namespace BlurEffectRenderer {

namespace {

const QColor gray = QColor::fromRgbF(0.5, 0.5, 0.5);

QColor blurWithAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// y-up helpers: QRectF's top() is the smaller y.
double blurMinY(const QRectF& r) {
    return r.top();
}
double blurMaxY(const QRectF& r) {
    return r.bottom();
}

// Ties one region together in three spaces: kh and kv are bitmap pixels per source point,
// visibleSource is in y-up source points, visibleDest in painter units, and pixels in bitmap rows
// counted from the top. When the two scales differ, imageScale takes the larger, so lengths in
// points never turn into too few pixels.
struct RegionMapping {
    double kh = 1;
    double kv = 1;
    QRectF visibleSource;
    QRectF visibleDest;
    QRect pixels; // top-left origin
    double imageScale() const { return std::max(kh, kv); }
};

// Cuts the region to the source and works out which pixels it covers. With a 100×50 point source
// on a 200×100 bitmap, the region (10, 5, 20×10) has scale 2; x runs from 20 to 60, and rows run
// from 2·(50−15)=70 to 2·(50−5)=90, so pixels is (20, 70, 40×20).
std::optional<RegionMapping> makeRegionMapping(QSizeF sourceSize, QSize bitmap, const QRectF& sourceRegion,
                                               const QRectF& destRegion) {
    const double sw = sourceSize.width(), sh = sourceSize.height();
    if (sw <= 0 || sh <= 0)
        return std::nullopt;
    const QRectF source = sourceRegion.normalized();
    const QRectF dest = destRegion.normalized();
    if (source.width() <= 0 || source.height() <= 0 || dest.width() <= 0 || dest.height() <= 0)
        return std::nullopt;
    const QRectF visible = source.intersected(QRectF(0, 0, sw, sh));
    if (visible.width() <= 0 || visible.height() <= 0)
        return std::nullopt;
    RegionMapping m;
    m.visibleSource = visible;
    if (visible == source) {
        m.visibleDest = dest;
    } else {
        // The destination loses the same share as the source, so the remaining picture keeps its
        // place and scale. If the source spans x −10 to 30 and the destination 0 to 80, kx is 2
        // and the visible destination runs from 20 to 80.
        const double kx = dest.width() / source.width();
        const double ky = dest.height() / source.height();
        m.visibleDest = QRectF(dest.left() + kx * (visible.left() - source.left()),
                               dest.top() + ky * (blurMinY(visible) - blurMinY(source)), kx * visible.width(),
                               ky * visible.height());
    }
    m.kh = bitmap.width() / sw;
    m.kv = bitmap.height() / sh;
    // Edges round outwards so that partly covered pixels are included, then clamp to the bitmap.
    // The y axis flips here: the region's largest y gives the first row.
    const int left = std::max(0, int(std::floor(m.kh * visible.left())));
    const int right = std::min(bitmap.width(), int(std::ceil(m.kh * visible.right())));
    const int top = std::max(0, int(std::floor(m.kv * (sh - blurMaxY(visible)))));
    const int bottom = std::min(bitmap.height(), int(std::ceil(m.kv * (sh - blurMinY(visible)))));
    if (right - left < 1 || bottom - top < 1)
        return std::nullopt;
    m.pixels = QRect(left, top, right - left, bottom - top);
    return m;
}

// Normalizing first lets a rectangle with negative width or height, such as one dragged backwards,
// count as having area.
bool hasArea(const QRectF& r) {
    const QRectF n = r.normalized();
    return n.width() > 0 && n.height() > 0;
}

// The bitmap premultiplied; shares pixels when it already is.
QImage premultiplied(const QImage& source) {
    return source.format() == QImage::Format_ARGB32_Premultiplied
               ? source
               : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Stretches the image over visibleDest, so the image must hold just the region's own pixels and no
// margin. The clip intersects with whatever clip the caller has set.
void drawResult(QPainter& p, const QRectF& visibleDest, const QImage& image, bool smooth) {
    p.save();
    p.setClipRect(visibleDest, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    CanvasPainting::drawImageUpright(p, visibleDest, image);
    p.restore();
}

// Our hexagonal pixellate: a triangular lattice of cell centres `cell` pixels apart in a row,
// rows cell × √3/2 apart with every other row shifted by half a cell, anchored at the crop's
// bottom-left corner (as a y-up filter space would be). Each pixel takes the average colour of
// all pixels whose nearest centre is the same, so each hexagon is the area mean of what it covers.
void hexagonalPixellate(QImage& image, double cell) {
    // The loops below address four bytes per pixel, so the image must be in a 32-bit format.
    // Premultiplied colour also makes the plain averages right, as transparent pixels then add no
    // colour. The cell size is a divisor and must be above zero.
    const double rowHeight = cell * std::sqrt(3.0) / 2;
    const int h = image.height(), w = image.width();
    // Two rows are enough to search: the nearer one has a centre within about 0.66 cell, while
    // rows further out are at least 0.87 cell away. With cell 10, the point (7, 3) is at squared
    // distance 18 from column 1 of row 0 and about 36 from column 0 of row 1, so row 0 wins.
    auto nearest = [&](double x, double yUp) {
        const int r0 = int(std::floor(yUp / rowHeight));
        long long bestKey = 0;
        double bestDistance = std::numeric_limits<double>::max();
        for (int r = r0; r <= r0 + 1; ++r) {
            const double offset = (r & 1) ? cell / 2 : 0;
            const int c = int(std::lround((x - offset) / cell));
            const double dx = x - (c * cell + offset), dy = yUp - r * rowHeight;
            const double d = dx * dx + dy * dy;
            if (d < bestDistance) {
                bestDistance = d;
                // Packs row and column into one number, distinct as long as a row has fewer than
                // about a million cells.
                bestKey = (long long)(r + 1) * 1'000'003LL + (c + 1);
            }
        }
        return bestKey;
    };
    std::vector<long long> keys(size_t(w) * h);
    // Four channel sums and a pixel count per hexagon. The map's operator[] starts a new entry at
    // zero.
    std::unordered_map<long long, std::array<double, 5>> sums;
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Distances are taken from pixel centres, and y is flipped because the lattice is
            // anchored at the bottom: in an image 10 rows high, row 9 has y 0.5.
            const long long key = nearest(x + 0.5, h - y - 0.5);
            keys[size_t(y) * w + x] = key;
            auto& s = sums[key];
            for (int k = 0; k < 4; ++k)
                s[k] += row[4 * x + k];
            s[4] += 1;
        }
    }
    // Writing has to wait for a second pass, since a hexagon's mean is known only after its last
    // pixel has been read. The keys saved in the first pass guarantee a count of at least 1 for
    // the division.
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const auto& s = sums[keys[size_t(y) * w + x]];
            for (int k = 0; k < 4; ++k)
                row[4 * x + k] = uchar(std::lround(s[k] / s[4]));
        }
    }
}

// The filters could not run: the region is covered all the same, and the first failure of the
// process says why, so that a missing module is not a silent change of every blur.
void drawFilterFailure(QPainter& p, const QRectF& region) {
    // The atomic exchange lets exactly one caller see false, even when regions are painted on
    // several threads. The cover itself is drawn on each failure.
    static std::atomic_bool reported{false};
    if (!reported.exchange(true)) {
        const auto reason = ImageFilters::shared().unavailableReason();
        logErrorMessage(
            DiagnosticLogCategory::annotate,
            QStringLiteral("Blur effects unavailable; regions drawn as opaque covers"),
            LogContext{{QStringLiteral("reason"), reason.value_or(QStringLiteral("filter failed"))}});
    }
    drawFallbackBlur(p, region);
}

// The mapping of a region with area; the fallback fill when the region lies outside the source.
std::optional<RegionMapping> mappedRegion(QPainter& p, const QImage& source, QSizeF sourceSize,
                                          const QRectF& sourceRegion, const QRectF& destRegion) {
    // An empty result has two causes: a region without area, where nothing is painted, and a
    // region off the source, where the cover has already been painted. Callers simply return in
    // both cases.
    if (!hasArea(sourceRegion) || !hasArea(destRegion))
        return std::nullopt;
    auto m = makeRegionMapping(sourceSize, source.size(), sourceRegion, destRegion);
    if (!m)
        drawFallbackBlur(p, destRegion.normalized());
    return m;
}

enum class Filter { gaussian, hexagonal };

// A direct kernel costs about 8·sigma taps per pixel, and region blurs run at sigmas of a hundred
// pixels and more. Such a blur leaves nothing the finer grid could hold, so it runs on a grid
// where sigma is `reducedSigma` pixels and is scaled back up bilinearly: the same picture within
// a level or two at a few hundredths of the cost.
constexpr double reducedSigma = 8;

// False when the filters could not run.
bool gaussianBlur(QImage& image, double sigma) {
    ImageFilters& filters = ImageFilters::shared();
    // Below a sigma of 16 the coarse grid would save too little, and tiny images have no room to
    // shrink, so both are blurred directly.
    const double k = sigma / reducedSigma;
    if (k < 2 || image.width() < 4 || image.height() < 4)
        return filters.gaussianBlur(image, sigma, 0, ImageFilters::Border::replicate);
    // The direct kernel repeats the edge pixels as far as it reaches; pad first so that the
    // coarse grid repeats those same pixels rather than averages of the edge.
    const int pad = int(std::ceil(4 * sigma));
    const std::optional<QImage> padded = filters.padded(image, pad);
    if (!padded)
        return false;
    const QSize full = padded->size();
    // With sigma 80, k is 10 and the padding 320, so a 1000×500 image grows to 1640×1140 and
    // shrinks to 164×114. Rounding can make the true ratio differ from k and between the axes,
    // hence the separate kx and ky.
    const QSize small(std::max(2, int(std::lround(full.width() / k))),
                      std::max(2, int(std::lround(full.height() / k))));
    // The area average is a box of width kx, a variance of kx²/12 that the blur gives back.
    const double kx = double(full.width()) / small.width(), ky = double(full.height()) / small.height();
    // Variances add, so the box's share is subtracted before the result is converted to coarse
    // pixels. For sigma 80 and a box of 10 that gives sqrt(6400 − 8.33) / 10, about 7.99. The
    // inner maximum keeps the square root's argument from going negative.
    const auto remaining = [&](double box) {
        return std::max(std::sqrt(std::max(sigma * sigma - box * box / 12, 0.0)) / box, 0.5);
    };
    std::optional<QImage> reduced = filters.resized(*padded, small, ImageFilters::Interpolation::area);
    if (!reduced ||
        !filters.gaussianBlur(*reduced, remaining(kx), remaining(ky), ImageFilters::Border::replicate))
        return false;
    const std::optional<QImage> restored =
        filters.resized(*reduced, full, ImageFilters::Interpolation::linear);
    if (!restored)
        return false;
    // Cutting the padding off restores the size the image came in with, which drawFilterRegion
    // relies on when it locates the region inside it.
    image = restored->copy(pad, pad, image.width(), image.height());
    return true;
}

// Shared path of the gaussian and hexagonal effects: map, crop with a margin, shrink if the
// quality asks for it, filter, cut the margin off, draw. The value is a radius in points for the
// former and a cell scale for the latter.
void drawFilterRegion(QPainter& p, const QImage& sourceImage, QSizeF sourceSize, const QRectF& sourceRegion,
                      const QRectF& destRegion, double value, BlurRenderQuality quality, Filter filter) {
    const QImage& source = sourceImage;
    const auto m = mappedRegion(p, source, sourceSize, sourceRegion, destRegion);
    if (!m)
        return;
    const double s = m->imageScale();
    const double r =
        filter == Filter::gaussian ? effectiveGaussianRadiusPixels(value, s, m->pixels.size()) : 0;
    // The margin brings in real neighbouring pixels, so that colours near the region's border mix
    // with what lies beyond it. At the edge of the bitmap the margin is simply cut short.
    const int margin = filter == Filter::gaussian ? int(std::ceil(2 * r)) : int(std::ceil(40 * s));
    const QRect crop = m->pixels.adjusted(-margin, -margin, margin, margin).intersected(source.rect());
    if (crop.isEmpty()) {
        drawFallbackBlur(p, m->visibleDest);
        return;
    }
    const double f = samplingFactor(crop.size(), quality);
    // Only the crop is converted: a whole 4K screenshot per region and frame would dominate.
    QImage work = premultiplied(sourceImage.copy(crop));
    if (f < 0.999) {
        auto reduced = ImageFilters::shared().resized(work,
                                                      QSize(std::max(1, int(std::lround(crop.width() * f))),
                                                            std::max(1, int(std::lround(crop.height() * f)))),
                                                      ImageFilters::Interpolation::area);
        if (!reduced) {
            drawFilterFailure(p, m->visibleDest);
            return;
        }
        work = std::move(*reduced);
    }
    if (filter == Filter::gaussian) {
        // The radius was computed for full-size pixels, so it shrinks with the crop: 60 at a
        // factor of 0.5 becomes 30. Without this the blur would look stronger at lower quality.
        // The hexagon size below is scaled for the same reason.
        if (!gaussianBlur(work, std::max(r * f, 1.0))) {
            drawFilterFailure(p, m->visibleDest);
            return;
        }
    } else {
        hexagonalPixellate(work, std::max(s * f * value, 2.0));
    }
    // The part over the region's own pixels.
    const QRectF cut = QRectF((m->pixels.x() - crop.x()) * f, (m->pixels.y() - crop.y()) * f,
                              m->pixels.width() * f, m->pixels.height() * f)
                           .intersected(QRectF(0, 0, work.width(), work.height()));
    if (cut.isEmpty()) {
        drawFallbackBlur(p, m->visibleDest);
        return;
    }
    // Fractional edges grow to whole pixels. A region starting 120 pixels into the crop at a
    // factor of 0.5 begins at column 60 of the working image.
    const QRect cutPixels = cut.toAlignedRect().intersected(work.rect());
    const QImage result = work.copy(cutPixels);
    // Smoothing is needed only when the crop was shrunk and must be scaled back up.
    drawResult(p, m->visibleDest, result, f < 0.999);
}

// Draws the tape strip and its pattern; `pattern` paints inside the strip's clip.
template <typename Pattern>
void drawTape(QPainter& p, const QRectF& regionIn, const QColor& base, Pattern&& pattern) {
    // The pattern receives the normalized region and draws on the same painter. Its pen and brush
    // changes are undone by the restore at the end, so patterns need not save state themselves.
    const QRectF region = regionIn.normalized();
    if (region.width() <= 0 || region.height() <= 0)
        return;
    // The seed comes from the region's position, so repainting an unmoved strip gives the same
    // torn edge. Converting a double that is not finite or does not fit into qint64 is undefined,
    // which is why the range is checked before the cast.
    const double seedValue = std::trunc(region.left() + blurMinY(region));
    if (!std::isfinite(seedValue) || std::abs(seedValue) > 9e18)
        return;
    const QPainterPath path = tornTapePath(region, qint64(seedValue));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // In this y-up space the negative y offset drops the shadow below the strip. This must come
    // before the clip is set, or the clip would cut off the shadow outside the outline.
    CanvasPainting::drawWithShadow(p, {QPointF(1, -1.5), 2, QColor::fromRgbF(0, 0, 0, 0.12)},
                                   path.boundingRect().adjusted(-3, -3, 3, 3),
                                   [&](QPainter& q) { q.fillPath(path, base); });
    p.setClipPath(path, Qt::IntersectClip);
    pattern(region);
    p.restore();
}

// The start is included and the end is not: from 5 to 20 in steps of 10 gives 5 and 15. The
// negated test also rejects NaN, and a step of zero would never end the loop.
template <typename F> void grid(double from, double to, double step, F&& f) {
    if (!(step > 0))
        return;
    for (double v = from; v < to; v += step)
        f(v);
}

// A four-pointed star: the tips lie r from the centre, and control points at only 0.15 r pull the
// sides inwards.
void drawSparkle(QPainter& p, QPointF c, double r, const QColor& color) {
    QPainterPath star;
    star.moveTo(c.x(), c.y() - r);
    star.quadTo(c.x() + 0.15 * r, c.y() - 0.15 * r, c.x() + r, c.y());
    star.quadTo(c.x() + 0.15 * r, c.y() + 0.15 * r, c.x(), c.y() + r);
    star.quadTo(c.x() - 0.15 * r, c.y() + 0.15 * r, c.x() - r, c.y());
    star.quadTo(c.x() - 0.15 * r, c.y() - 0.15 * r, c.x(), c.y() - r);
    star.closeSubpath();
    p.fillPath(star, color);
}

} // namespace

// Takes the largest of the scaled radius, 1 pixel and 35% of the shorter side, then caps it. A
// base of 10 at scale 2 on 200×100 pixels gives max(20, 1, 35) = 35, below the cap of 120. On
// 10×10 pixels the cap is 24, because 90% of the longer side would be just 9.
double effectiveGaussianRadiusPixels(double baseRadius, double imageScale, QSize pixelRegion) {
    const double w = pixelRegion.width(), h = pixelRegion.height();
    const double lower = std::max({baseRadius * imageScale, 1.0, 0.35 * std::min(w, h)});
    const double cap = std::max(std::min(0.9 * std::max(w, h), maxAdaptiveGaussianRadius), 24.0);
    return std::min(cap, lower);
}

// Both sides shrink by the factor, so it is the square root of the pixel ratio. An interactive
// crop of 2000×840 has four times the allowed 420,000 pixels and gets 0.5. The floor of 0.05 takes
// precedence over the cap for huge crops.
double samplingFactor(QSize crop, BlurRenderQuality quality) {
    const auto cap = maxGaussianSamplePixels(quality);
    // Multiplying as double avoids integer overflow on very large crops.
    const double pixels = double(crop.width()) * crop.height();
    if (!cap || pixels <= *cap)
        return 1;
    return std::max(std::sqrt(*cap / pixels), 0.05);
}

void drawGaussianRegion(QPainter& p, const QImage& source, QSizeF sourceSize, const QRectF& sourceRegion,
                        const QRectF& destRegion, double radius, BlurRenderQuality quality) {
    drawFilterRegion(p, source, sourceSize, sourceRegion, destRegion, radius, quality, Filter::gaussian);
}

void drawHexagonalRegion(QPainter& p, const QImage& source, QSizeF sourceSize, const QRectF& sourceRegion,
                         const QRectF& destRegion, double scale, BlurRenderQuality quality) {
    drawFilterRegion(p, source, sourceSize, sourceRegion, destRegion, scale, quality, Filter::hexagonal);
}

// Needs no margin and no quality: one area resize to a grid with one pixel per block does the
// averaging, and enlarging that grid gives the squares.
void drawPixelatedRegion(QPainter& p, const QImage& sourceImage, QSizeF sourceSize,
                         const QRectF& sourceRegion, const QRectF& destRegion, double pixelSize) {
    const auto m = mappedRegion(p, sourceImage, sourceSize, sourceRegion, destRegion);
    if (!m)
        return;
    const double block = std::max(m->imageScale() * pixelSize, 1.0);
    // Rounding up makes the blocks slightly smaller than asked instead of leaving a remainder: 410
    // pixels with a block of 20 give 21 columns of about 19.5 pixels.
    const int columns = std::max(int(std::ceil(m->pixels.width() / block)), 1);
    const int rows = std::max(int(std::ceil(m->pixels.height() / block)), 1);
    // Area interpolation averages each block.
    const std::optional<QImage> reduced = ImageFilters::shared().resized(
        premultiplied(sourceImage.copy(m->pixels)), QSize(columns, rows), ImageFilters::Interpolation::area);
    if (!reduced) {
        drawFilterFailure(p, m->visibleDest);
        return;
    }
    const QImage& blocks = *reduced;
    p.save();
    p.setClipRect(m->visibleDest, Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Smooth scaling would blend neighbouring blocks into gradients, so it is switched off
    // whatever the painter had set.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    CanvasPainting::drawImageUpright(p, m->visibleDest, blocks);
    p.restore();
}

// Walks the lowest edge, climbs the wobbling right side, crosses at the highest y and comes down
// the left. The rectangle must be normalized. Each side gets about one point per 8 units of
// height, so a height of 80 gives 10 steps, and never fewer than 3.
QPainterPath tornTapePath(const QRectF& rect, qint64 seed) {
    const double height = rect.height();
    const int steps = std::max(int(height * 0.125), 3);
    const double minX = rect.left(), maxX = rect.right(), lowY = blurMinY(rect), highY = blurMaxY(rect);
    QPainterPath path;
    path.moveTo(minX, lowY);
    path.lineTo(maxX, lowY);
    for (int j = 1; j <= steps; ++j) {
        const double y = lowY + double(j) / steps * height;
        // The wobble spans ±3.5 and is shifted 1.5 inwards, so the edge strays at most 2 units
        // outside the rectangle and 5 inside. The left side mirrors the shift and adds 42 to the
        // phase, which keeps the two edges from matching.
        path.lineTo(maxX + std::cos(1.2 * y) + 2.5 * std::sin(0.4 * y + double(seed)) - 1.5, y);
    }
    path.lineTo(minX, highY);
    for (int k = steps - 1; k >= 0; --k) {
        const double y = lowY + double(k) / steps * height;
        path.lineTo(minX + std::cos(1.2 * y) + 2.5 * std::sin(0.4 * y + double(seed) + 42) + 1.5, y);
    }
    path.closeSubpath();
    return path;
}

// Places one sparkle per e×e cell, pushed off the cell's centre by a quarter of e in a direction
// that turns with position. No random numbers are involved, so a repaint gives the same picture.
void drawCrystallizedRegion(QPainter& p, const QRectF& region, double e) {
    drawTape(p, region, QColor::fromRgbF(0.92, 0.91, 0.98), [&](const QRectF& r) {
        const QColor a = QColor::fromRgbF(1, 1, 1, 0.8), b = QColor::fromRgbF(1, 0.95, 0.77, 0.7);
        grid(r.left() + e / 2, r.right(), e, [&](double x) {
            grid(blurMinY(r) + e / 2, blurMaxY(r), e, [&](double y) {
                const double theta = 0.05 * x + 0.1 * y;
                const double t = std::abs(std::cos(0.2 * x - 0.2 * y));
                const QPointF c(x + 0.25 * e * std::sin(theta), y + 0.25 * e * std::cos(theta));
                // With e 20 the radius runs from 2.4 to 4.8 as t goes from 0 to 1, and the larger
                // sparkles, above t 0.5, are the white ones.
                drawSparkle(p, c, std::max((0.12 * t + 0.12) * e, 2.0), t > 0.5 ? a : b);
            });
        });
    });
}

// Draws grid lines at multiples of e from the region's corner, then plus signs in the middle of
// the cells between them.
void drawPointillismRegion(QPainter& p, const QRectF& region, double e) {
    drawTape(p, region, QColor::fromRgbF(0.99, 0.94, 0.93), [&](const QRectF& r) {
        p.setPen(CanvasPainting::pen(QColor::fromRgbF(0.94, 0.82, 0.8, 0.6), 1, {}, Qt::FlatCap));
        grid(r.left() + e, r.right(), e,
             [&](double x) { p.drawLine(QPointF(x, blurMinY(r)), QPointF(x, blurMaxY(r))); });
        grid(blurMinY(r) + e, blurMaxY(r), e,
             [&](double y) { p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y)); });
        p.setPen(CanvasPainting::pen(QColor::fromRgbF(1, 1, 1, 0.8), 1.2, {}, Qt::FlatCap));
        const double t = std::max(0.12 * e, 1.5);
        grid(r.left() + e / 2, r.right(), e, [&](double cx) {
            grid(blurMinY(r) + e / 2, blurMaxY(r), e, [&](double cy) {
                // The sine's sign depends on position alone and leaves out the plus signs in
                // diagonal bands.
                if (std::sin(0.05 * cx + 0.1 * cy) <= 0)
                    return;
                QPainterPath plus;
                plus.moveTo(cx - t, cy);
                plus.lineTo(cx + t, cy);
                plus.moveTo(cx, cy - t);
                plus.lineTo(cx, cy + t);
                p.drawPath(plus);
            });
        });
    });
}

// Bars are half as wide as their spacing: with e 20 they cover 5 to 15, 25 to 35 and so on. The
// colour is translucent, so crossings of the two directions come out stronger, at an alpha of
// 0.64.
void drawHalftoneRegion(QPainter& p, const QRectF& region, double e) {
    drawTape(p, region, QColor::fromRgbF(1, 0.97, 0.9), [&](const QRectF& r) {
        const QColor bar = QColor::fromRgbF(0.98, 0.88, 0.65, 0.4);
        const double m = e / 2;
        grid(r.left() + m, r.right(), e,
             [&](double c) { p.fillRect(QRectF(c - m / 2, blurMinY(r), m, r.height()), bar); });
        grid(blurMinY(r) + m, blurMaxY(r), e,
             [&](double c) { p.fillRect(QRectF(r.left(), c - m / 2, r.width(), m), bar); });
    });
}

void drawTapeRegion(QPainter& p, const QRectF& region, double e) {
    drawTape(p, region, QColor::fromRgbF(0.98, 0.98, 0.96), [&](const QRectF& r) {
        p.setPen(CanvasPainting::pen(QColor::fromRgbF(0.9, 0.9, 0.86), 0.4 * e, {}, Qt::FlatCap));
        const double h = r.height();
        // Each line moves right by the region's height as it rises, which makes it 45 degrees.
        // Starting one height left of the region is what fills the upper left corner, and the
        // strip's clip removes the overhang.
        grid(r.left() - h, r.right() + h, e,
             [&](double x) { p.drawLine(QPointF(x, blurMinY(r)), QPointF(x + h, blurMaxY(r))); });
    });
}

void drawWashiRegion(QPainter& p, const QRectF& region, double e) {
    drawTape(p, region, QColor::fromRgbF(0.88, 0.95, 0.94), [&](const QRectF& r) {
        const double m = std::max(0.15 * e, 1.5);
        // Without this the dots would be outlined in whatever pen the caller had left on the
        // painter.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.65));
        grid(r.left() + e / 2, r.right(), e, [&](double cx) {
            grid(blurMinY(r) + e / 2, blurMaxY(r), e,
                 [&](double cy) { p.drawEllipse(QRectF(cx - m, cy - m, 2 * m, 2 * m)); });
        });
    });
}

// What v means depends on the type: a blur radius, a block size, a hexagon scale or a pattern
// spacing. Quality reaches only the gaussian and hexagonal effects, and the tape effects use the
// destination alone.
void drawEffect(QPainter& p, BlurType type, const QImage& source, QSizeF sourceSize,
                const QRectF& sourceRegion, const QRectF& destRegion, double v, BlurRenderQuality quality) {
    switch (type) {
    case BlurType::gaussian:
        return drawGaussianRegion(p, source, sourceSize, sourceRegion, destRegion, v, quality);
    case BlurType::pixelated:
        return drawPixelatedRegion(p, source, sourceSize, sourceRegion, destRegion, v);
    case BlurType::hexagonal:
        return drawHexagonalRegion(p, source, sourceSize, sourceRegion, destRegion, v, quality);
    case BlurType::solid:
        return;
    case BlurType::crystallized:
        return drawCrystallizedRegion(p, destRegion, v);
    case BlurType::pointillism:
        return drawPointillismRegion(p, destRegion, v);
    case BlurType::halftone:
        return drawHalftoneRegion(p, destRegion, v);
    case BlurType::tape:
        return drawTapeRegion(p, destRegion, v);
    case BlurType::washi:
        return drawWashiRegion(p, destRegion, v);
    }
}

// Translucent, so what lies under it stays visible; drawFallbackBlur is the fill that covers.
void drawBlurPlaceholder(QPainter& p, const QRectF& region) {
    p.fillRect(region, blurWithAlpha(gray, 0.32));
}

void drawFallbackBlur(QPainter& p, const QRectF& region) {
    // Opaque: whatever the effect was to hide must not show through.
    p.fillRect(region, gray);
}

void drawBlurPreview(QPainter& p, const QRectF& region, const QColor& strokeColor) {
    p.fillRect(region, blurWithAlpha(gray, 0.5));
    p.save();
    // drawRect also fills with the current brush, so the brush is cleared to keep the caller's
    // colour out of the region.
    p.setBrush(Qt::NoBrush);
    // The dash lengths are in points; CanvasPainting::pen divides them by the width of 2, which
    // hands Qt a pattern of 3 and 2.
    p.setPen(CanvasPainting::pen(strokeColor, 2, {6, 4}, Qt::FlatCap, Qt::MiterJoin));
    p.drawRect(region);
    p.restore();
}

} // namespace BlurEffectRenderer
