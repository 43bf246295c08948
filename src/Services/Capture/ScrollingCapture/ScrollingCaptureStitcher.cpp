#include "ScrollingCaptureStitcher.h"

#include "Platform/ImageFilters/ImageFilters.h"

#include <QSysInfo>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>

using Direction = ScrollingCaptureMergeDirection;
using Path = ScrollingCaptureAlignmentPath;
using Kind = ScrollingCaptureStitchOutcome::Kind;

namespace {

constexpr std::pair<Path, const char*> kPathNames[] = {
    {Path::initialFrame, "initial-frame"},       {Path::fastGuided, "fast-guided"},
    {Path::guidedVision, "guided-vision"},       {Path::recoveryVision, "recovery-vision"},
    {Path::noMovement, "no-movement"},           {Path::duplicateBoundary, "duplicate-boundary"},
    {Path::alignmentFailed, "alignment-failed"}, {Path::heightLimit, "height-limit"},
};

// Milliseconds since `from`, and `from` moved to now.
double lap(std::chrono::steady_clock::time_point& from) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - from).count();
    from = now;
    return ms;
}

// The stitcher's own threads: an append must not queue behind capture jobs on the global pool.
QThreadPool& stitchPool() {
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool; // never destroyed: no joins during static teardown
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

// `fn(from, to)` over [0, n) in two halves, the first on a pooled thread (an append splits work
// several times, too often to start a thread each time) and the second here; back once both are
// done. A half not yet started when waited for runs here.
template <typename Fn> void inTwo(std::size_t n, const Fn& fn) {
    const std::size_t half = n / 2;
    std::exception_ptr failure;
    QFuture<void> first = QtConcurrent::run(&stitchPool(), [&] {
        try {
            fn(std::size_t(0), half);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // The first half reads this frame's locals: it must end before they do.
    try {
        fn(half, n);
    } catch (...) {
        first.waitForFinished();
        throw;
    }
    first.waitForFinished();
    if (failure)
        std::rethrow_exception(failure);
}

int truncated(double value) {
    return int(std::trunc(value));
}

int roundedHalfAway(double value) {
    return int(std::round(value));
}

// An image over the bytes without copying them; the image owns them from here.
std::optional<QImage> imageOver(std::unique_ptr<std::uint8_t[]> bytes, int width, std::int64_t height) {
    if (!bytes || width < 1 || height < 1 || height > std::numeric_limits<int>::max())
        return std::nullopt;
    std::uint8_t* data = bytes.get();
    QImage image(
        data, width, int(height), qsizetype(width) * 4, QImage::Format_RGBA8888_Premultiplied,
        [](void* info) { delete[] static_cast<std::uint8_t*>(info); }, data);
    if (image.isNull())
        return std::nullopt;
    bytes.release();
    return image;
}

// The bands of the overlap at a displacement: where each lies in P and in C, their height and columns.
struct OverlapBands {
    std::pair<int, int> columns;
    int bandHeight = 0;
    std::vector<std::pair<int, int>> rows; // (row in P, row in C)
};

std::optional<OverlapBands> overlapBandsOf(int width, int height, ScrollingCaptureMergeDirection direction,
                                           int deltaY, const ScrollingCaptureStitcher::Bands& bands) {
    const int overlap = height - bands.header - bands.footer - deltaY;
    if (overlap < 25)
        return std::nullopt;
    const auto columns = ScrollingCaptureStitcher::matchingColumnBounds(width, bands.leading, bands.trailing);
    if (!columns)
        return std::nullopt;
    const int n = overlap < 480 ? 6 : std::min(overlap / 80, 10);
    OverlapBands layout;
    layout.columns = *columns;
    layout.bandHeight = std::clamp(overlap / (n + 1), 12, 28);
    const int span = std::max(overlap - layout.bandHeight, 0);
    for (int k = 1; k <= n; ++k) {
        const int offset = std::min(span, truncated(double(k) / double(n + 1) * double(span)));
        // Bottom: content moved up by d, so row r of C shows row r + d of P; top: the other way.
        if (direction == ScrollingCaptureMergeDirection::appendFromTop)
            layout.rows.emplace_back(bands.header + offset, bands.header + deltaY + offset);
        else
            layout.rows.emplace_back(bands.header + deltaY + offset, bands.header + offset);
    }
    return layout;
}

// One band of the overlap compared on every row.
double fineBandDifference(const RasterImage& previous, const RasterImage& current, const OverlapBands& layout,
                          std::pair<int, int> rows, int sideways = 0) {
    const auto [x0, x1] = layout.columns;
    return previous.blockDifference(current, rows.first, rows.second, layout.bandHeight, x0, x1,
                                    std::max((x1 - x0) / 144, 1), 1, sideways);
}

} // namespace

QString rawValue(ScrollingCaptureAlignmentPath path) {
    for (const auto& [value, name] : kPathNames)
        if (value == path)
            return QString::fromLatin1(name);
    return {};
}

std::optional<ScrollingCaptureAlignmentPath> scrollingCaptureAlignmentPath(const QString& raw) {
    for (const auto& [value, name] : kPathNames)
        if (raw == QLatin1String(name))
            return value;
    return std::nullopt;
}

// MARK: RasterImage

namespace {

// X11 frames (RGB32, or ARGB32 premultiplied) become RGBA premultiplied by swapping two bytes of
// each pixel, the rows of large frames in two halves side by side: decoding was an append's
// largest cost after the shift estimate. Null for other formats, which Qt converts.
QImage swizzledToRgba(const QImage& image) {
    const bool opaque = image.format() == QImage::Format_RGB32;
    if ((!opaque && image.format() != QImage::Format_ARGB32_Premultiplied) ||
        QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return {};
    QImage out(image.size(), QImage::Format_RGBA8888_Premultiplied);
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
                rgba[x] = (p & 0xff00ff00u) | alpha | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
            }
        }
    };
    const int height = image.height();
    if (std::int64_t(width) * height >= 1 << 20)
        inTwo(std::size_t(height), [&](std::size_t from, std::size_t to) { convert(int(from), int(to)); });
    else
        convert(0, height);
    return out;
}

} // namespace

std::optional<RasterImage> RasterImage::fromImage(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    // RGB32 (X11) converts with alpha 255.
    QImage converted = swizzledToRgba(image);
    if (converted.isNull())
        converted = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (converted.isNull() || converted.bytesPerLine() != qsizetype(converted.width()) * 4)
        return std::nullopt;
    RasterImage raster;
    raster.width = converted.width();
    raster.height = converted.height();
    raster.bytesPerRow = std::int64_t(raster.width) * 4;
    raster.image = std::move(converted);
    return raster;
}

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
    return image.copy(x0, y0, x1 - x0, count);
}

int RasterImage::narrowRowFactor() const {
    return height >= tallFrameRows ? 2 : 1;
}

const QImage& RasterImage::narrowGrey() const {
    QImage& grey = *narrowGreyCache;
    if (!grey.isNull() || width < 1 || height < 1)
        return grey;
    const int columns = std::min(width, width >= wideFrameColumns ? wideNarrowWidth : narrowWidth);
    const int factor = narrowRowFactor();
    const int rows = (height + factor - 1) / factor;
    grey = QImage(columns, rows, QImage::Format_Grayscale8);
    std::vector<int> firstColumn(size_t(columns) + 1);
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
    auto spectrum = ImageFilters::shared().spectrum(crop);
    // The samples of two band layouts at most: a frame meets the bands as they were and as found.
    constexpr size_t kept = 6;
    const std::lock_guard guard(cache.lock);
    if (cache.entries.size() >= kept)
        cache.entries.erase(cache.entries.begin());
    cache.entries.push_back({x, y, w, h, spectrum});
    return spectrum;
}

namespace {

// The difference of two pixels: what every comparison of frames adds up. Inline over raw bytes,
// since the searches call it millions of times an append.
inline double pixelDifference(const std::uint8_t* a, const std::uint8_t* b) {
    const int dR = int(a[0]) - int(b[0]);
    const int dG = int(a[1]) - int(b[1]);
    const int dB = int(a[2]) - int(b[2]);
    return 0.58 * double(std::abs(299 * dR + 587 * dG + 114 * dB)) / 1000.0 +
           0.42 * double(std::abs(dR) + std::abs(dG) + std::abs(dB)) / 3.0;
}

} // namespace

double RasterImage::colorDifference(const RasterImage& other, std::int64_t lhsIndex,
                                    std::int64_t rhsIndex) const {
    return pixelDifference(pixels() + lhsIndex, other.pixels() + rhsIndex);
}

