/*
 * Finds how far content moved between two frames of equal size by comparing a few horizontal bands
 * of their overlap, with the static edges left out. bestMatch lays out a broad range of shifts,
 * narrows it around the known priors and lets searchBestMatch score it coarsely, then row by row,
 * then on full rows near the best. Acceptance, ambiguity and detail checks decide whether that
 * result counts. Scores are differences plus penalties, so lower is better, while confidence runs
 * from 0 to 1 the other way. The remaining tests weigh a match against the expected step, the
 * vision estimate and the unshifted difference.
 */
#include "ScrollingCaptureBandSearch.h"

#include "ScrollingCaptureStitchParallel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using Direction = ScrollingCaptureMergeDirection;
using StitchRows::roundedHalfAway;
using StitchRows::truncated;

namespace {

// The bands of the overlap at a displacement: where each lies in P and in C, their height and columns.
struct OverlapBands {
    std::pair<int, int> columns;
    int bandHeight = 0;
    std::vector<std::pair<int, int>> rows; // (row in P, row in C)
};

std::optional<OverlapBands> overlapBandsOf(int width, int height, ScrollingCaptureMergeDirection direction,
                                           int deltaY, const ScrollingCaptureBandSearch::Bands& bands) {
    // The overlap is what both frames still show of the scrolling content after the shift. Under
    // 25 rows there is too little to place bands in, and callers treat the shift as having no
    // score.
    const int overlap = height - bands.header - bands.footer - deltaY;
    if (overlap < 25)
        return std::nullopt;
    const auto columns =
        ScrollingCaptureBandSearch::matchingColumnBounds(width, bands.leading, bands.trailing);
    if (!columns)
        return std::nullopt;
    // The count grows without a jump: 480 rows give 6 bands either way, and 800 rows or more give
    // 10.
    const int n = overlap < 480 ? 6 : std::min(overlap / 80, 10);
    OverlapBands layout;
    layout.columns = *columns;
    layout.bandHeight = std::clamp(overlap / (n + 1), 12, 28);
    // Offsets stop at the overlap less one band, so the last band stays inside it. An overlap of
    // 600 rows has 7 bands of 28 rows and a span of 572, which puts the first at offset 71 and the
    // last at 500. In very short overlaps the bands overlap each other.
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
    // Row stride 1 is what sets this apart from the sampled bands of overlapMetrics; columns are
    // still sampled, about 144 across the band.
    return previous.blockDifference(current, rows.first, rows.second, layout.bandHeight, x0, x1,
                                    std::max((x1 - x0) / 144, 1), 1, sideways);
}

} // namespace

std::optional<std::pair<int, int>>
ScrollingCaptureBandSearch::matchingColumnBounds(int width, int leadingStaticWidth, int trailingStaticWidth) {
    // The inset keeps the compared columns clear of the frame's edges and of the side bands'
    // borders. It is given up below if too few columns remain.
    const int inset = std::max(width / 48, 10);
    int start = leadingStaticWidth + inset;
    int end = std::min(width - trailingStaticWidth - inset, width);
    int needed = width >= 240 ? width / 5 : 48;
    if (end - start >= needed)
        return std::pair{start, end};
    // The second try uses all columns between the side bands. A 40-column view with a 6-column
    // leading band first gets 16 to 30, far under the 48 needed, and then 6 to 40, which passes
    // the 20 asked for here.
    start = std::min(std::max(width - 2, 0), std::max(leadingStaticWidth, 0));
    end = std::max(width - trailingStaticWidth, start + 1);
    // A view narrower than 80 columns keeps half its width (a 40-column view with a 6-column
    // border would otherwise match nothing at all).
    needed = width >= 240 ? width / 6 : std::min(40, width / 2);
    if (end - start < needed)
        return std::nullopt;
    return std::pair{start, end};
}

namespace {

bool hasDetail(const RasterImage& raster, int startRow, int rowCount, int xStart, int xEnd,
               int columnStride) {
    // Only the columns are clamped; the caller has to pass rows that lie inside the image.
    const int x0 = std::max(xStart, 0);
    const int x1 = std::min(xEnd, raster.width);
    if (x0 >= x1 || rowCount < 1)
        return false;
    const std::uint8_t* pixels = raster.pixels();
    // Every sample is compared with the block's first pixel, not with its neighbour, so a slow
    // gradient counts as detail once it has drifted far enough from that corner.
    const std::uint8_t* reference =
        pixels + std::int64_t(startRow) * raster.bytesPerRow + std::int64_t(x0) * 4;
    for (int r = startRow; r < startRow + rowCount; ++r)
        for (int x = x0; x < x1; x += std::max(columnStride, 1))
            if (RasterImage::pixelDifference(
                    pixels + std::int64_t(r) * raster.bytesPerRow + std::int64_t(x) * 4, reference) >= 5)
                return true;
    return false;
}

} // namespace

