/*
 * Turns successive frames of one region into a tall image held as a list of pixel slices, each
 * with a scaled preview copy. `start` resets the session and stores the whole first frame as one
 * slice; `bootstrapContentSlices` later cuts that frame again into a fixed band and content, once
 * the direction and the bands are known. `append` decodes a frame, or takes what `prepare` left
 * for it, and hands it to `AppendDecision` with the last frame taken. The tall image is put
 * together only on request and cached, so a change to the slices has to drop or replace that
 * cache.
 */
#include "ScrollingCaptureStitcher.h"

#include "ScrollingCaptureAppendDecision.h"
#include "ScrollingCaptureFrameRing.h"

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

// Both conversions below read this one table, so a name written by one is read back by the other;
// a path without an entry here would turn into an empty string.
constexpr std::pair<Path, const char*> kPathNames[] = {
    {Path::initialFrame, "initial-frame"},       {Path::fastGuided, "fast-guided"},
    {Path::guidedVision, "guided-vision"},       {Path::recoveryVision, "recovery-vision"},
    {Path::noMovement, "no-movement"},           {Path::duplicateBoundary, "duplicate-boundary"},
    {Path::alignmentFailed, "alignment-failed"}, {Path::heightLimit, "height-limit"},
};

// An image over the bytes without copying them; the image owns them from here.
std::optional<QImage> imageOver(std::unique_ptr<std::uint8_t[]> bytes, int width, std::int64_t height) {
    // QImage takes its height as an int, so a taller result is refused here; on this return the
    // unique_ptr still owns the bytes and frees them.
    if (!bytes || width < 1 || height < 1 || height > std::numeric_limits<int>::max())
        return std::nullopt;
    std::uint8_t* data = bytes.get();
    // Rows lie end to end at width * 4 bytes with no padding, and the cleanup function deletes the
    // array once the last QImage sharing it is gone.
    QImage image(
        data, width, int(height), qsizetype(width) * 4, QImage::Format_RGBA8888_Premultiplied,
        [](void* info) { delete[] static_cast<std::uint8_t*>(info); }, data);
    if (image.isNull())
        return std::nullopt;
    // Ownership is given up only after the image proved valid; releasing before the null check
    // would leak the array on failure.
    bytes.release();
    return image;
}

} // namespace

QString rawValue(ScrollingCaptureAlignmentPath path) {
    for (const auto& [value, name] : kPathNames)
        if (value == path)
            return QString::fromLatin1(name);
    return {};
}

std::optional<ScrollingCaptureAlignmentPath> scrollingCaptureAlignmentPath(const QString& raw) {
    // The comparison is exact and case-sensitive, and unknown text gives no value rather than a
    // default path.
    for (const auto& [value, name] : kPathNames)
        if (raw == QLatin1String(name))
            return value;
    return std::nullopt;
}

double ScrollingCaptureStitcher::lapMilliseconds(std::chrono::steady_clock::time_point& from) {
    // One clock reading both ends this lap and begins the next, so consecutive laps leave no time
    // uncounted between them.
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - from).count();
    from = now;
    return ms;
}

// ---- Bands, slices and output ----

ScrollingCaptureStitcher::ScrollingCaptureStitcher(int previewPixelWidth)
    : m_requestedPreviewPixelWidth(std::max(previewPixelWidth, 1)) {}

// The band on the side where new rows come in. An unresolved direction counts as growing at the
// bottom and gives the footer.
int ScrollingCaptureStitcher::enteringBand() const {
    return m_mergeDirection == Direction::appendFromTop ? m_bands.header : m_bands.footer;
}

std::int64_t ScrollingCaptureStitcher::bandRows() const {
    // Until the bootstrap the single slice holds the whole frame, bands included, so adding band
    // rows would count them twice.
    if (!m_bootstrapped)
        return 0;
    // The stored band's rows are derived from its byte count: at width 100, 8000 bytes are 20
    // rows, and an entering band of 30 makes 50. The max avoids a division by zero while no width
    // is set.
    return std::int64_t(m_firstFrameBand.size()) /
               std::max<std::int64_t>(std::int64_t(m_outputWidth) * 4, 1) +
           enteringBand();
}