double RasterImage::blockDifference(const RasterImage& other, int startRow, int otherStartRow, int rowCount,
                                    int xStart, int xEnd, int columnStride, int rowStride,
                                    int otherColumnOffset) const {
    const int x0 = std::max({xStart, 0, -otherColumnOffset});
    const int x1 = std::min({xEnd, width, other.width - otherColumnOffset});
    if (rowCount < 1 || startRow < 0 || otherStartRow < 0 || std::int64_t(startRow) + rowCount > height ||
        std::int64_t(otherStartRow) + rowCount > other.height || x0 >= x1)
        return 255;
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

double RasterImage::rowDifference(const RasterImage& other, int row, int otherRow, int xStart, int xEnd,
                                  int columnStride) const {
    return blockDifference(other, row, otherRow, 1, xStart, xEnd, columnStride, 1);
}

// MARK: Bands, slices and output

ScrollingCaptureStitcher::ScrollingCaptureStitcher(int previewPixelWidth)
    : m_requestedPreviewPixelWidth(std::max(previewPixelWidth, 1)) {}

std::optional<std::pair<int, int>>
ScrollingCaptureStitcher::matchingColumnBounds(int width, int leadingStaticWidth, int trailingStaticWidth) {
    const int inset = std::max(width / 48, 10);
    int start = leadingStaticWidth + inset;
    int end = std::min(width - trailingStaticWidth - inset, width);
    int needed = width >= 240 ? width / 5 : 48;
    if (end - start >= needed)
        return std::pair{start, end};
    start = std::min(std::max(width - 2, 0), std::max(leadingStaticWidth, 0));
    end = std::max(width - trailingStaticWidth, start + 1);
    needed = width >= 240 ? width / 6 : 40;
    if (end - start < needed)
        return std::nullopt;
    return std::pair{start, end};
}

namespace {

bool hasDetail(const RasterImage& raster, int startRow, int rowCount, int xStart, int xEnd,
               int columnStride) {
    const int x0 = std::max(xStart, 0);
    const int x1 = std::min(xEnd, raster.width);
    if (x0 >= x1 || rowCount < 1)
        return false;
    const std::uint8_t* pixels = raster.pixels();
    const std::uint8_t* reference =
        pixels + std::int64_t(startRow) * raster.bytesPerRow + std::int64_t(x0) * 4;
    for (int r = startRow; r < startRow + rowCount; ++r)
        for (int x = x0; x < x1; x += std::max(columnStride, 1))
            if (pixelDifference(pixels + std::int64_t(r) * raster.bytesPerRow + std::int64_t(x) * 4,
                                reference) >= 5)
                return true;
    return false;
}

} // namespace

int ScrollingCaptureStitcher::detectStaticBandHeight(const RasterImage& previous, const RasterImage& current,
                                                     bool fromTop) {
    const int H = previous.height;
    const int W = previous.width;
    const int maxBand = H < 805 ? H / 5 : 160;
    const int rowStep = std::max(H <= 359 ? 2 : (H < 1440 ? H / 180 : 8), 1);
    const int inset = std::max(W / 18, 20);
    const int columnStride = std::max((W - 2 * inset) / 44, 2);
    int band = 0;
    for (int r = 0; r < maxBand; r += rowStep) {
        const int row = fromTop ? r : H - 1 - r;
        const double difference = previous.rowDifference(current, row, row, inset, W - inset, columnStride);
        if (difference < 5)
            band = r + rowStep;
        else if (r >= 2 * rowStep)
            break;
    }
    band = std::min(band, maxBand);
    // A scan that ran to its limit never saw the content move: the rows just inside the band must
    // differ, or what looks static is only content that has not moved (yet).
    if (band == maxBand && band > 0 && band < H) {
        const int inside = fromTop ? band : H - 1 - band;
        if (previous.rowDifference(current, inside, inside, inset, W - inset, columnStride) < 5)
            return 0;
    }
    // Rows of one plain colour match in any two frames, moved or not: a blank strip at the edge of
    // sparse content is no evidence of a static bar, and taking it for one would hide the content
    // that scrolls through it from the matching.
    if (band > 0) {
        const int first = fromTop ? 0 : H - band;
        if (!hasDetail(current, first, band, inset, W - inset, columnStride))
            return 0;
    }
    return band;
}

int ScrollingCaptureStitcher::detectStaticSideBandWidth(const RasterImage& previous,
                                                        const RasterImage& current, bool fromLeading) {
    const int W = previous.width;
    const int H = previous.height;
    const int maxWidth = W < 726 ? W / 6 : 120;
    const int colStep = std::max(W <= 439 ? 2 : (W < 1760 ? W / 220 : 8), 1);
    const int rowInset = std::max(H / 16, 24);
    const int rowSpan = H - 2 * rowInset;
    if (rowSpan < 25)
        return 0;
    int width = 0;
    for (int c = colStep; c <= maxWidth; c += colStep) {
        const int x0 = fromLeading ? 0 : W - c;
        const int x1 = fromLeading ? c : W;
        const double difference =
            previous.blockDifference(current, rowInset, rowInset, rowSpan, x0, x1, 2, 3);
        if (difference < 5)
            width = c;
        else if (c >= 3 * colStep)
            break;
    }
    return std::min(maxWidth, width);
}

int ScrollingCaptureStitcher::enteringBand() const {
    return m_mergeDirection == Direction::appendFromTop ? m_bands.header : m_bands.footer;
}

std::int64_t ScrollingCaptureStitcher::bandRows() const {
    if (!m_bootstrapped)
        return 0;
    return std::int64_t(m_firstFrameBand.size()) /
               std::max<std::int64_t>(std::int64_t(m_outputWidth) * 4, 1) +
           enteringBand();
}

std::optional<std::int64_t> ScrollingCaptureStitcher::sliceStartRow(Direction direction,
                                                                    const RasterImage& current,
                                                                    std::int64_t deltaY) const {
    // The rows contiguous with the content already stitched: they start where the last slice ended,
    // which is the band as it was then.
    switch (direction) {
    case Direction::appendFromBottom: {
        const std::int64_t start = current.height - m_appendedEdgeBand - deltaY;
        if (start < m_bands.header)
            return std::nullopt;
        return start;
    }
    case Direction::appendFromTop: {
        const std::int64_t start = m_appendedEdgeBand + deltaY;
        if (start > current.height - m_bands.footer)
            return std::nullopt;
        return start; // the end row: the slice is the rows just above it
    }
    case Direction::unresolved:
        return std::nullopt;
    }
    return std::nullopt;
}

std::pair<std::vector<std::uint8_t>, std::int64_t>
ScrollingCaptureStitcher::makePreviewRows(const std::vector<std::uint8_t>& bytes, std::int64_t rowCount) {
    if (m_outputWidth <= 0 || m_previewPixelWidth <= 0)
        return {{}, 0};
    const double exact =
        double(m_previewPixelWidth) / double(m_outputWidth) * double(rowCount) + m_previewRowRemainder;
    const std::int64_t rows = std::int64_t(std::floor(exact));
    m_previewRowRemainder = exact - double(rows);
    if (rows <= 0)
        return {{}, 0};
    if (m_previewPixelWidth == m_outputWidth && rows == rowCount)
        return {bytes, rowCount};
    if (rowCount > std::numeric_limits<int>::max() || rows > std::numeric_limits<int>::max())
        return {{}, 0};
    const QImage source(bytes.data(), m_outputWidth, int(rowCount), qsizetype(m_outputWidth) * 4,
                        QImage::Format_RGBA8888_Premultiplied);
    // Where the width shrinks by a whole factor it shrinks first on its own, which the filters do
    // by plain sums of whole pixel groups; the rows then shrink on the narrow copy. One step over
    // both would take the general path over every pixel of a wide slice, most of an append.
    std::optional<QImage> scaled;
    if (m_outputWidth % m_previewPixelWidth == 0 && m_outputWidth > m_previewPixelWidth && rows != rowCount) {
        const auto narrow = ImageFilters::shared().resized(source, QSize(m_previewPixelWidth, int(rowCount)),
                                                           ImageFilters::Interpolation::area);
        if (narrow)
            scaled = ImageFilters::shared().resized(*narrow, QSize(m_previewPixelWidth, int(rows)),
                                                    ImageFilters::Interpolation::area);
    } else {
        scaled = ImageFilters::shared().resized(source, QSize(m_previewPixelWidth, int(rows)),
                                                ImageFilters::Interpolation::area);
    }
    if (!scaled || scaled->bytesPerLine() != qsizetype(m_previewPixelWidth) * 4)
        return {{}, 0};
    const std::uint8_t* begin = scaled->constBits();
    return {std::vector<std::uint8_t>(begin, begin + rows * std::int64_t(m_previewPixelWidth) * 4), rows};
}

void ScrollingCaptureStitcher::insertSlice(const RasterImage& raster, std::int64_t startRow,
                                           std::int64_t rowCount, bool atTop) {
    auto bytes = raster.rows(startRow, rowCount);
    const std::int64_t count = std::int64_t(bytes.size()) / std::max<std::int64_t>(raster.bytesPerRow, 1);
    if (count <= 0)
        return;
    auto clock = std::chrono::steady_clock::now();
    auto [preview, previewRows] = makePreviewRows(bytes, count);
    m_timings.preview += lap(clock);
    ContentSlice slice;
    slice.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    slice.rowCount = count;
    slice.previewPixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(preview));
    slice.previewRowCount = previewRows;
    if (atTop)
        m_slices.insert(m_slices.begin(), std::move(slice));
    else
        m_slices.push_back(std::move(slice));
    m_slicesHeight += count;
    refreshOutputHeight();
}

void ScrollingCaptureStitcher::bootstrapContentSlices(const RasterImage& raster) {
    m_slices.clear();
    m_slicesHeight = 0;
    m_previewRowRemainder = 0;
    m_cachedMergedImage.reset();
    const bool fromTop = m_mergeDirection == Direction::appendFromTop;
    // The band the content leaves by is the first frame's; the entering one follows the last frame.
    m_firstFrameBand = fromTop ? raster.rows(raster.height - m_bands.footer, m_bands.footer)
                               : raster.rows(0, m_bands.header);
    m_appendedEdgeBand = fromTop ? m_bands.header : m_bands.footer;
    m_bootstrapped = true;
    insertSlice(raster, m_bands.header, std::max(raster.height - m_bands.header - m_bands.footer, 1), false);
}

std::optional<QImage> ScrollingCaptureStitcher::mergedImage() {
    if (m_cachedMergedImage)
        return m_cachedMergedImage;
    if (m_outputWidth <= 0 || m_outputHeight <= 0)
        return std::nullopt;
    const std::int64_t rowBytes = std::int64_t(m_outputWidth) * 4;
    std::vector<std::uint8_t> entering;
    if (m_bootstrapped && m_lastRaster) {
        const int band = enteringBand();
        entering = m_mergeDirection == Direction::appendFromTop
                       ? m_lastRaster->rows(0, band)
                       : m_lastRaster->rows(m_lastRaster->height - band, band);
    }
    const std::vector<std::uint8_t>& top =
        m_mergeDirection == Direction::appendFromTop ? entering : m_firstFrameBand;
    const std::vector<std::uint8_t>& bottom =
        m_mergeDirection == Direction::appendFromTop ? m_firstFrameBand : entering;
    const std::int64_t total =
        std::int64_t(top.size()) + m_slicesHeight * rowBytes + std::int64_t(bottom.size());
    // Not zeroed first: every byte is written below, and a tall image is hundreds of megabytes.
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow)
                                               std::uint8_t[size_t(std::max<std::int64_t>(total, 1))]);
    if (!buffer)
        return std::nullopt;
    std::uint8_t* out = buffer.get();
    auto put = [&out](const std::vector<std::uint8_t>& bytes) {
        if (!bytes.empty())
            std::memcpy(out, bytes.data(), bytes.size());
        out += bytes.size();
    };
    put(top);
    for (const ContentSlice& slice : m_slices)
        put(*slice.pixels);
    put(bottom);
    auto image = imageOver(std::move(buffer), m_outputWidth, total / rowBytes);
    if (image)
        m_cachedMergedImage = image;
    return image;
}

