/*
 * Turns a captured frame into tightly packed premultiplied RGBA and answers the questions asked of
 * its pixels. fromImage builds the raster and sets the row layout on which the pointer arithmetic
 * of the other methods rests. The comparisons read the full pixels, while spectra are taken from a
 * reduced grey copy. That copy and the recent spectra are cached, so repeated questions about one
 * frame do not repeat the work.
 */
#include "RasterImage.h"

#include "ScrollingCaptureStitchParallel.h"

#include <QSysInfo>

#include <algorithm>
#include <cmath>

namespace {

// X11 frames (RGB32, or ARGB32 premultiplied) become RGBA premultiplied by swapping two bytes of
// each pixel, the rows of large frames in two halves side by side: decoding was an append's
// largest cost after the shift estimate. Null for other formats, which Qt converts.
QImage swizzledToRgba(const QImage& image, QImage* target) {
    const bool opaque = image.format() == QImage::Format_RGB32;
    if ((!opaque && image.format() != QImage::Format_ARGB32_Premultiplied) ||
        QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return {};
    // A buffer of an earlier frame that nothing holds any longer: its pages are mapped and warm,
    // where a fresh one of a few megabytes faults in and zeroes every page on first write.
    QImage out;
    // The old buffer is taken only if nobody shares it and its size, format and row length match;
    // it is moved out, which leaves the caller's image null. Writing into a shared one would make
    // scanLine copy it first.
    if (target && target->isDetached() && target->size() == image.size() &&
        target->format() == QImage::Format_RGBA8888_Premultiplied &&
        target->bytesPerLine() == qsizetype(image.width()) * 4)
        out = std::move(*target);
    else
        out = QImage(image.size(), QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull())
        return {};
    const int width = image.width();
    const auto convert = [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            auto* rgba = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
            const std::uint32_t alpha = opaque ? 0xff000000u : 0;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = in[x];
                // Green and alpha stay in place while red and blue trade places: 0xff102030
                // becomes 0xff302010, which lies in memory as R, G, B, A. For RGB32 the alpha byte
                // is forced to 255 whatever it held.
                rgba[x] = (p & 0xff00ff00u) | alpha | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
            }
        }
    };
    const int height = image.height();
    // The split starts at 1,048,576 pixels: a 1920x1080 frame is done in two halves, a 1280x800
    // one in a single pass. The halves write separate rows of an unshared buffer.
    if (std::int64_t(width) * height >= 1 << 20)
        inTwo(std::size_t(height), [&](std::size_t from, std::size_t to) { convert(int(from), int(to)); });
    else
        convert(0, height);
    return out;
}

} // namespace

// Gives nothing for a null image or a failed conversion. `target` may offer an old buffer for
// reuse, and may be null.
std::optional<RasterImage> RasterImage::fromImage(const QImage& image, QImage* target) {
    if (image.isNull())
        return std::nullopt;
    // RGB32 (X11) converts with alpha 255.
    QImage converted = swizzledToRgba(image, target);
    if (converted.isNull())
        converted = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // Rows without padding are an invariant of the raster: bytesPerRow is set to width * 4 below
    // and used for every row offset.
    if (converted.isNull() || converted.bytesPerLine() != qsizetype(converted.width()) * 4)
        return std::nullopt;
    RasterImage raster;
    raster.width = converted.width();
    raster.height = converted.height();
    raster.bytesPerRow = std::int64_t(raster.width) * 4;
    raster.image = std::move(converted);
    return raster;
}

// Copies the rows that exist and drops the rest: at a height of 100, asking for 20 rows from 90
// gives 10, and 20 from -5 gives rows 0 to 14. A range wholly outside gives an empty vector.
std::vector<std::uint8_t> RasterImage::rows(std::int64_t startRow, std::int64_t rowCount) const {
    const std::int64_t first = std::max<std::int64_t>(startRow, 0);
    const std::int64_t end = std::min<std::int64_t>(startRow + rowCount, height);
    if (end <= first)
        return {};
    const std::uint8_t* begin = pixels() + first * bytesPerRow;
    return std::vector<std::uint8_t>(begin, begin + (end - first) * bytesPerRow);
}

std::optional<QImage> RasterImage::makeCroppedImage(int xStart, int xEnd, int startRow, int rowCount) const {
    const int x0 = std::max(xStart, 0);
    const int x1 = std::min(xEnd, width);
    const int y0 = std::max(startRow, 0);
    const int count = std::min(height - y0, rowCount);
    if (x1 <= x0 || count < 1)
        return std::nullopt;
    // This is a deep copy, so the crop does not depend on the raster's buffer.
    return image.copy(x0, y0, x1 - x0, count);
}

// Source rows per row of the grey copy. A distance measured in that copy must be multiplied by
// this to get frame rows.
int RasterImage::narrowRowFactor() const {
    return height >= tallFrameRows ? 2 : 1;
}

