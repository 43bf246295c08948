/*
 * Estimates how many rows the content moved between two frames, and how much they differ when not
 * shifted at all. Up to three overlapping crops are compared through spectra of the frames' narrow
 * grey copies, and each gives a shift or no answer. The answers are then grouped, and the largest
 * group that agrees supplies the estimate with its vote count and spread. Working on several crops
 * keeps one misleading area from deciding alone. The header, footer and side bands are left out
 * throughout.
 */
#include "ScrollingCaptureShiftEstimator.h"

#include "ScrollingCaptureStitchParallel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using StitchRows::roundedHalfAway;
using StitchRows::truncated;

// Gives the size of the vertical shift in full-resolution rows, without its direction, or nothing
// when the crop is unusable or the match is weak or implausible.
std::optional<int> ScrollingCaptureShiftEstimator::estimateVisionTranslation(const RasterImage& previous,
                                                                             const RasterImage& current,
                                                                             int xStart, int xEnd,
                                                                             int startRow,
                                                                             int rowCount) const {
    // The crops come from the frames' narrow grey copies: every row, the columns averaged.
    const int x0 = std::max(xStart, 0);
    const int x1 = std::min(xEnd, previous.width);
    const int y0 = std::max(startRow, 0);
    const int count = std::min(previous.height - y0, rowCount);
    if (x1 <= x0 || count < 1 || previous.width < 1)
        return std::nullopt;
    const QImage& narrowBefore = previous.narrowGrey();
    // Full-size columns per narrow column. With a width of 1000 and a narrow copy of 250 the scale
    // is 4.
    const double scale = double(previous.width) / double(narrowBefore.width());
    const int factor = previous.narrowRowFactor();
    // Rounding the start down and the end up makes the narrow crop cover the whole column range,
    // with at least one column.
    const int n0 = int(std::floor(x0 / scale));
    const int n1 = std::min(std::max(int(std::ceil(x1 / scale)), n0 + 1), narrowBefore.width());
    const int ny0 = y0 / factor;
    const int nrows = std::min(count / factor, narrowBefore.height() - ny0);
    const auto before = previous.narrowGreySpectrum(n0, ny0, n1 - n0, nrows);
    // Both spectra must cover the same crop, and the second is skipped when the first is missing;
    // one null test below then handles both cases.
    const auto after = before ? current.narrowGreySpectrum(n0, ny0, n1 - n0, nrows) : nullptr;
    if (!after)
        return std::nullopt;
    auto shift = ImageFilters::shared().translation(*before, *after);
    if (!shift || !std::isfinite(shift->dx) || !std::isfinite(shift->dy) ||
        shift->response < m_minimumShiftResponse)
        return std::nullopt;
    // Back to full-resolution rows: with a factor of 2, a shift of -40 becomes -80. The limits
    // below are in those rows.
    shift->dy *= factor;
    if (std::abs(shift->dy) < 6)
        return std::nullopt;
    // Vertical scrolling should hardly move content sideways. The tolerance is 3% of the crop's
    // width but at least 10 pixels, so 30 for a crop of 1000.
    if (std::abs(shift->dx * scale) > std::max(0.03 * (x1 - x0), 10.0))
        return std::nullopt;
    const int v = roundedHalfAway(std::abs(shift->dy));
    // The crops must still share enough rows to be believed. For 500 rows the overlap is at least
    // 72 and the largest shift 428; on very short crops the limit stays at 18.
    const int minOverlap = std::max(truncated(0.12 * rowCount), 72);
    const int room = rowCount - minOverlap;
    if (v > (room > 17 ? room : 18))
        return std::nullopt;
    return v;
}

std::optional<VisionAlignmentEstimate>
ScrollingCaptureShiftEstimator::clusterShifts(std::vector<int> shifts) {
    if (shifts.empty())
        return std::nullopt;
    // Sorting makes each cluster ascending, so the middle element is its median and the ends give
    // its spread.
    std::sort(shifts.begin(), shifts.end());
    std::vector<int> winner;
    for (int x : shifts) {
        std::vector<int> cluster;
        for (int y : shifts)
            if (std::abs(y - x) <= std::max(x / 10, 6))
                cluster.push_back(y);
        // The strict comparison keeps the first of equally large clusters, which is the one around
        // the smaller shift.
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

std::optional<VisionAlignmentEstimate> ScrollingCaptureShiftEstimator::estimateVisionAlignment(
    const RasterImage& previous, const RasterImage& current, const Bands& bands) const {
    const auto columns =
        ScrollingCaptureBandSearch::matchingColumnBounds(previous.width, bands.leading, bands.trailing);
    if (!columns)
        return std::nullopt;
    const int content = previous.height - bands.header - bands.footer;
    if (content <= 80)
        return std::nullopt;
    // The margin keeps the crop clear of the edges of the header and footer bands. Content of 480
    // rows gives a margin of 20 and leaves 440 rows.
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
        // The second sample trims both sides, so that content near the edges has no say in it. A
        // width of 240 loses 30 columns on each side.
        const int inset = w < 288 ? w / 8 : 36;
        samples.push_back({columns->first + inset, columns->second - inset, top, rows});
    }
    if (rows >= 171) {
        // The third sample is the middle 72% of the rows: for 200 rows, a band of 144 starting 28
        // rows down.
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
        // Each index writes its own slot of a vector sized beforehand, so the two halves need no
        // lock and the order of the answers stays fixed.
        for (std::size_t i = from; i < to; ++i)
            answers[i] = estimate(samples[i]);
    };
    // The size is counted in pixels of the narrow copy, because that is what the transforms work
    // on; 256 columns by 256 rows reaches the limit.
    const bool large =
        std::int64_t(previous.narrowGrey().width()) * (rows / previous.narrowRowFactor()) >= 65536;
    (void)current.narrowGrey();
    // There are at most three samples, so the first half is the first sample alone.
    if (large && samples.size() > 1)
        inTwo(samples.size(), answer);
    else
        answer(0, samples.size());
    // Samples without an answer are dropped, so the estimate's sample count covers successful ones
    // only. If none succeeded, the empty list gives no estimate.
    std::vector<int> shifts;
    for (const auto& found : answers)
        if (found)
            shifts.push_back(*found);
    return clusterShifts(std::move(shifts));
}

// Compares the same rows of both frames, so it measures change in place and not after a shift. Too
// little content or no usable columns gives 255, which keeps missing evidence from looking like an
// unchanged frame.
double ScrollingCaptureShiftEstimator::contentDifference(const RasterImage& previous,
                                                         const RasterImage& current, const Bands& bands) {
    const int content = previous.height - bands.header - bands.footer;
    if (content < 25)
        return 255;
    const auto columns =
        ScrollingCaptureBandSearch::matchingColumnBounds(previous.width, bands.leading, bands.trailing);
    if (!columns)
        return 255;
    const int block = content >= 192 ? 24 : (content > 103 ? content / 8 : 12);
    const int span = std::max(content - block, 0);
    // Samples roughly 72 columns across the range, but never denser than every second one.
    const int columnStride = std::max((columns->second - columns->first) / 72, 2);
    double sum = 0;
    for (int i = 1; i <= 8; ++i) {
        // The eight blocks start at ninths of the span, away from both ends. For 240 rows of
        // content the block is 24, the span 216 and the starts about 24 rows apart; the span limit
        // keeps each block inside the content.
        const int row = bands.header + std::min(span, truncated(double(i) / 9.0 * double(span)));
        sum += previous.blockDifference(current, row, row, block, columns->first, columns->second,
                                        columnStride, 2);
    }
    return sum / 8.0;
}