std::optional<QImage> ScrollingCaptureStitcher::previewImage(int maxPixelHeight) const {
    std::int64_t sum = 0;
    for (const ContentSlice& slice : m_slices)
        sum += slice.previewRowCount;
    if (m_previewPixelWidth < 1 || sum <= 0)
        return std::nullopt;
    const std::int64_t rows = std::min<std::int64_t>(sum, std::max(maxPixelHeight, 1));
    const std::int64_t rowBytes = std::int64_t(m_previewPixelWidth) * 4;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size_t(rows * rowBytes)]());
    if (!buffer)
        return std::nullopt;
    std::int64_t remaining = rows;
    for (auto it = m_slices.rbegin(); it != m_slices.rend() && remaining > 0; ++it) {
        const std::int64_t take = std::min(remaining, it->previewRowCount);
        if (take <= 0)
            continue;
        const std::uint8_t* source = it->previewPixels->data() + (it->previewRowCount - take) * rowBytes;
        std::memcpy(buffer.get() + (remaining - take) * rowBytes, source, size_t(take * rowBytes));
        remaining -= take;
    }
    return imageOver(std::move(buffer), m_previewPixelWidth, rows);
}

// MARK: Band-matching search

std::optional<ScrollingCaptureStitcher::OverlapMetrics>
ScrollingCaptureStitcher::overlapMetrics(const RasterImage& previous, const RasterImage& current,
                                         Direction direction, int deltaY, const Bands& bands, int sideways) {
    const auto layout = overlapBandsOf(previous.width, previous.height, direction, deltaY, bands);
    if (!layout)
        return std::nullopt;
    const auto [x0, x1] = layout->columns;
    const int n = int(layout->rows.size());
    std::vector<double> scores;
    scores.reserve(size_t(n));
    for (const auto& [p, c] : layout->rows)
        scores.push_back(previous.blockDifference(current, p, c, layout->bandHeight, x0, x1,
                                                  std::max((x1 - x0) / 72, 2), 2, sideways));
    double sum = 0;
    for (double s : scores)
        sum += s;
    const double mean = sum / double(n);
    const double threshold = std::clamp(0.92 * mean, 8.2, 10.5);
    OverlapMetrics metrics;
    metrics.pixelScore = mean;
    metrics.bandCount = n;
    double variance = 0;
    for (double s : scores) {
        if (s <= threshold)
            ++metrics.strongBandCount;
        metrics.worstBandScore = std::max(metrics.worstBandScore, s);
        variance += (s - mean) * (s - mean);
    }
    metrics.bandVariance = variance / double(n);
    return metrics;
}

double ScrollingCaptureStitcher::fineOverlapDifference(const RasterImage& previous,
                                                       const RasterImage& current, Direction direction,
                                                       int deltaY, const Bands& bands, int sideways) {
    const auto layout = overlapBandsOf(previous.width, previous.height, direction, deltaY, bands);
    if (!layout)
        return 255;
    double sum = 0;
    for (const auto& rows : layout->rows)
        sum += fineBandDifference(previous, current, *layout, rows, sideways);
    return sum / double(layout->rows.size());
}

double ScrollingCaptureStitcher::FineDifferences::operator()(Direction direction, int deltaY, int sideways) {
    for (const Entry& e : m_entries)
        if (e.direction == direction && e.deltaY == deltaY && e.sideways == sideways)
            return e.difference;
    const double difference =
        fineOverlapDifference(m_previous, m_current, direction, deltaY, m_bands, sideways);
    m_entries.push_back({direction, deltaY, sideways, difference});
    return difference;
}

bool ScrollingCaptureStitcher::overlapHasDetail(const RasterImage& current, const Match& match,
                                                const Bands& bands) {
    // Plain bands match at every shift: a match made only of them says nothing about the movement.
    const auto layout = overlapBandsOf(current.width, current.height, match.direction, match.deltaY, bands);
    if (!layout)
        return false;
    const auto [x0, x1] = layout->columns;
    for (const auto& rows : layout->rows)
        if (hasDetail(current, rows.second, layout->bandHeight, x0, x1, std::max((x1 - x0) / 72, 2)))
            return true;
    return false;
}

double ScrollingCaptureStitcher::consistencyPenalty(const Match& m, MatchSearchMode mode) {
    if (m.bandCount <= 0)
        return 255;
    const int weak = std::max(m.bandCount - m.strongBandCount, 0);
    const double ratio = double(m.strongBandCount) / double(m.bandCount);
    double penalty = 0;
    if (mode == MatchSearchMode::guided) {
        penalty = 1.1 * weak;
        if (ratio < 0.5)
            penalty += 9 * (0.5 - ratio);
    } else {
        penalty = 0.9 * weak;
        if (ratio < 0.5)
            penalty += 7 * (0.5 - ratio);
    }
    if (m.worstBandScore > 18)
        penalty += std::min(0.4 * (m.worstBandScore - 18), 6.0);
    if (m.bandVariance > 14)
        penalty += std::min(0.3 * (m.bandVariance - 14), 5.0);
    return penalty;
}

double ScrollingCaptureStitcher::deviationPenalty(double candidate, double expected, double weight) {
    return std::abs(candidate - expected) / std::max(expected, 1.0) * weight;
}

bool ScrollingCaptureStitcher::lastMatchAgreesWithExpected(int lastMatchDelta, std::optional<int> expected) {
    if (!expected || *expected <= 0)
        return true;
    return std::abs(lastMatchDelta - *expected) <= std::max(*expected / 2, 28);
}

double ScrollingCaptureStitcher::priorPenalty(int c, std::optional<int> expected,
                                              const std::optional<VisionAlignmentEstimate>& vision,
                                              MatchSearchMode mode) const {
    double penalty = 0;
    if (mode == MatchSearchMode::guided) {
        if (expected && *expected > 0) {
            const int e = *expected;
            penalty += deviationPenalty(c, e, 22);
            if (c > std::max(2 * e, e + 180))
                penalty += 14;
        }
        if (m_lastMatch && lastMatchAgreesWithExpected(m_lastMatch->deltaY, expected)) {
            const int l = m_lastMatch->deltaY;
            penalty += deviationPenalty(c, l, 18);
            if (c > std::max(2 * l, l + 160))
                penalty += 10;
        }
    }
    if (vision && vision->deltaPixels > 0) {
        const int v = vision->deltaPixels;
        const int a = vision->agreementCount;
        const int s = vision->spreadPixels;
        const double weight =
            6.0 * std::max(a - 1, 0) + (mode == MatchSearchMode::recovery ? 30 : 24) - 0.4 * std::min(s, 12);
        penalty += std::abs(c - v) / double(v) * weight;
        if (c > std::max(2 * v, v + std::max(148 - 18 * a, 96)))
            penalty += mode == MatchSearchMode::recovery ? 12 : 8;
    }
    return penalty;
}

int ScrollingCaptureStitcher::shortestSearchedShift(int H) {
    return H < 392 ? 14 : (H < 3360 ? H / 28 : 120);
}

std::optional<ScrollingCaptureStitcher::DeltaRange>
ScrollingCaptureStitcher::broadDeltaRange(int H, std::optional<int> expected,
                                          const std::optional<VisionAlignmentEstimate>& vision,
                                          MatchSearchMode mode) const {
    const int baseMinOverlap = std::max(truncated(0.26 * H), 160);
    int floorOverlap = std::max(truncated(0.16 * H), 96);
    const int lowerDefault = shortestSearchedShift(H);
    int cap = baseMinOverlap;
    int lowerAlt = lowerDefault;
    if (mode == MatchSearchMode::guided && expected && *expected >= 1) {
        cap = H - *expected;
        lowerAlt = std::max(*expected / 2, 12);
    } else if (mode == MatchSearchMode::guided && m_lastMatch) {
        cap = H - m_lastMatch->deltaY;
        lowerAlt = std::max(m_lastMatch->deltaY / 2, 12);
    }
    if (vision && vision->deltaPixels >= 1) {
        int u = floorOverlap;
        if (vision->agreementCount >= 2) {
            u = std::max(truncated(0.08 * H), 56);
            floorOverlap = std::min(floorOverlap, u);
        }
        cap = std::min(cap, std::max(H - vision->deltaPixels, u));
    }
    const int minOverlap = std::max(std::min(baseMinOverlap, cap), floorOverlap);
    const int lower = std::min(lowerAlt, lowerDefault);
    const int upper = H - minOverlap;
    if (lower < upper)
        return DeltaRange{lower, upper};
    return std::nullopt;
}

std::optional<ScrollingCaptureStitcher::DeltaRange>
ScrollingCaptureStitcher::focusedDeltaRange(DeltaRange inside, std::optional<int> expected,
                                            const std::optional<VisionAlignmentEstimate>& vision,
                                            MatchSearchMode mode) const {
    if (mode == MatchSearchMode::recovery && !vision)
        return std::nullopt;
    std::vector<int> anchors;
    if (expected && *expected >= 1)
        anchors.push_back(std::clamp(*expected, inside.lower, inside.upper));
    if (m_lastMatch && lastMatchAgreesWithExpected(m_lastMatch->deltaY, expected))
        anchors.push_back(std::clamp(m_lastMatch->deltaY, inside.lower, inside.upper));
    if (vision && vision->deltaPixels >= 1)
        for (int i = 0; i < std::max(vision->agreementCount + 1, 2); ++i)
            anchors.push_back(std::clamp(vision->deltaPixels, inside.lower, inside.upper));
    if (anchors.empty())
        return std::nullopt;
    double sum = 0;
    for (int a : anchors)
        sum += a;
    const int center = roundedHalfAway(sum / double(anchors.size()));
    const int half = std::min(std::max(center / 2, 16), 84) + 12;
    const int lower = std::max(center - half, inside.lower);
    const int upper = std::min(center + half, inside.upper);
    if (lower < upper)
        return DeltaRange{lower, upper};
    return std::nullopt;
}

