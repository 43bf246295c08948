#pragma once

#include "RasterImage.h"
#include "ScrollingCaptureBandSearch.h"
#include "ScrollingCaptureStitchTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Two frames compared on every row and every column that changed between them. The sampled
// scores can miss the one glyph that differs, and on rows of one text with a running number (a
// terminal, a log) that glyph is all that tells the true shift from the ones a row pitch away.
class ScrollingCaptureExactRows {
public:
    // `trimEdges`: leave out the rows at the top and bottom that agree unshifted (a bar that stays).
    // `maskedRows`: frame rows [first, end) left out of every comparison in both frames, where
    // something on screen changes by itself (a spinner, a caret).
    ScrollingCaptureExactRows(const RasterImage& previous, const RasterImage& current,
                              const ScrollingCaptureBandSearch::Bands& bands, bool trimEdges = true,
                              std::pair<int, int> maskedRows = {0, 0});
    // The same frames with the current one's content `sideways` columns to the right (a page that
    // rocks as it scrolls): the rows and columns that differ are those of `unshifted`, the columns
    // kept clear of the edges the rocking uncovers.
    ScrollingCaptureExactRows(const ScrollingCaptureExactRows& unshifted, int sideways);
    // The same frames without `leading` and `trailing` columns at the sides of those that differ
    // (a scroll bar whose thumb moves as the page does).
    ScrollingCaptureExactRows(const ScrollingCaptureExactRows& unshifted, int leading, int trailing);
    static constexpr int maxSideways = 6;
    int comparedColumns() const { return std::max(m_x1 - m_x0, 0); }

    bool identical() const { return m_x0 >= m_x1; }
    // The rows compared: those between the first and the last that differ unshifted.
    int comparedRows() const { return m_rows; }
    // The first of them, in frame rows.
    int firstComparedRow() const { return m_top; }
    // The rows left out at the top (or the bottom) as agreeing unshifted, counted from the frame's
    // edge, where some of them show detail (a bar that stays); 0 where they are blank.
    int stillEdgeWithDetail(bool top) const;

    // Rows of the overlap at `deltaY` where some pixel differs; counting stops past `limit`.
    int differingRows(ScrollingCaptureMergeDirection direction, int deltaY, int limit) const;
    // The shifts from 1 to `upTo` at which every row of an overlap with detail matches, at most
    // `most` of them.
    std::vector<int> exactShifts(ScrollingCaptureMergeDirection direction, int upTo, std::size_t most) const;
    // The shifts from 1 to `upTo` at which every row of an overlap with detail matches but for
    // one window of at most `window` columns, on rows in at most two blocks (something that turns
    // in place, a spinner, drawn over the page, where each frame shows it),
    // at most `most` of them; none where one matches whole (those are `exactShifts`).
    std::vector<int> shiftsMatchingBeside(ScrollingCaptureMergeDirection direction, int upTo, int window,
                                          std::size_t most) const;
    // Content moved up by `deltaY` under rows at the top of the current frame that differ: a bar
    // that stays there from this frame on. The rows of the current frame, from the first compared,
    // that differ (at most `topRows` of them), where every row below matches, with detail, over
    // at least `matchedRows` rows; none where some row further down differs.
    std::optional<int> rowsOverExactShift(int deltaY, int topRows, int matchedRows) const;
    // The first shift from 1 to `upTo` at which every content row of `frame` shows the row that
    // many rows further down (blank rows, one text repeated at a pitch): a view that would look
    // the same after a step of that many rows, so that seeing it again proves no standstill.
    // Rows in `ignoredRows` (frame rows [first, end): something that changes in place) count as
    // blank and match any row.
    static std::optional<int> repeatShift(const RasterImage& frame,
                                          const ScrollingCaptureBandSearch::Bands& bands, int upTo,
                                          std::pair<int, int> ignoredRows = {0, 0});

private:
    void hashRows();
    static const std::uint8_t* line(const RasterImage& raster, int row);
    static bool differs(const std::uint8_t* a, const std::uint8_t* b, int x);
    // Four lanes, so that the multiplications of a wide row overlap: every row of two frames is
    // hashed at each append.
    std::uint64_t hash(const RasterImage& raster, int row, int offset) const;
    // One colour across the compared columns (to the bit: a grain of noise is detail).
    bool plain(const RasterImage& raster, int row, int offset) const;
    bool rowDiffers(int previousRow, int currentRow, int offset) const;
    bool masked(int frameRow) const { return frameRow >= m_mask.first && frameRow < m_mask.second; }

    const RasterImage& m_previous;
    const RasterImage& m_current;
    int m_top = 0;
    int m_rows = 0;
    int m_stillTop = 0; // rows left out above the compared ones, and below them
    int m_stillBottom = 0;
    int m_x0 = 0;
    int m_x1 = 0;
    int m_sideways = 0;
    std::pair<int, int> m_mask{0, 0};
    std::vector<std::uint64_t> m_previousHashes;
    std::vector<std::uint64_t> m_currentHashes;
    std::vector<int> m_detail; // rows of C with detail before each row
};