// Built on the first call and returned from the cache afterwards. A raster without pixels gives
// the null image.
const QImage& RasterImage::narrowGrey() const {
    QImage& grey = *narrowGreyCache;
    if (!grey.isNull() || width < 1 || height < 1)
        return grey;
    const int columns = std::min(width, width >= wideFrameColumns ? wideNarrowWidth : narrowWidth);
    const int factor = narrowRowFactor();
    // Rounded up so that the last rows are not lost: with a factor of 2, 1001 rows give 501, the
    // last one made from a single source row.
    const int rows = (height + factor - 1) / factor;
    grey = QImage(columns, rows, QImage::Format_Grayscale8);
    std::vector<int> firstColumn(size_t(columns) + 1);
    // Group borders, with one extra entry for the end: 10 pixels over 4 columns give 0, 2, 5, 7,
    // 10. As there are never more columns than pixels, no group is empty.
    for (int j = 0; j <= columns; ++j)
        firstColumn[size_t(j)] = int(std::int64_t(j) * width / columns);
    // Each column of the copy is the mean of at most `samplesPerColumn` pixels spread over its
    // group: a wide frame is not read whole for a copy this narrow.
    constexpr int samplesPerColumn = 8;
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* out = grey.scanLine(y);
        const int firstRow = y * factor;
        const int rowCount = std::min(factor, height - firstRow);
        for (int j = 0; j < columns; ++j) {
            const int group = firstColumn[size_t(j) + 1] - firstColumn[size_t(j)];
            // Rounded up to keep to the limit in each source row: a group of 20 gets a stride of 3
            // and so 7 samples.
            const int stride = std::max((group + samplesPerColumn - 1) / samplesPerColumn, 1);
            int sum = 0;
            int count = 0;
            for (int r = firstRow; r < firstRow + rowCount; ++r) {
                const std::uint8_t* px =
                    pixels() + std::int64_t(r) * bytesPerRow + std::int64_t(firstColumn[size_t(j)]) * 4;
                for (int x = 0; x < group; x += stride, px += 4 * stride, ++count)
                    sum += 299 * px[0] + 587 * px[1] + 114 * px[2];
            }
            out[j] = std::uint8_t(sum / (1000 * std::max(count, 1)));
        }
    }
    return grey;
}

// Looks the rectangle up, given in pixels of the grey copy, and computes its spectrum on a miss. A
// rectangle that is empty or reaches outside the copy gives null and is not cached.
std::shared_ptr<const ImageFilters::Spectrum> RasterImage::narrowGreySpectrum(int x, int y, int w,
                                                                              int h) const {
    SpectrumCache& cache = *spectrumCache;
    {
        const std::lock_guard guard(cache.lock);
        for (const SpectrumCache::Entry& entry : cache.entries)
            if (entry.x == x && entry.y == y && entry.width == w && entry.height == h)
                return entry.spectrum;
    }
    const QImage& grey = narrowGrey();
    if (x < 0 || y < 0 || w < 1 || h < 1 || x + w > grey.width() || y + h > grey.height())
        return nullptr;
    // A view of the rows, not a copy: the transform reads it once.
    const QImage crop(grey.constScanLine(y) + x, w, h, grey.bytesPerLine(), QImage::Format_Grayscale8);
    // Computed with the lock released, so other lookups need not wait. Two threads missing the
    // same rectangle may both compute it and add equal entries.
    auto spectrum = ImageFilters::shared().spectrum(crop);
    // The samples of two band layouts at most: a frame meets the bands as they were and as found.
    constexpr size_t kept = 6;
    const std::lock_guard guard(cache.lock);
    // The entry added first goes first, however recently it was used. Callers still holding its
    // spectrum keep it alive through their shared pointer.
    if (cache.entries.size() >= kept)
        cache.entries.erase(cache.entries.begin());
    cache.entries.push_back({x, y, w, h, spectrum});
    return spectrum;
}

// The indices are byte offsets into the pixel data, not pixel numbers, and are not checked: the
// caller must keep both within their rasters.
double RasterImage::colorDifference(const RasterImage& other, std::int64_t lhsIndex,
                                    std::int64_t rhsIndex) const {
    return pixelDifference(pixels() + lhsIndex, other.pixels() + rhsIndex);
}

// Mean pixel difference over a grid of samples, where column x here meets column x +
// otherColumnOffset in `other`. Columns are cut to what both rasters have, but rows must fit
// entirely; if they do not, or no column is left, the answer is 255.
double RasterImage::blockDifference(const RasterImage& other, int startRow, int otherStartRow, int rowCount,
                                    int xStart, int xEnd, int columnStride, int rowStride,
                                    int otherColumnOffset) const {
    // With both rasters 100 wide, an offset of 10 leaves columns 0 to 89 and one of -10 leaves 10
    // to 99.
    const int x0 = std::max({xStart, 0, -otherColumnOffset});
    const int x1 = std::min({xEnd, width, other.width - otherColumnOffset});
    if (rowCount < 1 || startRow < 0 || otherStartRow < 0 || std::int64_t(startRow) + rowCount > height ||
        std::int64_t(otherStartRow) + rowCount > other.height || x0 >= x1)
        return 255;
    // A stride below 1 would keep the loops from advancing.
    const int cs = std::max(columnStride, 1);
    const int rs = std::max(rowStride, 1);
    const std::uint8_t* lhs = pixels();
    const std::uint8_t* rhs = other.pixels();
    double sum = 0;
    std::int64_t count = 0;
    for (int k = 0; k < rowCount; k += rs) {
        const std::uint8_t* a = lhs + std::int64_t(startRow + k) * bytesPerRow + std::int64_t(x0) * 4;
        const std::uint8_t* b = rhs + std::int64_t(otherStartRow + k) * other.bytesPerRow +
                                std::int64_t(x0 + otherColumnOffset) * 4;
        for (int x = x0; x < x1; x += cs, a += 4 * cs, b += 4 * cs) {
            sum += pixelDifference(a, b);
            ++count;
        }
    }
    return count > 0 ? sum / double(count) : 255;
}

// Compares a block of one row, so the column limits and the 255 for an impossible comparison apply
// here too.
double RasterImage::rowDifference(const RasterImage& other, int row, int otherRow, int xStart, int xEnd,
                                  int columnStride) const {
    return blockDifference(other, row, otherRow, 1, xStart, xEnd, columnStride, 1);
}
