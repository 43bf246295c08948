#include "ScrollingCaptureStitcher.h"

#include "ScrollingCaptureExactRows.h"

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

// MARK: Bands, slices and output

ScrollingCaptureStitcher::ScrollingCaptureStitcher(int previewPixelWidth)
    : m_requestedPreviewPixelWidth(std::max(previewPixelWidth, 1)) {}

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

// MARK: Decision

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
    const ScrollingCaptureExactRows exact(P, C, bands);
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
    // band column for column, or only loosely at its true step. Where no match is exact, the
    // columns are matched again shifted sideways at the steps the estimates agree on and the one
    // the search found, but only where that shift makes the rows at the step all but exact (the
    // frames are screen pixels) and the match found then keeps to that step: periodic pages
    // (table cells) match loosely at many shifts.
    const auto isExact = [&](const Match& m) { return fine(m.direction, m.deltaY) < m_duplicateFloor; };
    int matchSideways = 0;
    if (!match || !isExact(*match)) {
        constexpr int maxSideways = 6;
        constexpr double exactRows = 1.5;
        std::vector<int> steps;
        if (V && V->agreementCount >= 2)
            steps.push_back(V->deltaPixels);
        if (match && (steps.empty() || steps.front() != match->deltaY))
            steps.push_back(match->deltaY);
        int sideways = 0;
        int sidewaysStep = 0;
        Direction sidewaysDirection = directions.front();
        double closest = std::numeric_limits<double>::max();
        for (int step : steps)
            for (Direction direction : directions)
                for (int s = -maxSideways; s <= maxSideways; ++s)
                    if (const double score = fine(direction, step, s); score + 1e-9 < closest) {
                        closest = score;
                        sideways = s;
                        sidewaysStep = step;
                        sidewaysDirection = direction;
                    }
        if (sideways != 0 && closest < exactRows) {
            const std::optional<int> guide = V && V->deltaPixels == sidewaysStep
                                                 ? std::optional<int>(E)
                                                 : std::optional<int>(sidewaysStep);
            const auto shifted = bestMatch(P, C, bands, guide, V, MatchSearchMode::recovery,
                                           {sidewaysDirection}, sideways, &fine);
            if (shifted && std::abs(shifted->deltaY - sidewaysStep) <= 2) {
                matchSideways = sideways;
                match = shifted;
                path = Path::recoveryVision;
            }
        }
    }
    // A page that reaches its end moves only the rows it had left: often fewer than any shift the
    // searches look at, or the estimate can see. Where the frames differ unshifted and nothing was
    // found that matches on every row, the only short shift that does is the movement.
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