std::optional<ScrollingCaptureStitcher::MatchSearchResult>
ScrollingCaptureStitcher::searchBestMatch(const RasterImage& previous, const RasterImage& current,
                                          const Bands& bands, const std::vector<Direction>& directions,
                                          DeltaRange range, std::optional<int> expected,
                                          const std::optional<VisionAlignmentEstimate>& vision,
                                          MatchSearchMode mode, int sideways, FineDifferences* known) const {
    Q_ASSERT(!known || known->isFor(previous, current, bands));
    const int contentHeight = previous.height - bands.header - bands.footer;
    const int step = std::clamp(contentHeight / 160, 2, 10);
    auto candidate = [&](Direction direction, int deltaY) -> std::optional<Match> {
        const auto metrics = overlapMetrics(previous, current, direction, deltaY, bands, sideways);
        if (!metrics)
            return std::nullopt;
        Match m{direction,
                deltaY,
                metrics->pixelScore,
                0,
                metrics->strongBandCount,
                metrics->bandCount,
                metrics->worstBandScore,
                metrics->bandVariance};
        m.totalScore =
            m.pixelScore + consistencyPenalty(m, mode) + priorPenalty(deltaY, expected, vision, mode);
        return m;
    };
    // The candidates of wide frames are scored on two cores, each into its own place, and read in
    // order: the choice is the same as one after another.
    const auto scored = [&](const std::vector<std::pair<Direction, int>>& points) {
        std::vector<std::optional<Match>> scores(points.size());
        const auto score = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                scores[i] = candidate(points[i].first, points[i].second);
        };
        if (previous.width >= 1000 && points.size() >= 8)
            inTwo(points.size(), score);
        else
            score(0, points.size());
        std::vector<Match> matches;
        for (const auto& m : scores)
            if (m)
                matches.push_back(*m);
        return matches;
    };
    std::vector<std::pair<Direction, int>> coarsePoints;
    for (Direction direction : directions)
        for (int d = range.lower; d <= range.upper; d += step)
            coarsePoints.emplace_back(direction, d);
    const std::vector<Match> coarse = scored(coarsePoints);
    if (coarse.empty())
        return std::nullopt;
    Match best = coarse.front();
    for (const Match& m : coarse)
        if (m.totalScore < best.totalScore)
            best = m;
    const int radius = std::max(2 * step, 8);
    const int from = std::max(best.deltaY - radius, range.lower);
    const int to = std::min(best.deltaY + radius, range.upper);
    const Direction bestDirection = best.direction;
    std::vector<std::pair<Direction, int>> windowPoints;
    for (int d = from; d <= to; ++d)
        windowPoints.emplace_back(bestDirection, d);
    const std::vector<Match> window = scored(windowPoints);
    for (const Match& m : window)
        if (m.totalScore < best.totalScore)
            best = m;
    // The sampled bands skip every second row, so content that is uniform down a column (blocks,
    // rules, flat bubbles) can score a shift one or two rows off as well as the true one; and on
    // sparse content the priors can outweigh a shift a few rows away that matches better. Those
    // shifts are compared again on every row and the clearly closest one kept: the frames are
    // exact screen pixels, so the better match is the evidence, not the prior.
    FineDifferences own(previous, current, bands);
    FineDifferences& fine = known ? *known : own;
    const auto fineScore = [&](int d) { return fine(bestDirection, d, sideways); };
    std::vector<int> rivals;
    for (int d = std::max(best.deltaY - 2, range.lower); d <= std::min(best.deltaY + 2, range.upper); ++d)
        rivals.push_back(d);
    for (const Match& m : window)
        if (m.pixelScore < best.pixelScore && std::abs(m.deltaY - best.deltaY) > 2)
            rivals.push_back(m.deltaY);
    const double bestFine = fineScore(best.deltaY);
    int fineDelta = best.deltaY;
    double fineBest = bestFine;
    for (int d : rivals) {
        if (d == best.deltaY)
            continue;
        const double score = fineScore(d);
        if (score + 1e-9 < fineBest) {
            fineBest = score;
            fineDelta = d;
        }
    }
    if (fineDelta != best.deltaY)
        if (auto m = candidate(bestDirection, fineDelta))
            best = *m;
    std::optional<Match> runnerUp;
    const int exclusion = std::max(3 * step, 24);
    for (const Match& m : coarse) {
        if (m.direction == best.direction && std::abs(m.deltaY - best.deltaY) <= exclusion)
            continue;
        if (!runnerUp || m.totalScore < runnerUp->totalScore)
            runnerUp = m;
    }
    return MatchSearchResult{best, runnerUp};
}

bool ScrollingCaptureStitcher::isAcceptable(const std::optional<Match>& match, std::optional<int> expected,
                                            const std::optional<VisionAlignmentEstimate>& vision,
                                            MatchSearchMode mode) {
    if (!match)
        return false;
    const bool guided = mode == MatchSearchMode::guided;
    if (guided ? !(match->pixelScore < 18 && match->totalScore < 28)
               : !(match->pixelScore < 20.5 && match->totalScore < 31))
        return false;
    const int minStrong = std::max(match->bandCount / (guided ? 2 : 3), 3);
    const int bonus = vision ? std::max(vision->agreementCount - 1, 0) : 0;
    if (match->strongBandCount + bonus < minStrong && match->pixelScore > 8.8)
        return false;
    if (match->worstBandScore > (guided ? 26 : 29) && match->bandVariance > 18)
        return false;
    if (expected && *expected >= 1 && std::abs(match->deltaY - *expected) > std::max(*expected, 28) &&
        match->pixelScore > 9.5)
        return false;
    if (!vision || vision->deltaPixels < 1)
        return true;
    const int tolerance = guided ? std::max(vision->deltaPixels / std::max(vision->agreementCount, 2), 20)
                                 : std::max(truncated(0.65 * vision->deltaPixels), 32);
    return !(std::abs(match->deltaY - vision->deltaPixels) > tolerance && match->pixelScore > 10.5);
}

bool ScrollingCaptureStitcher::isAmbiguous(const std::optional<MatchSearchResult>& result,
                                           std::optional<int> expected) {
    if (!result || !result->runnerUp)
        return false;
    const Match& b = result->best;
    const Match& r = *result->runnerUp;
    const int gap = std::abs(r.deltaY - b.deltaY);
    const double scoreGap = r.totalScore - b.totalScore;
    const bool far = b.deltaY >= 120 ? gap >= b.deltaY / 3 : gap >= 40;
    if (far && scoreGap < 1.3)
        return true;
    const bool moderate = b.deltaY >= 112 ? gap >= b.deltaY / 4 : gap >= 28;
    if (moderate && r.pixelScore - b.pixelScore < 0.9 && b.pixelScore > 8.5)
        return true;
    if (b.pixelScore > 14 && scoreGap < 2)
        return true;
    if (!expected || *expected < 1)
        return false;
    return std::abs(b.deltaY - *expected) > std::max(*expected / 2, 56) && scoreGap < 3.2;
}

double ScrollingCaptureStitcher::matcherConfidence(const Match& m) {
    const double value = 0.4 * std::max(0.0, 1 - m.pixelScore / 20) +
                         0.3 * std::max(0.0, 1 - m.totalScore / 32) +
                         0.2 * double(m.strongBandCount) / double(std::max(m.bandCount, 1)) +
                         0.1 * (1 - std::min(m.bandVariance / 30, 1.0));
    return std::clamp(value, 0.0, 1.0);
}

std::optional<ScrollingCaptureStitcher::Match>
ScrollingCaptureStitcher::bestMatch(const RasterImage& previous, const RasterImage& current,
                                    const Bands& bands, std::optional<int> expectedSigned,
                                    const std::optional<VisionAlignmentEstimate>& vision,
                                    MatchSearchMode mode, const std::vector<Direction>& directions,
                                    int sideways, FineDifferences* known) const {
    const std::optional<int> expected =
        expectedSigned ? std::optional<int>(std::abs(*expectedSigned)) : std::nullopt;
    const int contentHeight = previous.height - bands.header - bands.footer;
    const auto broad = broadDeltaRange(contentHeight, expected, vision, mode);
    if (!broad)
        return std::nullopt;
    const auto focused = focusedDeltaRange(*broad, expected, vision, mode);
    const auto first = searchBestMatch(previous, current, bands, directions, focused ? *focused : *broad,
                                       expected, vision, mode, sideways, known);
    // A best on the focused range's own edge, inside the broad one, is no minimum: the true shift
    // may lie just past it (a step eased short pulls the centre away from the estimate).
    const bool onFocusedEdge = first && focused &&
                               ((first->best.deltaY == focused->lower && focused->lower > broad->lower) ||
                                (first->best.deltaY == focused->upper && focused->upper < broad->upper));
    std::optional<MatchSearchResult> chosen;
    if (first && !onFocusedEdge && isAcceptable(first->best, expected, vision, mode) &&
        !isAmbiguous(first, expected)) {
        chosen = first;
    } else {
        if (!focused)
            return std::nullopt;
        const auto second = searchBestMatch(previous, current, bands, directions, *broad, expected, vision,
                                            mode, sideways, known);
        chosen = second && (!first || second->best.totalScore < first->best.totalScore) ? second : first;
    }
    if (chosen && isAcceptable(chosen->best, expected, vision, mode) && !isAmbiguous(chosen, expected) &&
        overlapHasDetail(current, chosen->best, bands))
        return chosen->best;
    return std::nullopt;
}