int ScrollingCaptureBandSearch::detectStaticBandHeight(const RasterImage& previous,
                                                       const RasterImage& current, bool fromTop) {
    // Sizes are read from the previous frame alone, so both frames must have the same dimensions.
    const int H = previous.height;
    const int W = previous.width;
    // The band is limited to a fifth of the height and to 160 rows, so most of the frame remains
    // for matching.
    const int maxBand = H < 805 ? H / 5 : 160;
    const int rowStep = std::max(H <= 359 ? 2 : (H < 1440 ? H / 180 : 8), 1);
    // The middle half at least: an inset of 20 leaves no column of a 40-column view.
    const int inset = std::min(std::max(W / 18, 20), W / 4);
    const int columnStride = std::max((W - 2 * inset) / 44, 2);
    int band = 0;
    for (int r = 0; r < maxBand; r += rowStep) {
        const int row = fromTop ? r : H - 1 - r;
        const double difference = previous.rowDifference(current, row, row, inset, W - inset, columnStride);
        // A differing row ends the scan only from the third sampled row on, so a changing line at
        // the very edge doesn't hide the bar behind it. With 1000 rows the step is 5: if rows 0 to
        // 45 match and row 50 differs, the band is 50.
        if (difference < 5)
            band = r + rowStep;
        else if (r >= 2 * rowStep)
            break;
    }
    // The last step can overshoot the limit: with a step of 7, row 154 gives 161, which is cut to
    // 160.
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
        // The detail test covers the whole band found, so a bar that is plain in part still counts
        // if some of its sampled pixels differ.
        const int first = fromTop ? 0 : H - band;
        if (!hasDetail(current, first, band, inset, W - inset, columnStride))
            return 0;
    }
    return band;
}

int ScrollingCaptureBandSearch::detectStaticSideBandWidth(const RasterImage& previous,
                                                          const RasterImage& current, bool fromLeading) {
    // Unlike the rows of the top and bottom bands, each strip is measured from the edge up to the
    // tried width, so its difference is a mean over all columns so far. No detail is asked for: a
    // plain margin counts as static and is merely left out of the compared columns.
    const int W = previous.width;
    const int H = previous.height;
    const int maxWidth = W < 726 ? W / 6 : 120;
    const int colStep = std::max(W <= 439 ? 2 : (W < 1760 ? W / 220 : 8), 1);
    // Rows near the top and bottom are skipped, so bars there have less say in whether the side is
    // static. Frames under 73 rows leave fewer than 25 and report no side band.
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
        // A differing strip ends the scan from the third width on; before that a change at the
        // very edge is passed over.
        if (difference < 5)
            width = c;
        else if (c >= 3 * colStep)
            break;
    }
    return std::min(maxWidth, width);
}

std::optional<ScrollingCaptureBandSearch::OverlapMetrics>
ScrollingCaptureBandSearch::overlapMetrics(const RasterImage& previous, const RasterImage& current,
                                           Direction direction, int deltaY, const Bands& bands,
                                           int sideways) {
    const auto layout = overlapBandsOf(previous.width, previous.height, direction, deltaY, bands);
    if (!layout)
        return std::nullopt;
    const auto [x0, x1] = layout->columns;
    const int n = int(layout->rows.size());
    // Each band is scored on every second row and about 72 columns, cheap enough to run for every
    // candidate shift.
    std::vector<double> scores;
    scores.reserve(size_t(n));
    for (const auto& [p, c] : layout->rows)
        scores.push_back(previous.blockDifference(current, p, c, layout->bandHeight, x0, x1,
                                                  std::max((x1 - x0) / 72, 2), 2, sideways));
    double sum = 0;
    for (double s : scores)
        sum += s;
    const double mean = sum / double(n);
    // A band is strong when it lies a little under the mean, within fixed limits: a mean of 10
    // asks for 9.2, a mean of 4 accepts up to 8.2, and a mean of 20 still asks for 10.5. So evenly
    // good bands are all strong and evenly bad ones are not.
    const double threshold = std::clamp(0.92 * mean, 8.2, 10.5);
    OverlapMetrics metrics;
    metrics.pixelScore = mean;
    metrics.bandCount = n;
    double variance = 0;
    for (double s : scores) {
        if (s <= threshold)
            ++metrics.strongBandCount;
        // The worst band and the variance show a shift that fits only part of the overlap, which
        // the mean alone would hide.
        metrics.worstBandScore = std::max(metrics.worstBandScore, s);
        variance += (s - mean) * (s - mean);
    }
    metrics.bandVariance = variance / double(n);
    return metrics;
}