// Gives the row where the new slice meets the stitched content: its first row when growing at the
// bottom, its end row when growing at the top. No value means that the move leaves no contiguous
// rows between the bands.
std::optional<std::int64_t> ScrollingCaptureStitcher::sliceStartRow(Direction direction,
                                                                    const RasterImage& current,
                                                                    std::int64_t deltaY) const {
    // The rows contiguous with the content already stitched: they start where the last slice ended,
    // which is the band as it was then.
    switch (direction) {
    case Direction::appendFromBottom: {
        // With a height of 800, an edge band of 50 and a move of 100, the slice starts at row 650.
        // Had the edge band been 0 because the footer was not yet found, it would start at 700,
        // since the rows below that point were already stored with the last slice.
        const std::int64_t start = current.height - m_appendedEdgeBand - deltaY;
        // A start inside the header means the content moved further than this frame shows, so rows
        // in between would be missing.
        if (start < m_bands.header)
            return std::nullopt;
        return start;
    }
    case Direction::appendFromTop: {
        // The mirror case: an edge band of 40 and a move of 100 give the end row 140, above which
        // the new rows lie.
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

// Scales a slice to the preview width and carries the fraction of a row it could not emit into the
// next call. At a scale of 0.3, five rows make 1.5, so one row comes out and 0.5 is kept; the next
// five make 2.0 and give two. The preview height thus follows the total height instead of losing a
// fraction per slice, and each slice must pass through here once.
std::pair<std::vector<std::uint8_t>, std::int64_t>
ScrollingCaptureStitcher::makePreviewRows(const std::vector<std::uint8_t>& bytes, std::int64_t rowCount) {
    if (m_outputWidth <= 0 || m_previewPixelWidth <= 0)
        return {{}, 0};
    const double exact =
        double(m_previewPixelWidth) / double(m_outputWidth) * double(rowCount) + m_previewRowRemainder;
    const std::int64_t rows = std::int64_t(std::floor(exact));
    m_previewRowRemainder = exact - double(rows);
    // A slice too thin for one preview row yields nothing, but its share is already in the
    // remainder and counts towards the next slice.
    if (rows <= 0)
        return {{}, 0};
    if (m_previewPixelWidth == m_outputWidth && rows == rowCount)
        return {bytes, rowCount};
    if (rowCount > std::numeric_limits<int>::max() || rows > std::numeric_limits<int>::max())
        return {{}, 0};
    // Wraps the caller's bytes without copying, so this image must not outlive `bytes`; the scaled
    // results are copied out before returning.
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
    // The copy below reads the rows as one unbroken run, which holds only when the scaled image
    // has no padding between rows.
    if (!scaled || scaled->bytesPerLine() != qsizetype(m_previewPixelWidth) * 4)
        return {{}, 0};
    const std::uint8_t* begin = scaled->constBits();
    return {std::vector<std::uint8_t>(begin, begin + rows * std::int64_t(m_previewPixelWidth) * 4), rows};
}

// Copies rows out of the frame and adds them at one end of the list. The cached merged image is
// not touched here: the bootstrap drops it beforehand and `start` sets it afterwards.
void ScrollingCaptureStitcher::insertSlice(const RasterImage& raster, std::int64_t startRow,
                                           std::int64_t rowCount, bool atTop) {
    auto bytes = raster.rows(startRow, rowCount);
    // The count comes from the bytes actually returned, not from `rowCount`, so the recorded
    // height agrees with the stored pixels.
    const std::int64_t count = std::int64_t(bytes.size()) / std::max<std::int64_t>(raster.bytesPerRow, 1);
    if (count <= 0)
        return;
    auto clock = std::chrono::steady_clock::now();
    // The preview has to be made before `bytes` is moved into the slice below, which leaves the
    // vector without its pixels.
    auto [preview, previewRows] = makePreviewRows(bytes, count);
    // Added rather than assigned, because one append may insert more than one slice; `append`
    // clears the timings first.
    m_timings.preview += lapMilliseconds(clock);
    ContentSlice slice;
    slice.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    slice.rowCount = count;
    slice.previewPixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(preview));
    slice.previewRowCount = previewRows;
    // The list runs from the top of the tall image to its bottom, whatever order the slices
    // arrived in; the merge and the preview both rely on this.
    if (atTop)
        m_slices.insert(m_slices.begin(), std::move(slice));
    else
        m_slices.push_back(std::move(slice));
    m_slicesHeight += count;
    refreshOutputHeight();
}

// Replaces the slices by the content of `raster` between its bands. The direction and the bands
// must be set before the call, as they decide which band is stored and which is taken from the
// last frame. For a height of 800 with header 60 and footer 40, growing at the bottom, 60 rows are
// stored as the band, 700 become the slice and 40 count as the entering band: still 800.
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
    // Set before the insertion, because `insertSlice` refreshes the output height and `bandRows`
    // answers 0 until this flag is up.
    m_bootstrapped = true;
    // At least one row is asked for even where the two bands together cover the whole frame.
    insertSlice(raster, m_bands.header, std::max(raster.height - m_bands.header - m_bands.footer, 1), false);
}

// Builds the tall image from the upper band, the slices in order and the lower band, and returns
// the cached one while it stands.
std::optional<QImage> ScrollingCaptureStitcher::mergedImage() {
    if (m_cachedMergedImage)
        return m_cachedMergedImage;
    m_spareFrame = QImage(); // the tall image is the largest thing a session holds
    if (m_outputWidth <= 0 || m_outputHeight <= 0)
        return std::nullopt;
    const std::int64_t rowBytes = std::int64_t(m_outputWidth) * 4;
    std::vector<std::uint8_t> entering;
    // Before the bootstrap both bands stay empty and the slices alone make up the image.
    if (m_bootstrapped && m_lastRaster) {
        const int band = enteringBand();
        entering = m_mergeDirection == Direction::appendFromTop
                       ? m_lastRaster->rows(0, band)
                       : m_lastRaster->rows(m_lastRaster->height - band, band);
    }
    // References pick which band goes on top without copying: the entering one when growing
    // upwards, the first frame's otherwise.
    const std::vector<std::uint8_t>& top =
        m_mergeDirection == Direction::appendFromTop ? entering : m_firstFrameBand;
    const std::vector<std::uint8_t>& bottom =
        m_mergeDirection == Direction::appendFromTop ? m_firstFrameBand : entering;
    const std::int64_t total =
        std::int64_t(top.size()) + m_slicesHeight * rowBytes + std::int64_t(bottom.size());
    // Not zeroed first: every byte is written below, and a tall image is hundreds of megabytes.
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow)
                                               std::uint8_t[size_t(std::max<std::int64_t>(total, 1))]);
    // The nothrow allocation makes running out of memory a missing image instead of an exception.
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
    // A failure is not cached, so a later call tries again.
    if (image)
        m_cachedMergedImage = image;
    return image;
}