// MARK: Shift estimate and frame difference

std::optional<int> ScrollingCaptureStitcher::estimateVisionTranslation(const RasterImage& previous,
                                                                       const RasterImage& current, int xStart,
                                                                       int xEnd, int startRow,
                                                                       int rowCount) const {
    // The crops come from the frames' narrow grey copies: every row, the columns averaged.
    const int x0 = std::max(xStart, 0);
    const int x1 = std::min(xEnd, previous.width);
    const int y0 = std::max(startRow, 0);
    const int count = std::min(previous.height - y0, rowCount);
    if (x1 <= x0 || count < 1 || previous.width < 1)
        return std::nullopt;
    const QImage& narrowBefore = previous.narrowGrey();
    const double scale = double(previous.width) / double(narrowBefore.width());
    const int factor = previous.narrowRowFactor();
    const int n0 = int(std::floor(x0 / scale));
    const int n1 = std::min(std::max(int(std::ceil(x1 / scale)), n0 + 1), narrowBefore.width());
    const int ny0 = y0 / factor;
    const int nrows = std::min(count / factor, narrowBefore.height() - ny0);
    const auto before = previous.narrowGreySpectrum(n0, ny0, n1 - n0, nrows);
    const auto after = before ? current.narrowGreySpectrum(n0, ny0, n1 - n0, nrows) : nullptr;
    if (!after)
        return std::nullopt;
    auto shift = ImageFilters::shared().translation(*before, *after);
    if (!shift || !std::isfinite(shift->dx) || !std::isfinite(shift->dy) ||
        shift->response < m_minimumShiftResponse)
        return std::nullopt;
    shift->dy *= factor;
    if (std::abs(shift->dy) < 6)
        return std::nullopt;
    if (std::abs(shift->dx * scale) > std::max(0.03 * (x1 - x0), 10.0))
        return std::nullopt;
    const int v = roundedHalfAway(std::abs(shift->dy));
    const int minOverlap = std::max(truncated(0.12 * rowCount), 72);
    const int room = rowCount - minOverlap;
    if (v > (room > 17 ? room : 18))
        return std::nullopt;
    return v;
}

std::optional<VisionAlignmentEstimate> ScrollingCaptureStitcher::clusterShifts(std::vector<int> shifts) {
    if (shifts.empty())
        return std::nullopt;
    std::sort(shifts.begin(), shifts.end());
    std::vector<int> winner;
    for (int x : shifts) {
        std::vector<int> cluster;
        for (int y : shifts)
            if (std::abs(y - x) <= std::max(x / 10, 6))
                cluster.push_back(y);
        if (cluster.size() > winner.size())
            winner = std::move(cluster);
    }
    VisionAlignmentEstimate estimate;
    estimate.deltaPixels = winner[winner.size() / 2];
    estimate.agreementCount = int(winner.size());
    estimate.sampleCount = int(shifts.size());
    estimate.spreadPixels = std::max(winner.back() - winner.front(), 0);
    return estimate;
}

std::optional<VisionAlignmentEstimate>
ScrollingCaptureStitcher::estimateVisionAlignment(const RasterImage& previous, const RasterImage& current,
                                                  const Bands& bands) const {
    const auto columns = matchingColumnBounds(previous.width, bands.leading, bands.trailing);
    if (!columns)
        return std::nullopt;
    const int content = previous.height - bands.header - bands.footer;
    if (content <= 80)
        return std::nullopt;
    const int margin = content < 144 ? 6 : std::min(content / 24, 24);
    const int top = bands.header + margin;
    const int rows = content - 2 * margin;
    if (rows <= 64)
        return std::nullopt;
    struct Sample {
        int xStart, xEnd, startRow, rowCount;
    };
    std::vector<Sample> samples{{columns->first, columns->second, top, rows}};
    const int w = columns->second - columns->first;
    if (w > 220) {
        const int inset = w < 288 ? w / 8 : 36;
        samples.push_back({columns->first + inset, columns->second - inset, top, rows});
    }
    if (rows >= 171) {
        const int band = std::max(truncated(0.72 * rows), 96);
        samples.push_back({columns->first, columns->second, top + (rows - band) / 2, band});
    }
    const auto estimate = [&](const Sample& s) {
        return estimateVisionTranslation(previous, current, s.xStart, s.xEnd, s.startRow, s.rowCount);
    };
    // On large frames the first sample runs beside the others, on a second core: its transforms
    // are most of an append's time. The grey copies are made first, the threads only read them.
    // Each sample's answer is the same either way.
    std::vector<std::optional<int>> answers(samples.size());
    const auto answer = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            answers[i] = estimate(samples[i]);
    };
    const bool large =
        std::int64_t(previous.narrowGrey().width()) * (rows / previous.narrowRowFactor()) >= 65536;
    (void)current.narrowGrey();
    // There are at most three samples, so the first half is the first sample alone.
    if (large && samples.size() > 1)
        inTwo(samples.size(), answer);
    else
        answer(0, samples.size());
    std::vector<int> shifts;
    for (const auto& answer : answers)
        if (answer)
            shifts.push_back(*answer);
    return clusterShifts(std::move(shifts));
}

double ScrollingCaptureStitcher::contentDifference(const RasterImage& previous, const RasterImage& current,
                                                   const Bands& bands) {
    const int content = previous.height - bands.header - bands.footer;
    if (content < 25)
        return 255;
    const auto columns = matchingColumnBounds(previous.width, bands.leading, bands.trailing);
    if (!columns)
        return 255;
    const int block = content >= 192 ? 24 : (content > 103 ? content / 8 : 12);
    const int span = std::max(content - block, 0);
    const int columnStride = std::max((columns->second - columns->first) / 72, 2);
    double sum = 0;
    for (int i = 1; i <= 8; ++i) {
        const int row = bands.header + std::min(span, truncated(double(i) / 9.0 * double(span)));
        sum += previous.blockDifference(current, row, row, block, columns->first, columns->second,
                                        columnStride, 2);
    }
    return sum / 8.0;
}

// MARK: Decision

bool ScrollingCaptureStitcher::hasStrongVisionMovement(const std::optional<VisionAlignmentEstimate>& v) {
    return v && v->agreementCount > 1 && v->deltaPixels > 9;
}

bool ScrollingCaptureStitcher::shouldValidateFastGuidedMatch(
    const std::optional<Match>& match, const std::optional<VisionAlignmentEstimate>& v) {
    if (!match)
        return true;
    if (!v || v->deltaPixels <= 0)
        return false;
    if (matcherConfidence(*match) < 0.82)
        return true;
    return fastGuidedMatchDisagreesWithVision(match, v);
}

bool ScrollingCaptureStitcher::fastGuidedMatchDisagreesWithVision(
    const std::optional<Match>& match, const std::optional<VisionAlignmentEstimate>& v) {
    if (!match || !v || v->deltaPixels <= 0)
        return false;
    const int tolerance =
        v->agreementCount > 1 ? std::max(v->deltaPixels / 3, 18) : std::max(v->deltaPixels / 2, 32);
    return std::abs(match->deltaY - v->deltaPixels) > tolerance;
}

bool ScrollingCaptureStitcher::isVerifiedSettledPartialMatch(const Match& match, int expected,
                                                             const std::optional<VisionAlignmentEstimate>& v,
                                                             bool allowed) {
    return allowed && match.deltaY < expected && v && v->agreementCount >= 2 &&
           std::abs(v->deltaPixels - match.deltaY) <= 2 && match.pixelScore < 2 && match.bandVariance < 2 &&
           matcherConfidence(match) >= 0.9;
}

bool ScrollingCaptureStitcher::stronglyContradictsKnownStep(const Match& match, int e,
                                                            const std::optional<VisionAlignmentEstimate>& v,
                                                            bool expectedDeltaIsHint) {
    const int dev = std::abs(match.deltaY - e);
    if (dev <= std::max(truncated(1.35 * e), 48) && match.deltaY >= (e < 36 ? 18 : e / 2))
        return false;
    if (!v)
        return true;
    // The match's total holds the hint's own prior, so a hint far off lowered the confidence of
    // the very match that shows it wrong (a step of 144 under a hint of 432 scored 0.86 with every
    // band exact). A hint is weighed against the pixels: an exact match the shift samples place
    // within a row or two is judged without the prior.
    Match judged = match;
    if (expectedDeltaIsHint && match.pixelScore < 1 && v->agreementCount >= 2 &&
        std::abs(v->deltaPixels - match.deltaY) <= 2)
        judged.totalScore = match.pixelScore + consistencyPenalty(match, MatchSearchMode::guided);
    if (matcherConfidence(judged) < 0.88)
        return true;
    if (match.pixelScore >= 6.5)
        return true;
    if (v->agreementCount <= 1 || v->deltaPixels <= 0)
        return true;
    const int vdev = std::abs(v->deltaPixels - match.deltaY);
    const bool agrees = e >= 96 ? vdev <= e / 4 : vdev < 25;
    if (!agrees)
        return true;
    if (expectedDeltaIsHint)
        return false;
    return dev > std::max(truncated(0.65 * e), 56);
}

bool ScrollingCaptureStitcher::isLikelyDuplicateBoundary(
    double d, const std::optional<Match>& match, std::optional<int> expected,
    const std::optional<VisionAlignmentEstimate>& v) const {
    // Frames are exact screen pixels: only unshifted frames equal up to the noise floor are the
    // same screen, and a shift that compares clearly better than none is movement.
    if (d >= m_duplicateFloor)
        return false;
    if (hasStrongVisionMovement(v))
        return false;
    if (!match)
        return true;
    if (match->pixelScore < d / 2)
        return false;
    if (match->pixelScore >= d)
        return true;
    const int last = m_lastMatch ? m_lastMatch->deltaY : 0;
    const int ref = expected ? std::max(last, *expected) : std::max(last, 0);
    const int tolerance = std::clamp(std::max(ref / 2, last / 3), 18, 36);
    if (matcherConfidence(*match) < 0.84)
        return true;
    if (ref >= 1 && match->deltaY < (ref < 36 ? 18 : ref / 2))
        return true;
    return match->deltaY <= tolerance;
}