double ScrollingCaptureBandSearch::fineOverlapDifference(const RasterImage& previous,
                                                         const RasterImage& current, Direction direction,
                                                         int deltaY, const Bands& bands, int sideways) {
    const auto layout = overlapBandsOf(previous.width, previous.height, direction, deltaY, bands);
    // A shift without a usable overlap gets a difference above every limit used here, so it loses
    // each comparison without a special case.
    if (!layout)
        return 255;
    double sum = 0;
    for (const auto& rows : layout->rows)
        sum += fineBandDifference(previous, current, *layout, rows, sideways);
    return sum / double(layout->rows.size());
}

double ScrollingCaptureBandSearch::FineDifferences::operator()(Direction direction, int deltaY,
                                                               int sideways) {
    // Shifts already measured are looked up first, since several searches over the same frames ask
    // for the same ones. The entries hold only for the frames and bands this object was made with.
    for (const Entry& e : m_entries)
        if (e.direction == direction && e.deltaY == deltaY && e.sideways == sideways)
            return e.difference;
    const double difference =
        fineOverlapDifference(m_previous, m_current, direction, deltaY, m_bands, sideways);
    m_entries.push_back({direction, deltaY, sideways, difference});
    return difference;
}

bool ScrollingCaptureBandSearch::overlapHasDetail(const RasterImage& current, const Match& match,
                                                  const Bands& bands) {
    // Plain bands match at every shift: a match made only of them says nothing about the movement.
    const auto layout = overlapBandsOf(current.width, current.height, match.direction, match.deltaY, bands);
    if (!layout)
        return false;
    // These are the columns the match was scored on, so detail elsewhere in the frame can't vouch
    // for it.
    const auto [x0, x1] = layout->columns;
    for (const auto& rows : layout->rows)
        if (hasDetail(current, rows.second, layout->bandHeight, x0, x1, std::max((x1 - x0) / 72, 2)))
            return true;
    return false;
}

double ScrollingCaptureBandSearch::consistencyPenalty(const Match& m, MatchSearchMode mode) {
    // Without bands there is no evidence, and the penalty alone puts the match past every
    // acceptance limit.
    if (m.bandCount <= 0)
        return 255;
    const int weak = std::max(m.bandCount - m.strongBandCount, 0);
    const double ratio = double(m.strongBandCount) / double(m.bandCount);
    double penalty = 0;
    // Guided search charges more for weak bands than recovery. With 3 strong bands of 8, guided
    // adds 5.5 for the five weak ones and 1.125 for the ratio of 0.375; recovery adds 4.5 and
    // 0.875.
    if (mode == MatchSearchMode::guided) {
        penalty = 1.1 * weak;
        if (ratio < 0.5)
            penalty += 9 * (0.5 - ratio);
    } else {
        penalty = 0.9 * weak;
        if (ratio < 0.5)
            penalty += 7 * (0.5 - ratio);
    }
    // Both surcharges are capped, so one very bad band, say a moving picture, costs at most 6 here
    // and can't sink a shift that the others support.
    if (m.worstBandScore > 18)
        penalty += std::min(0.4 * (m.worstBandScore - 18), 6.0);
    if (m.bandVariance > 14)
        penalty += std::min(0.3 * (m.bandVariance - 14), 5.0);
    return penalty;
}

double ScrollingCaptureBandSearch::deviationPenalty(double candidate, double expected, double weight) {
    // The deviation is relative to the expected step: 50 rows off an expected 100 at weight 22
    // costs 11, but off an expected 500 only 2.2. The lower bound of 1 prevents a division by
    // zero.
    return std::abs(candidate - expected) / std::max(expected, 1.0) * weight;
}

bool ScrollingCaptureBandSearch::lastMatchAgreesWithExpected(int lastMatchDelta,
                                                             std::optional<int> expected) {
    if (!expected || *expected <= 0)
        return true;
    // An expected 100 accepts a last step of 50 to 150; under 56 the fixed 28 rows apply. Without
    // an expected step nothing speaks against the last one, so it agrees.
    return std::abs(lastMatchDelta - *expected) <= std::max(*expected / 2, 28);
}