// Returns the lowest `maxPixelHeight` preview rows, filled from the last slice upwards. With
// slices of 50 and 80 rows and a limit of 100, the second slice fills rows 20 to 99, and the last
// 20 rows of the first fill rows 0 to 19. The bands cut off by the bootstrap are not part of it.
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
        // Only the lower `take` rows of a slice are used, so the one that crosses the limit loses
        // its upper rows.
        const std::uint8_t* source = it->previewPixels->data() + (it->previewRowCount - take) * rowBytes;
        std::memcpy(buffer.get() + (remaining - take) * rowBytes, source, size_t(take * rowBytes));
        remaining -= take;
    }
    return imageOver(std::move(buffer), m_previewPixelWidth, rows);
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
    // Without a match the confidence stays 0 and both scores stay unset, so a missing score can be
    // told from a score of zero.
    if (match) {
        info.confidence = matcherConfidence(*match);
        info.pixelScore = match->pixelScore;
        info.totalScore = match->totalScore;
    }
    return info;
}

// A snapshot of the session's counters, height and direction, so it has to be taken after the
// state was changed for this frame.
ScrollingCaptureStitchUpdate
ScrollingCaptureStitcher::currentUpdate(ScrollingCaptureStitchOutcome outcome, bool includeMergedImage,
                                        bool likelyReachedBoundary,
                                        std::optional<ScrollingCaptureAlignmentDebugInfo> debug) {
    ScrollingCaptureStitchUpdate update;
    update.outcome = outcome;
    // When no image is asked for, only one already built is passed on, which spares the cost of
    // assembling the tall image for each frame.
    update.mergedImage = includeMergedImage ? mergedImage() : m_cachedMergedImage;
    update.acceptedFrameCount = m_acceptedFrameCount;
    update.outputHeight = m_outputHeight;
    update.matchFailureCount = m_matchNotFoundCount;
    update.mergeDirection = m_mergeDirection;
    update.likelyReachedBoundary = likelyReachedBoundary;
    // A failed alignment is the one outcome marked unsafe here; the others keep the default
    // verdict.
    if (outcome.kind == Kind::ignoredAlignmentFailed)
        update.safety = {ScrollingCaptureStitchSafety::Kind::unsafe, QStringLiteral("alignment-failed")};
    update.alignmentDebug = debug;
    return update;
}