bool ScrollingCaptureStitcher::isUncorroboratedWeakMatch(const Match& match,
                                                         const std::optional<VisionAlignmentEstimate>& v) {
    if (matcherConfidence(match) >= 0.6)
        return false;
    const bool corroborated =
        v && v->agreementCount >= 2 &&
        std::abs(v->deltaPixels - match.deltaY) <= (match.deltaY >= 96 ? match.deltaY / 4 : 24);
    return !corroborated;
}

std::optional<ScrollingCaptureStitcher::Match>
ScrollingCaptureStitcher::soleExactShift(const RasterImage& previous, const RasterImage& current,
                                         const Bands& bands, const std::vector<Direction>& directions,
                                         int upTo, FineDifferences& fine) const {
    // Most shifts are far off in the first band already: the mean over all of them stays at or
    // above the floor wherever one band alone exceeds the floor times their number.
    const auto farOff = [&](Direction direction, int d) {
        const auto layout = overlapBandsOf(previous.width, previous.height, direction, d, bands);
        return !layout || fineBandDifference(previous, current, *layout, layout->rows.front()) >=
                              m_duplicateFloor * double(layout->rows.size());
    };
    std::optional<std::pair<Direction, int>> found;
    for (Direction direction : directions)
        for (int d = 1; d <= upTo; ++d) {
            if (farOff(direction, d) || fine(direction, d) >= m_duplicateFloor)
                continue;
            if (found)
                return std::nullopt; // content that repeats: no one shift is shown
            found = {direction, d};
        }
    if (!found)
        return std::nullopt;
    const auto metrics = overlapMetrics(previous, current, found->first, found->second, bands);
    if (!metrics)
        return std::nullopt;
    Match m{found->first,       found->second,           metrics->pixelScore,  0, metrics->strongBandCount,
            metrics->bandCount, metrics->worstBandScore, metrics->bandVariance};
    // Judged on the pixels alone: the step priors are what kept the searches away from it.
    m.totalScore = m.pixelScore + consistencyPenalty(m, MatchSearchMode::guided);
    if (!overlapHasDetail(current, m, bands))
        return std::nullopt;
    return m;
}

ScrollingCaptureAlignmentDebugInfo
ScrollingCaptureStitcher::debugInfo(const std::optional<Match>& match, Path path,
                                    const std::optional<VisionAlignmentEstimate>& vision,
                                    std::optional<int> appendDeltaY) const {
    ScrollingCaptureAlignmentDebugInfo info;
    info.path = path;
    info.usedVisionEstimate = vision.has_value();
    info.visionAgreementCount = vision ? vision->agreementCount : 0;
    info.appendDeltaY = appendDeltaY;
    if (match) {
        info.confidence = matcherConfidence(*match);
        info.pixelScore = match->pixelScore;
        info.totalScore = match->totalScore;
    }
    return info;
}

ScrollingCaptureStitchUpdate
ScrollingCaptureStitcher::currentUpdate(ScrollingCaptureStitchOutcome outcome, bool includeMergedImage,
                                        bool likelyReachedBoundary,
                                        std::optional<ScrollingCaptureAlignmentDebugInfo> debug) {
    ScrollingCaptureStitchUpdate update;
    update.outcome = outcome;
    update.mergedImage = includeMergedImage ? mergedImage() : m_cachedMergedImage;
    update.acceptedFrameCount = m_acceptedFrameCount;
    update.outputHeight = m_outputHeight;
    update.matchFailureCount = m_matchNotFoundCount;
    update.mergeDirection = m_mergeDirection;
    update.likelyReachedBoundary = likelyReachedBoundary;
    if (outcome.kind == Kind::ignoredAlignmentFailed)
        update.safety = {ScrollingCaptureStitchSafety::Kind::unsafe, QStringLiteral("alignment-failed")};
    update.alignmentDebug = std::move(debug);
    return update;
}

namespace {

// Pixels this far apart show different content: a dithering compositor's ±1 stays far under it.
constexpr double kInkDifference = 12;

// Two frames compared on every row and every column that changed between them. The sampled
// scores can miss the one glyph that differs, and on rows of one text with a running number (a
// terminal, a log) that glyph is all that tells the true shift from the ones a row pitch away.
class ExactRows {
public:
    ExactRows(const RasterImage& previous, const RasterImage& current,
              const ScrollingCaptureStitcher::Bands& bands)
        : m_previous(previous), m_current(current), m_top(bands.header),
          m_rows(std::max(previous.height - bands.header - bands.footer, 0)) {
        // The columns that differ somewhere: a bar at the side that stays, or blank margins,
        // would match at no shift or at every one.
        m_x0 = previous.width;
        m_x1 = 0;
        for (int k = 0; k < m_rows; ++k) {
            const auto* a = line(previous, m_top + k);
            const auto* b = line(current, m_top + k);
            int x = 0;
            while (x < std::min(m_x0, previous.width) && !differs(a, b, x))
                ++x;
            m_x0 = std::min(m_x0, x);
            int y = previous.width - 1;
            while (y >= std::max(m_x1, m_x0) && !differs(a, b, y))
                --y;
            m_x1 = std::max(m_x1, y + 1);
        }
        if (m_x0 >= m_x1)
            return; // the same frame
        // Likewise the rows: a bar that stays (which rows of one text stepped by whole rows hide
        // from the band detection) or blank rows at the page's end.
        int first = 0;
        while (first < m_rows && !rowDiffers(m_top + first, m_top + first))
            ++first;
        int last = m_rows;
        while (last > first && !rowDiffers(m_top + last - 1, m_top + last - 1))
            --last;
        m_top += first;
        m_rows = last - first;
        m_previousHashes.resize(size_t(m_rows));
        m_currentHashes.resize(size_t(m_rows));
        m_detail.assign(size_t(m_rows) + 1, 0);
        std::vector<char> detailed(size_t(m_rows), 0);
        const auto hashRows = [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                m_previousHashes[k] = hash(previous, m_top + int(k));
                m_currentHashes[k] = hash(current, m_top + int(k));
                detailed[k] = plain(current, m_top + int(k)) ? 0 : 1;
            }
        };
        // Large frames hash on two cores: each row into its own place.
        if (std::int64_t(m_x1 - m_x0) * m_rows >= 1 << 20)
            inTwo(size_t(m_rows), hashRows);
        else
            hashRows(0, size_t(m_rows));
        for (int k = 0; k < m_rows; ++k)
            m_detail[size_t(k) + 1] = m_detail[size_t(k)] + detailed[size_t(k)];
    }

    bool identical() const { return m_x0 >= m_x1; }
    // The rows compared: those between the first and the last that differ unshifted.
    int comparedRows() const { return m_rows; }

    // Rows of the overlap at `deltaY` where some pixel differs; counting stops past `limit`.
    int differingRows(ScrollingCaptureMergeDirection direction, int deltaY, int limit) const {
        if (identical())
            return 0;
        const bool fromTop = direction == ScrollingCaptureMergeDirection::appendFromTop;
        int count = 0;
        for (int k = 0; k + deltaY < m_rows; ++k) {
            // Bottom: row k of C shows row k + d of P; top: the other way.
            const int p = fromTop ? k : k + deltaY;
            const int c = fromTop ? k + deltaY : k;
            if (m_previousHashes[size_t(p)] == m_currentHashes[size_t(c)])
                continue;
            if (rowDiffers(m_top + p, m_top + c) && ++count > limit)
                return count;
        }
        return count;
    }

    // The shifts from 1 to `upTo` at which every row of an overlap with detail matches, at most
    // `most` of them.
    std::vector<int> exactShifts(ScrollingCaptureMergeDirection direction, int upTo, size_t most) const {
        std::vector<int> shifts;
        if (identical())
            return shifts;
        const bool fromTop = direction == ScrollingCaptureMergeDirection::appendFromTop;
        for (int d = 1; d <= upTo && d < m_rows && shifts.size() < most; ++d) {
            const int first = fromTop ? d : 0;
            if (m_detail[size_t(first + m_rows - d)] - m_detail[size_t(first)] < 2)
                continue; // blank rows match at any shift
            if (differingRows(direction, d, 0) == 0)
                shifts.push_back(d);
        }
        return shifts;
    }

private:
    static const std::uint8_t* line(const RasterImage& raster, int row) {
        return raster.pixels() + std::int64_t(row) * raster.bytesPerRow;
    }
    static bool differs(const std::uint8_t* a, const std::uint8_t* b, int x) {
        std::uint32_t p, q;
        std::memcpy(&p, a + 4 * x, 4);
        std::memcpy(&q, b + 4 * x, 4);
        return p != q && pixelDifference(a + 4 * x, b + 4 * x) > kInkDifference;
    }
    // Four lanes, so that the multiplications of a wide row overlap: every row of two frames is
    // hashed at each append.
    std::uint64_t hash(const RasterImage& raster, int row) const {
        const auto* px = reinterpret_cast<const std::uint32_t*>(line(raster, row));
        std::uint64_t lanes[4] = {1469598103934665603ull, 1099511628211ull, 7809847782465536322ull, 13ull};
        int x = m_x0;
        for (; x + 4 <= m_x1; x += 4)
            for (int k = 0; k < 4; ++k)
                lanes[k] = (lanes[k] ^ px[x + k]) * 0x100000001b3ull;
        for (; x < m_x1; ++x)
            lanes[0] = (lanes[0] ^ px[x]) * 0x100000001b3ull;
        return lanes[0] ^ (lanes[1] << 1) ^ (lanes[2] << 2) ^ (lanes[3] << 3) ^ std::uint64_t(m_x1 - m_x0);
    }
    // One colour across the compared columns (to the bit: a grain of noise is detail).
    bool plain(const RasterImage& raster, int row) const {
        const auto* px = reinterpret_cast<const std::uint32_t*>(line(raster, row));
        for (int x = m_x0 + 1; x < m_x1; ++x)
            if (px[x] != px[m_x0])
                return false;
        return true;
    }
    bool rowDiffers(int previousRow, int currentRow) const {
        const auto* a = line(m_previous, previousRow);
        const auto* b = line(m_current, currentRow);
        for (int x = m_x0; x < m_x1; ++x)
            if (differs(a, b, x))
                return true;
        return false;
    }