double ScrollingCaptureBandSearch::priorPenalty(int c, std::optional<int> expected,
                                                const std::optional<VisionAlignmentEstimate>& vision,
                                                MatchSearchMode mode) const {
    double penalty = 0;
    // Recovery ignores the expected and the last step, so it can find a shift that they would have
    // priced out.
    if (mode == MatchSearchMode::guided) {
        if (expected && *expected > 0) {
            const int e = *expected;
            penalty += deviationPenalty(c, e, 22);
            // The surcharge starts past twice the step or 180 rows over it, whichever is farther,
            // so short steps have room to vary.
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
        // The estimate weighs more the more samples agree and less the more they spread. Three
        // agreeing with a spread of 4 give 12 + 24 - 1.6 = 34.4 in guided mode. The spread takes
        // off at most 4.8, so the weight stays positive.
        const double weight =
            6.0 * std::max(a - 1, 0) + (mode == MatchSearchMode::recovery ? 30 : 24) - 0.4 * std::min(s, 12);
        penalty += std::abs(c - v) / double(v) * weight;
        // More agreement also brings the surcharge nearer: for an estimate of 100 it starts past
        // 230 with one sample and past 200 with three.
        if (c > std::max(2 * v, v + std::max(148 - 18 * a, 96)))
            penalty += mode == MatchSearchMode::recovery ? 12 : 8;
    }
    return penalty;
}

int ScrollingCaptureBandSearch::shortestSearchedShift(int H) {
    // The limits meet the slope: 392 / 28 is 14 and 3360 / 28 is 120.
    return H < 392 ? 14 : (H < 3360 ? H / 28 : 120);
}

std::optional<ScrollingCaptureBandSearch::DeltaRange>
ScrollingCaptureBandSearch::broadDeltaRange(int H, std::optional<int> expected,
                                            const std::optional<VisionAlignmentEstimate>& vision,
                                            MatchSearchMode mode) const {
    // The range is set through the overlap that must remain, since the longest shift is the
    // content height less that overlap. 1000 rows with no priors keep 260 and search 35 to 740.
    const int baseMinOverlap = std::max(truncated(0.26 * H), 160);
    int floorOverlap = std::max(truncated(0.16 * H), 96);
    const int lowerDefault = shortestSearchedShift(H);
    int cap = baseMinOverlap;
    int lowerAlt = lowerDefault;
    if (mode == MatchSearchMode::guided && expected && *expected >= 1) {
        // A long expected step lowers the overlap asked for so that the range can reach it: 800 of
        // 1000 rows leaves 200 and an upper end of 800. An expected 900 is stopped by the floor of
        // 160, at 840.
        cap = H - *expected;
        lowerAlt = std::max(*expected / 2, 12);
    } else if (mode == MatchSearchMode::guided && m_lastMatch) {
        cap = H - m_lastMatch->deltaY;
        lowerAlt = std::max(m_lastMatch->deltaY / 2, 12);
    }
    if (vision && vision->deltaPixels >= 1) {
        int u = floorOverlap;
        // Two agreeing samples are enough to search with a thinner overlap, down to 80 of 1000
        // rows, where a single one must keep the usual floor.
        if (vision->agreementCount >= 2) {
            u = std::max(truncated(0.08 * H), 56);
            floorOverlap = std::min(floorOverlap, u);
        }
        cap = std::min(cap, std::max(H - vision->deltaPixels, u));
    }
    // The floor is applied last and is at least 56 rows, above the 25 that overlapBandsOf needs,
    // so no shift in the range fails for want of overlap.
    const int minOverlap = std::max(std::min(baseMinOverlap, cap), floorOverlap);
    const int lower = std::min(lowerAlt, lowerDefault);
    const int upper = H - minOverlap;
    // Small views can end up with no range: 170 rows must keep 160, which leaves 10 as the longest
    // shift, below the shortest of 14.
    if (lower < upper)
        return DeltaRange{lower, upper};
    return std::nullopt;
}

std::optional<ScrollingCaptureBandSearch::DeltaRange>
ScrollingCaptureBandSearch::focusedDeltaRange(DeltaRange inside, std::optional<int> expected,
                                              const std::optional<VisionAlignmentEstimate>& vision,
                                              MatchSearchMode mode) const {
    // Recovery must not be narrowed by the step priors alone; it needs an estimate to focus on.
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
    // With expected 200, last step 180 and an estimate of 240 from two samples, the mean is (200 +
    // 180 + 3 * 240) / 5 = 220. Half the width is then 84 + 12 = 96, and shifts 124 to 316 are
    // searched.
    const int center = roundedHalfAway(sum / double(anchors.size()));
    const int half = std::min(std::max(center / 2, 16), 84) + 12;
    const int lower = std::max(center - half, inside.lower);
    const int upper = std::min(center + half, inside.upper);
    if (lower < upper)
        return DeltaRange{lower, upper};
    return std::nullopt;
}

std::optional<ScrollingCaptureBandSearch::MatchSearchResult> ScrollingCaptureBandSearch::searchBestMatch(
    const RasterImage& previous, const RasterImage& current, const Bands& bands,
    const std::vector<Direction>& directions, DeltaRange range, std::optional<int> expected,
    const std::optional<VisionAlignmentEstimate>& vision, MatchSearchMode mode, int sideways,
    FineDifferences* known) const {
    // Differences cached for other frames or bands would silently pick a wrong shift.
    Q_ASSERT(!known || known->isFor(previous, current, bands));
    const int contentHeight = previous.height - bands.header - bands.footer;
    // 1000 content rows are scanned every 6 rows; the limits keep the step between 2 and 10.
    const int step = std::clamp(contentHeight / 160, 2, 10);
    auto candidate = [&](Direction direction, int deltaY) -> std::optional<Match> {
        const auto metrics = overlapMetrics(previous, current, direction, deltaY, bands, sideways);
        if (!metrics)
            return std::nullopt;
        Match m = matchOf(direction, deltaY, *metrics);
        m.totalScore =
            m.pixelScore + consistencyPenalty(m, mode) + priorPenalty(deltaY, expected, vision, mode);
        return m;
    };
    // The candidates of wide frames are scored on two cores, each into its own place, and read in
    // order: the choice is the same as one after another.
    const auto scored = [&](const std::vector<std::pair<Direction, int>>& points) {
        // Each score has a slot of its own, so the two halves write without a lock.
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
    // No candidate had a score, as happens when the side bands leave too few columns to compare.
    if (coarse.empty())
        return std::nullopt;
    Match best = coarse.front();
    // The strict comparison keeps the earlier of two equal scores: the direction listed first,
    // then the shorter shift.
    for (const Match& m : coarse)
        if (m.totalScore < best.totalScore)
            best = m;
    // The window reaches two coarse steps each way, so it covers the shifts skipped between the
    // best point and its neighbours.
    const int radius = std::max(2 * step, 8);
    const int from = std::max(best.deltaY - radius, range.lower);
    const int to = std::min(best.deltaY + radius, range.upper);
    // The direction is settled by the coarse pass; the later passes refine only the distance.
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
    // Given a shared cache, this search reuses what earlier ones measured and leaves its own
    // results for later ones.
    FineDifferences& fine = known ? *known : own;
    const auto fineScore = [&](int d) { return fine(bestDirection, d, sideways); };
    std::vector<int> rivals;
    for (int d = std::max(best.deltaY - 2, range.lower); d <= std::min(best.deltaY + 2, range.upper); ++d)
        rivals.push_back(d);
    // Judged by pixelScore, not the total: these are the shifts that lost in the window only
    // through penalties.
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
        // The small margin keeps the current best on equal scores, so rounding noise can't move
        // it.
        if (score + 1e-9 < fineBest) {
            fineBest = score;
            fineDelta = d;
        }
    }
    // The new shift is scored afresh, because its band figures and penalties must describe the
    // shift that is returned.
    if (fineDelta != best.deltaY)
        if (auto m = candidate(bestDirection, fineDelta))
            best = *m;
    std::optional<Match> runnerUp;
    // Coarse points near the best belong to the same minimum and are no rival. At a step of 6 that
    // is 24 rows either way; a point in the other direction counts at any distance.
    const int exclusion = std::max(3 * step, 24);
    for (const Match& m : coarse) {
        if (m.direction == best.direction && std::abs(m.deltaY - best.deltaY) <= exclusion)
            continue;
        if (!runnerUp || m.totalScore < runnerUp->totalScore)
            runnerUp = m;
    }
    return MatchSearchResult{best, runnerUp};
}

bool ScrollingCaptureBandSearch::isAcceptable(const std::optional<Match>& match, std::optional<int> expected,
                                              const std::optional<VisionAlignmentEstimate>& vision,
                                              MatchSearchMode mode) {
    if (!match)
        return false;
    // Guided limits are tighter; recovery has fewer priors behind it and tolerates more
    // difference.
    const bool guided = mode == MatchSearchMode::guided;
    if (guided ? !(match->pixelScore < 18 && match->totalScore < 28)
               : !(match->pixelScore < 20.5 && match->totalScore < 31))
        return false;
    // Ten bands need 5 strong ones when guided and 3 in recovery. Agreeing samples beyond the
    // first stand in for strong bands, and a pixel score of 8.8 or less passes without them.
    const int minStrong = std::max(match->bandCount / (guided ? 2 : 3), 3);
    const int bonus = vision ? std::max(vision->agreementCount - 1, 0) : 0;
    if (match->strongBandCount + bonus < minStrong && match->pixelScore > 8.8)
        return false;
    // Both signs are needed: a bad band among evenly poor ones has little variance, and variance
    // without a really bad band is tolerated.
    if (match->worstBandScore > (guided ? 26 : 29) && match->bandVariance > 18)
        return false;
    // An expected 200 tolerates shifts up to 400; farther ones need a pixel score of 9.5 or
    // better.
    if (expected && *expected >= 1 && std::abs(match->deltaY - *expected) > std::max(*expected, 28) &&
        match->pixelScore > 9.5)
        return false;
    if (!vision || vision->deltaPixels < 1)
        return true;
    // Closer agreement narrows the tolerance: an estimate of 120 allows 60 rows with two samples
    // and 40 with three. The divisor is at least 2, so an estimate without agreement can't divide
    // by zero.
    const int tolerance = guided ? std::max(vision->deltaPixels / std::max(vision->agreementCount, 2), 20)
                                 : std::max(truncated(0.65 * vision->deltaPixels), 32);
    return !(std::abs(match->deltaY - vision->deltaPixels) > tolerance && match->pixelScore > 10.5);
}

bool ScrollingCaptureBandSearch::isAmbiguous(const std::optional<MatchSearchResult>& result,
                                             std::optional<int> expected) {
    // A missing runner-up means no other coarse shift had a score outside the exclusion zone, so
    // nothing competes with the best.
    if (!result || !result->runnerUp)
        return false;
    const Match& b = result->best;
    const Match& r = *result->runnerUp;
    const int gap = std::abs(r.deltaY - b.deltaY);
    const double scoreGap = r.totalScore - b.totalScore;
    // What counts as far grows with the shift: 40 rows up to a shift of 120, then a third of it,
    // so 50 rows at 150. Two far apart shifts with nearly equal totals can't both be right.
    const bool far = b.deltaY >= 120 ? gap >= b.deltaY / 3 : gap >= 40;
    if (far && scoreGap < 1.3)
        return true;
    const bool moderate = b.deltaY >= 112 ? gap >= b.deltaY / 4 : gap >= 28;
    // Here the pixel scores are compared, since the priors may have opened a gap in the totals
    // that the content doesn't show. A best of 8.5 or less is clear enough to skip this.
    if (moderate && r.pixelScore - b.pixelScore < 0.9 && b.pixelScore > 8.5)
        return true;
    if (b.pixelScore > 14 && scoreGap < 2)
        return true;
    if (!expected || *expected < 1)
        return false;
    // A best far from the expected step needs a wider lead: with 200 expected, a shift of 320 is
    // 120 off, more than 100, and must beat the runner-up by 3.2.
    return std::abs(b.deltaY - *expected) > std::max(*expected / 2, 56) && scoreGap < 3.2;
}

double ScrollingCaptureBandSearch::matcherConfidence(const Match& m) {
    // The weights add up to 1. A pixel score of 2, a total of 4, all bands strong and a variance
    // of 3 give 0.36 + 0.2625 + 0.2 + 0.09 = 0.9125. As the total includes the priors, a shift far
    // from the expected step loses confidence even where its pixels match.
    const double value = 0.4 * std::max(0.0, 1 - m.pixelScore / 20) +
                         0.3 * std::max(0.0, 1 - m.totalScore / 32) +
                         0.2 * double(m.strongBandCount) / double(std::max(m.bandCount, 1)) +
                         0.1 * (1 - std::min(m.bandVariance / 30, 1.0));
    return std::clamp(value, 0.0, 1.0);
}

std::optional<ScrollingCaptureBandSearch::Match>
ScrollingCaptureBandSearch::bestMatch(const RasterImage& previous, const RasterImage& current,
                                      const Bands& bands, std::optional<int> expectedSigned,
                                      const std::optional<VisionAlignmentEstimate>& vision,
                                      MatchSearchMode mode, const std::vector<Direction>& directions,
                                      int sideways, FineDifferences* known) const {
    // The shift is searched as an unsigned distance; which way the content moved is carried by the
    // directions.
    const std::optional<int> expected =
        expectedSigned ? std::optional<int>(std::abs(*expectedSigned)) : std::nullopt;
    const int contentHeight = previous.height - bands.header - bands.footer;
    const auto broad = broadDeltaRange(contentHeight, expected, vision, mode);
    // The view is too small for any shift to leave enough overlap.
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
    // The focused result is taken only when nothing speaks against it; otherwise the whole broad
    // range is searched too.
    if (first && !onFocusedEdge && isAcceptable(first->best, expected, vision, mode) &&
        !isAmbiguous(first, expected)) {
        chosen = first;
    } else {
        // Without a focused range the first search already covered the broad one, and a second
        // would give the same answer.
        if (!focused)
            return std::nullopt;
        const auto second = searchBestMatch(previous, current, bands, directions, *broad, expected, vision,
                                            mode, sideways, known);
        // The focused result survives unless the broad search found a strictly lower total.
        chosen = second && (!first || second->best.totalScore < first->best.totalScore) ? second : first;
    }
    // The choice is judged again because it may be the first result that was just doubted. The
    // detail test comes last, so it runs only for a match that passed the rest.
    if (chosen && isAcceptable(chosen->best, expected, vision, mode) && !isAmbiguous(chosen, expected) &&
        overlapHasDetail(current, chosen->best, bands))
        return chosen->best;
    return std::nullopt;
}

bool ScrollingCaptureBandSearch::hasStrongVisionMovement(const std::optional<VisionAlignmentEstimate>& v) {
    // One sample may be a chance hit and a few rows may be noise, so movement needs two that agree
    // and at least 10 rows.
    return v && v->agreementCount > 1 && v->deltaPixels > 9;
}

bool ScrollingCaptureBandSearch::shouldValidateFastGuidedMatch(
    const std::optional<Match>& match, const std::optional<VisionAlignmentEstimate>& v) {
    if (!match)
        return true;
    // Without an estimate there is nothing to check the match against, so a match is let through
    // however low its confidence.
    if (!v || v->deltaPixels <= 0)
        return false;
    if (matcherConfidence(*match) < 0.82)
        return true;
    return fastGuidedMatchDisagreesWithVision(match, v);
}

bool ScrollingCaptureBandSearch::fastGuidedMatchDisagreesWithVision(
    const std::optional<Match>& match, const std::optional<VisionAlignmentEstimate>& v) {
    if (!match || !v || v->deltaPixels <= 0)
        return false;
    // A single sample is given more slack: an estimate of 120 tolerates 60 rows of difference, and
    // 40 when two or more agree.
    const int tolerance =
        v->agreementCount > 1 ? std::max(v->deltaPixels / 3, 18) : std::max(v->deltaPixels / 2, 32);
    return std::abs(match->deltaY - v->deltaPixels) > tolerance;
}

bool ScrollingCaptureBandSearch::isVerifiedSettledPartialMatch(
    const Match& match, int expected, const std::optional<VisionAlignmentEstimate>& v, bool allowed) {
    // A step shorter than expected counts as real only if everything agrees: two samples within
    // two rows of it, nearly equal pixels, even bands and high confidence. One failing condition
    // is enough to refuse it.
    return allowed && match.deltaY < expected && v && v->agreementCount >= 2 &&
           std::abs(v->deltaPixels - match.deltaY) <= 2 && match.pixelScore < 2 && match.bandVariance < 2 &&
           matcherConfidence(match) >= 0.9;
}

bool ScrollingCaptureBandSearch::stronglyContradictsKnownStep(const Match& match, int e,
                                                              const std::optional<VisionAlignmentEstimate>& v,
                                                              bool expectedDeltaIsHint) {
    const int dev = std::abs(match.deltaY - e);
    // Near enough to the step is no contradiction: a known 100 accepts 50 to 235, a known 20
    // accepts 18 to 68. Outside that, each test below must be passed for the match to stand.
    if (dev <= std::max(truncated(1.35 * e), 48) && match.deltaY >= (e < 36 ? 18 : e / 2))
        return false;
    // Nothing independent backs the match against the step, so the step wins.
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
    // The samples must place the shift near the match itself, not near the step: within 50 rows
    // for a step of 200.
    const bool agrees = e >= 96 ? vdev <= e / 4 : vdev < 25;
    if (!agrees)
        return true;
    if (expectedDeltaIsHint)
        return false;
    // A measured step still sets a limit where a hint doesn't. For 200, a backed match of 90 is
    // 110 off and stands, while one of 50 is 150 off, over 130, and is refused.
    return dev > std::max(truncated(0.65 * e), 56);
}

bool ScrollingCaptureBandSearch::isLikelyDuplicateBoundary(
    double d, const std::optional<Match>& match, std::optional<int> expected,
    const std::optional<VisionAlignmentEstimate>& v) const {
    // Frames are exact screen pixels: only unshifted frames equal up to the noise floor are the
    // same screen, and a shift that compares clearly better than none is movement.
    if (d >= m_duplicateFloor)
        return false;
    if (hasStrongVisionMovement(v))
        return false;
    // The unshifted frames are equal up to the floor and no shift competes, so it is the same
    // screen.
    if (!match)
        return true;
    // With an unshifted difference of 0.8, a match at 0.3 is movement and one at 0.9 explains
    // nothing better than standing still. Only scores between half and the full difference go on
    // to the tests below.
    if (match->pixelScore < d / 2)
        return false;
    if (match->pixelScore >= d)
        return true;
    const int last = m_lastMatch ? m_lastMatch->deltaY : 0;
    // The longer of the last and the expected step is the yardstick for what a real step would
    // look like.
    const int ref = expected ? std::max(last, *expected) : std::max(last, 0);
    const int tolerance = std::clamp(std::max(ref / 2, last / 3), 18, 36);
    if (matcherConfidence(*match) < 0.84)
        return true;
    // A shift under half the usual step is taken for a chance fit on a still screen. With a
    // yardstick of 100 that is anything below 50, so a confident match of 60 counts as movement.
    if (ref >= 1 && match->deltaY < (ref < 36 ? 18 : ref / 2))
        return true;
    return match->deltaY <= tolerance;
}

bool ScrollingCaptureBandSearch::isUncorroboratedWeakMatch(const Match& match,
                                                           const std::optional<VisionAlignmentEstimate>& v) {
    if (matcherConfidence(match) >= 0.6)
        return false;
    const bool corroborated =
        v && v->agreementCount >= 2 &&
        std::abs(v->deltaPixels - match.deltaY) <= (match.deltaY >= 96 ? match.deltaY / 4 : 24);
    return !corroborated;
}

std::optional<ScrollingCaptureBandSearch::Match>
ScrollingCaptureBandSearch::soleExactShift(const RasterImage& previous, const RasterImage& current,
                                           const Bands& bands, const std::vector<Direction>& directions,
                                           int upTo, FineDifferences& fine) const {
    // Most shifts are far off in the first band already: the mean over all of them stays at or
    // above the floor wherever one band alone exceeds the floor times their number.
    const auto farOff = [&](Direction direction, int d) {
        // A shift without a layout counts as far off, so the search may run past the longest shift
        // that still has an overlap.
        const auto layout = overlapBandsOf(previous.width, previous.height, direction, d, bands);
        return !layout || fineBandDifference(previous, current, *layout, layout->rows.front()) >=
                              m_duplicateFloor * double(layout->rows.size());
    };
    std::optional<std::pair<Direction, int>> found;
    for (Direction direction : directions)
        for (int d = 1; d <= upTo; ++d) {
            // The cheap test on one band goes first, so all bands are measured only for shifts
            // that might pass.
            if (farOff(direction, d) || fine(direction, d) >= m_duplicateFloor)
                continue;
            // The second hit ends the search, whether it lies in the same direction or the other.
            if (found)
                return std::nullopt; // content that repeats: no one shift is shown
            found = {direction, d};
        }
    if (!found)
        return std::nullopt;
    // The sampled figures are still needed, since callers judge this match by the same fields as
    // one from the searches.
    const auto metrics = overlapMetrics(previous, current, found->first, found->second, bands);
    if (!metrics)
        return std::nullopt;
    Match m = matchOf(found->first, found->second, *metrics);
    // Judged on the pixels alone: the step priors are what kept the searches away from it.
    m.totalScore = m.pixelScore + consistencyPenalty(m, MatchSearchMode::guided);
    // Being the only hit is no proof of detail: with one direction and a single shift to try,
    // plain bands would give exactly one hit as well.
    if (!overlapHasDetail(current, m, bands))
        return std::nullopt;
    return m;
}