// Begins a new session from one frame. The decode comes first, so an image that cannot be decoded
// leaves a running session as it was.
std::optional<ScrollingCaptureStitchUpdate> ScrollingCaptureStitcher::start(const QImage& image) {
    auto raster = RasterImage::fromImage(image);
    if (!raster)
        return std::nullopt;
    m_spareFrame = QImage();
    m_baseRaster = raster;
    m_lastRaster = raster;
    m_lastRefusedRaster.reset();
    m_prepared.reset();
    m_changedInPlaceRows = {0, 0};
    m_outputWidth = raster->width;
    // The preview is never wider than the frame, so it is only ever scaled down.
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
    // The output width and the preview width must be set by now, as the slice's preview is made
    // from them. The whole frame goes in because the direction, and with it the split into bands,
    // is still open.
    insertSlice(*raster, 0, raster->height, false);
    // One frame is its own merged image, so the given image is cached instead of being assembled
    // from the slice.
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

// The first frame of a session is passed to `start`. After that, no value is returned when the
// frame cannot be decoded, and a refused frame comes back as an outcome in the update.
std::optional<ScrollingCaptureStitchUpdate> ScrollingCaptureStitcher::append(const QImage& image,
                                                                             const AppendRequest& request) {
    if (!m_lastRaster)
        return start(image);
    m_timings = {};
    auto clock = std::chrono::steady_clock::now();
    std::optional<RasterImage> decoded;
    std::optional<AheadEstimate> ahead;
    // Taking the prepared frame out also clears the member, so the work serves at most one append,
    // whether it fits or not.
    if (std::optional<PreparedFrame> prepared = std::exchange(m_prepared, std::nullopt)) {
        if (isPreparedFor(*prepared, image)) {
            decoded = std::move(prepared->raster);
            ahead = prepared->estimate;
        } else {
            keepAsSpare(std::move(prepared->raster.image)); // its bytes decode this frame
        }
    }
    // Read before the fallback decode below, which would make it true for every decoded frame.
    m_timings.preparedAhead = decoded.has_value();
    if (!decoded)
        decoded = RasterImage::fromImage(image, &m_spareFrame);
    // Emptied whether or not the decode used it, since `keepAsSpare` accepts a new buffer only
    // while this one is null.
    m_spareFrame = QImage();
    m_timings.decode = lapMilliseconds(clock);
    if (!decoded)
        return std::nullopt;
    // A copy that shares the pixels, so the previous frame stays valid for the whole decision even
    // when `m_lastRaster` is replaced during it.
    RasterImage P = *m_lastRaster;
    // A frame of another size cannot be placed against the last one. It counts as a failed match,
    // and the last frame stays in place for the next append.
    if (decoded->width != P.width || decoded->height != P.height) {
        ++m_matchNotFoundCount;
        return currentUpdate(ScrollingCaptureStitchOutcome::of(Kind::ignoredAlignmentFailed),
                             request.renderMergedImage, false, std::nullopt);
    }
    // Held across the decision so that its buffer can be reused afterwards if the member no longer
    // refers to it.
    std::optional<RasterImage> refused = m_lastRefusedRaster;
    auto update = AppendDecision(*this, request, P, *decoded, clock, ahead ? &*ahead : nullptr).decide();
    // Whichever of the frames this append saw is held no longer decodes the next one.
    for (std::optional<RasterImage>* frame : {&decoded, &refused})
        if (*frame)
            keepAsSpare(std::move((*frame)->image));
    keepAsSpare(std::move(P.image));
    return update;
}

void ScrollingCaptureStitcher::prepare(const QImage& image) {
    if (!m_lastRaster || image.isNull())
        return;
    // A repeat of the prepared frame keeps the finished work, so calling this again with the same
    // pixels costs just the comparison.
    if (m_prepared && isPreparedFor(*m_prepared, image))
        return;
    if (m_prepared)
        keepAsSpare(std::move(m_prepared->raster.image));
    m_prepared.reset();
    auto decoded = RasterImage::fromImage(image, &m_spareFrame);
    m_spareFrame = QImage();
    // A frame of another size gets no estimate; `append` decodes it again and reports the failure
    // itself.
    if (!decoded || decoded->width != m_lastRaster->width || decoded->height != m_lastRaster->height)
        return;
    // The estimate leaves its transforms of the frame on the frame, where the next append finds them
    // too when it meets other bands.
    const Bands bands = bandsFor(*m_lastRaster, *decoded);
    auto estimate = estimateVisionAlignment(*m_lastRaster, *decoded, bands);
    // The last frame's image is stored along with the estimate to keep its buffer alive, which the
    // address comparison in `isPreparedFor` depends on.
    m_prepared = PreparedFrame{image, std::move(*decoded), m_lastRaster->image, {bands, estimate}};
}

bool ScrollingCaptureStitcher::isPreparedFor(const PreparedFrame& prepared, const QImage& image) const {
    // Comparing addresses is enough to see that the last frame is unchanged: the prepared frame
    // holds that buffer, so no other frame can take its address meanwhile. It also comes before
    // the far costlier pixel comparison.
    return m_lastRaster && prepared.previous.constBits() == m_lastRaster->pixels() &&
           scrollingCaptureSamePixels(prepared.source, image);
}

// Works out the bands without storing them, so `prepare` can call it ahead without changing the
// session.
ScrollingCaptureStitcher::Bands ScrollingCaptureStitcher::bandsFor(const RasterImage& previous,
                                                                   const RasterImage& current) const {
    const Bands detected{detectStaticBandHeight(previous, current, true),
                         detectStaticBandHeight(previous, current, false),
                         detectStaticSideBandWidth(previous, current, true),
                         detectStaticSideBandWidth(previous, current, false)};
    // Zero means not found yet, and each side is settled on its own: stored 60 and 0 for header
    // and footer with 58 and 40 detected give 60 and 40.
    Bands bands{m_bands.header ? m_bands.header : detected.header,
                m_bands.footer ? m_bands.footer : detected.footer,
                m_bands.leading ? m_bands.leading : detected.leading,
                m_bands.trailing ? m_bands.trailing : detected.trailing};
    // A bar that turned static after the last frame taken (a header that sticks once scrolled to)
    // differs from that frame but not from the frames refused since: seen against the last of
    // them, it is left out of the matching, which it would otherwise fail for good, even where a
    // row or two of content that happened to match was stored as the band before.
    const auto& refused = m_lastRefusedRaster;
    if (refused && refused->width == current.width && refused->height == current.height) {
        // The max can only widen a band: a stored header of 2 rows grows to 60 if 60 rows stood
        // still since the refused frame, while a smaller finding changes nothing.
        bands.header = std::max(bands.header, detectStaticBandHeight(*refused, current, true));
        bands.footer = std::max(bands.footer, detectStaticBandHeight(*refused, current, false));
    }
    return bands;
}

// Keeps a buffer for the next decode if none is kept yet and nobody else holds it. Callers must
// move the image in: a copy left on their side would share the pixels, and the image would not
// count as detached.
void ScrollingCaptureStitcher::keepAsSpare(QImage image) {
    if (m_spareFrame.isNull() && !image.isNull() && image.isDetached())
        m_spareFrame = std::move(image);
}