    const RasterImage& m_previous;
    const RasterImage& m_current;
    int m_top = 0;
    int m_rows = 0;
    int m_x0 = 0;
    int m_x1 = 0;
    std::vector<std::uint64_t> m_previousHashes;
    std::vector<std::uint64_t> m_currentHashes;
    std::vector<int> m_detail; // rows of C with detail before each row
};

} // namespace

std::optional<ScrollingCaptureStitchUpdate> ScrollingCaptureStitcher::start(const QImage& image) {
    auto raster = RasterImage::fromImage(image);
    if (!raster)
        return std::nullopt;
    m_baseRaster = raster;
    m_lastRaster = raster;
    m_lastRefusedRaster.reset();
    m_outputWidth = raster->width;
    m_previewPixelWidth = std::min(raster->width, m_requestedPreviewPixelWidth);
    m_previewRowRemainder = 0;
    m_slices.clear();
    m_slicesHeight = 0;
    m_outputHeight = 0;
    m_bootstrapped = false;
    m_firstFrameBand.clear();
    m_appendedEdgeBand = 0;
    m_mergeDirection = Direction::unresolved;
    m_bands = {};
    insertSlice(*raster, 0, raster->height, false);
    m_cachedMergedImage = image;
    m_lastMatch.reset();
    m_lastDisplacement = 0;
    m_matchNotFoundCount = 0;
    m_acceptedFrameCount = 1;
    ScrollingCaptureAlignmentDebugInfo debug;
    debug.path = Path::initialFrame;
    debug.confidence = 1.0;
    auto update = currentUpdate(ScrollingCaptureStitchOutcome::of(Kind::initialized), false, false, debug);
    update.mergedImage = image;
    return update;
}

std::optional<ScrollingCaptureStitchUpdate>
ScrollingCaptureStitcher::append(const QImage& image, std::int64_t maxOutputHeight,
                                 std::optional<int> expectedSignedDeltaPixels, bool renderMergedImage,
                                 bool allowsSettledPartialStep, bool expectedDeltaIsHint) {
    if (!m_lastRaster)
        return start(image);
    m_timings = {};
    auto clock = std::chrono::steady_clock::now();
    const auto decoded = RasterImage::fromImage(image);
    m_timings.decode = lap(clock);
    if (!decoded)
        return std::nullopt;
    const RasterImage& C = *decoded;
    const RasterImage P = *m_lastRaster;
    if (C.width != P.width || C.height != P.height) {
        ++m_matchNotFoundCount;
        return currentUpdate(ScrollingCaptureStitchOutcome::of(Kind::ignoredAlignmentFailed),
                             renderMergedImage, false, std::nullopt);
    }
    const std::optional<int> E =
        expectedSignedDeltaPixels ? std::optional<int>(std::abs(*expectedSignedDeltaPixels)) : std::nullopt;
    // Once the direction is known, a frame the caller saw move the other way shows rows already
    // stitched: periodic content (table rows) would otherwise match it one period on and append
    // those rows a second time.
    if (expectedSignedDeltaPixels &&
        ((m_mergeDirection == Direction::appendFromBottom && *expectedSignedDeltaPixels < 0) ||
         (m_mergeDirection == Direction::appendFromTop && *expectedSignedDeltaPixels > 0)))
        return currentUpdate(ScrollingCaptureStitchOutcome::of(Kind::ignoredNoMovement), renderMergedImage,
                             false, debugInfo(std::nullopt, Path::noMovement, std::nullopt, std::nullopt));

    const Bands detected{detectStaticBandHeight(P, C, true), detectStaticBandHeight(P, C, false),
                         detectStaticSideBandWidth(P, C, true), detectStaticSideBandWidth(P, C, false)};
    Bands bands{m_bands.header ? m_bands.header : detected.header,
                m_bands.footer ? m_bands.footer : detected.footer,
                m_bands.leading ? m_bands.leading : detected.leading,
                m_bands.trailing ? m_bands.trailing : detected.trailing};
    // A bar that turned static after the last frame taken (a header that sticks once scrolled to)
    // differs from that frame but not from the frames refused since: seen against the last of
    // them, it is left out of the matching, which it would otherwise fail for good, even where a
    // row or two of content that happened to match was stored as the band before.
    if (m_lastRefusedRaster && m_lastRefusedRaster->width == C.width &&
        m_lastRefusedRaster->height == C.height) {
        bands.header = std::max(bands.header, detectStaticBandHeight(*m_lastRefusedRaster, C, true));
        bands.footer = std::max(bands.footer, detectStaticBandHeight(*m_lastRefusedRaster, C, false));
    }
    m_lastRefusedRaster = C; // until it is taken
    m_timings.bands = lap(clock);

    const auto V = estimateVisionAlignment(P, C, bands);
    m_timings.estimate = lap(clock);
    std::optional<int> matchingExpected = E;
    if (allowsSettledPartialStep && E && V && V->agreementCount >= 2 && V->deltaPixels >= 1 &&
        V->deltaPixels < *E)
        matchingExpected = V->deltaPixels;
    double D = contentDifference(P, C, bands);
    FineDifferences fine(P, C, bands);
    // Frames alike on every second row may still have moved by one row (content drawn in runs of
    // two rows or more): they are the same screen only where every row agrees as well.
    if (D < m_duplicateFloor)
        D = std::max(D, fine(Direction::appendFromBottom, 0));
    const ExactRows exact(P, C, bands);
    const int content = P.height - bands.header - bands.footer;
    // Rows that differ unshifted: frames equal on every row are the same screen; frames that
    // differ on many rows moved, or changed, whatever the sampled difference says.
    const int unshiftedRows = exact.differingRows(Direction::appendFromBottom, 0, content);
    m_timings.frameDifference = lap(clock);

    // Until the direction resolves it comes from the sign of the step the caller expects; without
    // one both are tried and the better kept.
    std::vector<Direction> directions;
    if (m_mergeDirection != Direction::unresolved)
        directions = {m_mergeDirection};
    else if (expectedSignedDeltaPixels && *expectedSignedDeltaPixels < 0)
        directions = {Direction::appendFromTop};
    else if (expectedSignedDeltaPixels && *expectedSignedDeltaPixels > 0)
        directions = {Direction::appendFromBottom};
    else
        directions = {Direction::appendFromBottom, Direction::appendFromTop};

    auto result = [&](Result r, const std::optional<Match>& match, Path path, std::optional<int> rows = {}) {
        using O = ScrollingCaptureStitchOutcome;
        switch (r) {
        case Result::D1: {
            ScrollingCaptureAlignmentDebugInfo info;
            info.path = Path::duplicateBoundary;
            info.usedVisionEstimate = V.has_value();
            info.confidence = 1.0;
            return currentUpdate(O::of(Kind::ignoredNoMovement), renderMergedImage, true, info);
        }
        case Result::D2: {
            auto info = debugInfo(match, Path::duplicateBoundary, V, std::nullopt);
            if (!match)
                info.confidence = 1.0;
            return currentUpdate(O::of(Kind::ignoredNoMovement), renderMergedImage, true, info);
        }
        case Result::F1: {
            auto info = debugInfo(std::nullopt, Path::alignmentFailed, V, std::nullopt);
            return currentUpdate(O::of(Kind::ignoredAlignmentFailed), renderMergedImage, false, info);
        }
        case Result::F2:
        case Result::F3:
            return currentUpdate(O::of(Kind::ignoredAlignmentFailed), renderMergedImage, false,
                                 debugInfo(match, Path::alignmentFailed, V, match->deltaY));
        case Result::F4: {
            auto info = debugInfo(match, Path::alignmentFailed, V, std::nullopt);
            info.confidence = 0;
            return currentUpdate(O::of(Kind::ignoredAlignmentFailed), renderMergedImage, false, info);
        }
        case Result::H0:
            return currentUpdate(O::of(Kind::reachedHeightLimit), renderMergedImage, false,
                                 debugInfo(match, Path::heightLimit, V, std::nullopt));
        case Result::H1:
            return currentUpdate(O::of(Kind::reachedHeightLimit), renderMergedImage, false,
                                 debugInfo(match, Path::heightLimit, V, rows));
        case Result::A:
            return currentUpdate(O::appended(*rows), renderMergedImage, false,
                                 debugInfo(match, path, V, rows));
        }
        return currentUpdate(O::of(Kind::ignoredAlignmentFailed), renderMergedImage, false, std::nullopt);
    };

    const auto fast =
        bestMatch(P, C, bands, matchingExpected, std::nullopt, MatchSearchMode::guided, directions, 0, &fine);
    // Equal on every row: the same screen, whatever shift repeating content also matches at.
    if (exact.identical())
        return result(fast ? Result::D2 : Result::D1, fast, Path::duplicateBoundary);
    if (!fast && D < m_duplicateFloor && !hasStrongVisionMovement(V) && unshiftedRows <= content / 6)
        return result(Result::D1, std::nullopt, Path::duplicateBoundary);

    std::optional<Match> match;
    Path path = Path::fastGuided;
    bool recovery = false;
    if (shouldValidateFastGuidedMatch(fast, V)) {
        if (auto guided =
                bestMatch(P, C, bands, matchingExpected, V, MatchSearchMode::guided, directions, 0, &fine)) {
            match = guided;
            path = Path::guidedVision;
        } else if (fast && !fastGuidedMatchDisagreesWithVision(fast, V)) {
            match = fast;
        } else {
            recovery = true;
        }
    } else if (fast) {
        match = fast;
    } else {
        recovery = true;
    }
    if (recovery) {
        match = bestMatch(P, C, bands, E, V, MatchSearchMode::recovery, directions, 0, &fine);
        path = Path::recoveryVision;
    }
    // Shift estimates that agree can place a shift the sampled bands missed on sparse content,
    // where bands of blank rows match at many shifts and the prior picks among them: the frames
    // are exact screen pixels, so whichever of the two compares better on every row is kept.
    if (match && V && V->agreementCount >= 2 && match->deltaY != V->deltaPixels) {
        double closest = fine(match->direction, match->deltaY);
        std::optional<int> better;
        for (int d = V->deltaPixels - 2; d <= V->deltaPixels + 2; ++d)
            if (const double score = fine(match->direction, d); score + 1e-9 < closest) {
                closest = score;
                better = d;
            }
        if (better)
            if (const auto metrics = overlapMetrics(P, C, match->direction, *better, bands)) {
                Match m{match->direction,         *better,
                        metrics->pixelScore,      0,
                        metrics->strongBandCount, metrics->bandCount,
                        metrics->worstBandScore,  metrics->bandVariance};
                // Judged on the pixels and the estimates alone: the step priors are what held the
                // search away from it (a step of 326 after one of 154 costs more than an exact
                // match's margin).
                m.totalScore = m.pixelScore + consistencyPenalty(m, MatchSearchMode::guided) +
                               priorPenalty(*better, std::nullopt, V, MatchSearchMode::recovery);
                if (isAcceptable(m, E, V, MatchSearchMode::guided) && overlapHasDetail(C, m, bands))
                    match = m;
            }
    }
    // A page that also moved sideways (a pixel or three as the scroll wheel rocks) matches no
    // band column for column. Where nothing matched and the estimates agree on the step, the
    // columns are matched again shifted sideways, but only where that shift makes the rows at
    // the estimated step all but exact (the frames are screen pixels) and the match found then
    // keeps to the estimate: periodic pages (table cells) match loosely at many shifts.
    int matchSideways = 0;
    if (!match && V && V->agreementCount >= 2) {
        constexpr int maxSideways = 6;
        constexpr double exactRows = 1.5;
        int sideways = 0;
        Direction sidewaysDirection = directions.front();
        double closest = std::numeric_limits<double>::max();
        for (Direction direction : directions)
            for (int s = -maxSideways; s <= maxSideways; ++s)
                if (const double score = fine(direction, V->deltaPixels, s); score + 1e-9 < closest) {
                    closest = score;
                    sideways = s;
                    sidewaysDirection = direction;
                }
        if (sideways != 0 && closest < exactRows) {
            const auto shifted =
                bestMatch(P, C, bands, E, V, MatchSearchMode::recovery, {sidewaysDirection}, sideways, &fine);
            if (shifted && std::abs(shifted->deltaY - V->deltaPixels) <= 2) {
                matchSideways = sideways;
                match = shifted;
                path = Path::recoveryVision;
            }
        }
    }
    // A page that reaches its end moves only the rows it had left: often fewer than any shift the
    // searches look at, or the estimate can see. Where the frames differ unshifted and nothing was
    // found that matches on every row, the only short shift that does is the movement.
    const auto isExact = [&](const Match& m) { return fine(m.direction, m.deltaY) < m_duplicateFloor; };
    if (D >= m_duplicateFloor && (!match || !isExact(*match)))
        if (auto shortShift = soleExactShift(
                P, C, bands, directions, shortestSearchedShift(P.height - bands.header - bands.footer), fine);
            shortShift && exact.differingRows(shortShift->direction, shortShift->deltaY, 0) == 0) {
            match = shortShift;
            path = Path::recoveryVision;
        }
    // The shifts at which every row matches decide where there are any: one is the movement,
    // whatever the priors preferred; several are content that repeats (rows of one text), where
    // only an expected step that names one of them may choose, and otherwise nothing is taken.
    // Without one, a match that other shifts compare about as well as is such a repeat too,
    // its true shift out of reach: refused rather than appended at the wrong place.
    bool exactMatch = false;
    bool periodic = false;
    const int exactReach = exact.comparedRows() - std::max(32, exact.comparedRows() / 8);
    const auto pixelMatch = [&](Direction direction, int d) -> std::optional<Match> {
        const auto metrics = overlapMetrics(P, C, direction, d, bands);
        if (!metrics)
            return std::nullopt;
        Match m{direction,
                d,
                metrics->pixelScore,
                0,
                metrics->strongBandCount,
                metrics->bandCount,
                metrics->worstBandScore,
                metrics->bandVariance};
        m.totalScore = m.pixelScore + consistencyPenalty(m, MatchSearchMode::guided);
        return m;
    };
    if (exactReach >= 1) {
        std::vector<std::pair<Direction, int>> exactShifts;
        for (Direction direction : directions)
            for (int d : exact.exactShifts(direction, exactReach, 8))
                exactShifts.emplace_back(direction, d);
        std::optional<std::pair<Direction, int>> chosen;
        if (exactShifts.size() == 1) {
            chosen = exactShifts.front();
        } else if (exactShifts.size() > 1) {
            periodic = true;
            if (E && *E >= 1) {
                // Named only when it lies clearly nearer to one of them than to any other.
                std::sort(exactShifts.begin(), exactShifts.end(), [&](const auto& a, const auto& b) {
                    return std::abs(a.second - *E) < std::abs(b.second - *E);
                });
                const int nearest = std::abs(exactShifts[0].second - *E);
                const int next = std::abs(exactShifts[1].second - *E);
                if (nearest <= std::max(*E / 10, 2) && next > 3 * std::max(nearest, 2)) {
                    chosen = exactShifts[0];
                    periodic = false;
                }
            }
        } else if (match) {
            const double own = match->pixelScore;
            const double alike = own + std::max(0.75, 0.5 * own);
            for (int d = 1; d <= exactReach && !periodic; ++d)
                if (std::abs(d - match->deltaY) >= 8)
                    if (const auto m = overlapMetrics(P, C, match->direction, d, bands, matchSideways);
                        m && m->pixelScore <= alike)
                        periodic = overlapHasDetail(C, *pixelMatch(match->direction, d), bands);
        }
        if (chosen) {
            if (!match || match->direction != chosen->first || match->deltaY != chosen->second) {
                match = pixelMatch(chosen->first, chosen->second);
                path = Path::recoveryVision;
            }
            exactMatch = match.has_value();
        }
    }
    m_timings.searches = lap(clock);
    if (periodic) {
        ++m_matchNotFoundCount;
        auto update = result(match ? Result::F2 : Result::F1, match, Path::alignmentFailed);
        update.safety.reason = QStringLiteral("periodic-content");
        return update;
    }

    // A step short of what was hinted (the page's end, or a click that scrolls less than thought)
    // is no contradiction where every row matches at it and at no shorter shift.
    const auto isExactShortStep = [&] {
        if (!(allowsSettledPartialStep || expectedDeltaIsHint) || match->deltaY >= *E || D < m_duplicateFloor)
            return false;
        const auto sole = soleExactShift(P, C, bands, {match->direction}, match->deltaY, fine);
        return sole && sole->deltaY == match->deltaY;
    };
    if (E && *E >= 1 && match && !(exactMatch && expectedDeltaIsHint) &&
        !isVerifiedSettledPartialMatch(*match, *E, V, allowsSettledPartialStep) &&
        stronglyContradictsKnownStep(*match, *E, V, expectedDeltaIsHint) && !isExactShortStep()) {
        ++m_matchNotFoundCount;
        return result(Result::F2, match, Path::alignmentFailed);
    }
    // Differences on many rows are no repeated screen, however alike the samples.
    if (!exactMatch && unshiftedRows <= content / 6 && isLikelyDuplicateBoundary(D, match, E, V))
        return result(Result::D2, match, Path::duplicateBoundary);
    if (!match) {
        ++m_matchNotFoundCount;
        return result(Result::F1, match, Path::alignmentFailed);
    }
    if (!exactMatch && isUncorroboratedWeakMatch(*match, V)) {
        ++m_matchNotFoundCount;
        return result(Result::F3, match, Path::alignmentFailed);
    }

    if (m_mergeDirection == Direction::unresolved) {
        m_mergeDirection = match->direction;
        m_bands = bands;
        if (m_baseRaster)
            bootstrapContentSlices(*m_baseRaster);
        m_baseRaster.reset();
    }
    // A band not seen, or seen shorter, when the direction resolved (a header that turns sticky
    // later) is kept from this frame on, so its rows are not stitched in again with every frame.
    // It is stored only once the frame is taken: the entering band is cut from the last frame
    // taken, and a band seen on a refused frame would repeat rows of the last one already stitched.
    const Bands previousBands = m_bands;
    m_bands = bands;

    // New rows of C: the ones contiguous with what is stitched (they start where the last slice
    // ended) up to the entering band as it is now.
    const std::int64_t newRows = std::int64_t(match->deltaY) + m_appendedEdgeBand - enteringBand();
    const std::int64_t room = maxOutputHeight - (m_slicesHeight + bandRows());
    const std::int64_t rows = std::min(room, newRows);
    const auto edge = room < 1 ? std::nullopt : sliceStartRow(m_mergeDirection, C, match->deltaY);
    if (room < 1 || !edge || rows < 1) {
        m_bands = previousBands;
        if (room < 1)
            return result(Result::H0, match, Path::heightLimit);
        ++m_matchNotFoundCount;
        return result(Result::F4, match, Path::alignmentFailed);
    }
    if (m_mergeDirection == Direction::appendFromTop)
        insertSlice(C, *edge - rows, rows, true);
    else
        insertSlice(C, *edge, rows, false);
    m_timings.slice = lap(clock) - m_timings.preview;
    m_appendedEdgeBand = enteringBand();
    m_lastRaster = C;
    m_lastRefusedRaster.reset();
    m_lastMatch = *match;
    m_lastMatch->deltaY = int(rows);
    m_lastDisplacement = match->deltaY;
    m_matchNotFoundCount = 0;
    ++m_acceptedFrameCount;
    m_cachedMergedImage.reset();
    refreshOutputHeight();
    if (rows < newRows)
        return result(Result::H1, match, Path::heightLimit, int(rows));
    return result(Result::A, match, path, int(rows));
}
