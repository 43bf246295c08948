#include "ScrollingCaptureExactRows.h"

#include "ScrollingCaptureStitchParallel.h"

#include <algorithm>
#include <cstring>

namespace {

// Pixels this far apart show different content: a dithering compositor's ±1 stays far under it.
constexpr double kInkDifference = 12;

} // namespace

ScrollingCaptureExactRows::ScrollingCaptureExactRows(const RasterImage& previous, const RasterImage& current,
                                                     const ScrollingCaptureBandSearch::Bands& bands,
                                                     bool trimEdges, std::pair<int, int> maskedRows)
    : m_previous(previous), m_current(current), m_top(bands.header),
      m_rows(std::max(previous.height - bands.header - bands.footer, 0)), m_mask(maskedRows) {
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
    while (trimEdges && first < m_rows && !rowDiffers(m_top + first, m_top + first, 0))
        ++first;
    int last = m_rows;
    while (trimEdges && last > first && !rowDiffers(m_top + last - 1, m_top + last - 1, 0))
        --last;
    m_stillTop = first;
    m_stillBottom = m_rows - last;
    m_top += first;
    m_rows = last - first;
    hashRows();
}

ScrollingCaptureExactRows::ScrollingCaptureExactRows(const ScrollingCaptureExactRows& unshifted, int sideways)
    : m_previous(unshifted.m_previous), m_current(unshifted.m_current), m_top(unshifted.m_top),
      m_rows(unshifted.m_rows), m_x0(std::max(unshifted.m_x0, maxSideways)),
      m_x1(std::min(unshifted.m_x1, unshifted.m_previous.width - maxSideways)),
      m_sideways(std::clamp(sideways, -maxSideways, maxSideways)), m_mask(unshifted.m_mask) {
    if (m_x0 < m_x1 && !unshifted.identical())
        hashRows();
    else
        m_x1 = m_x0;
}

ScrollingCaptureExactRows::ScrollingCaptureExactRows(const ScrollingCaptureExactRows& unshifted, int leading,
                                                     int trailing)
    : m_previous(unshifted.m_previous), m_current(unshifted.m_current), m_top(unshifted.m_top),
      m_rows(unshifted.m_rows), m_x0(unshifted.m_x0 + std::max(leading, 0)),
      m_x1(unshifted.m_x1 - std::max(trailing, 0)), m_mask(unshifted.m_mask) {
    if (m_x0 < m_x1 && !unshifted.identical())
        hashRows();
    else
        m_x1 = m_x0;
}

void ScrollingCaptureExactRows::hashRows() {
    const RasterImage& previous = m_previous;
    const RasterImage& current = m_current;
    m_previousHashes.resize(size_t(m_rows));
    m_currentHashes.resize(size_t(m_rows));
    m_detail.assign(size_t(m_rows) + 1, 0);
    std::vector<char> detailed(size_t(m_rows), 0);
    const auto hashRows = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            m_previousHashes[k] = hash(previous, m_top + int(k), 0);
            m_currentHashes[k] = hash(current, m_top + int(k), m_sideways);
            detailed[k] = plain(current, m_top + int(k), m_sideways) ? 0 : 1;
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

int ScrollingCaptureExactRows::differingRows(ScrollingCaptureMergeDirection direction, int deltaY,
                                             int limit) const {
    if (identical())
        return 0;
    const bool fromTop = direction == ScrollingCaptureMergeDirection::appendFromTop;
    int count = 0;
    for (int k = 0; k + deltaY < m_rows; ++k) {
        // Bottom: row k of C shows row k + d of P; top: the other way.
        const int p = fromTop ? k : k + deltaY;
        const int c = fromTop ? k + deltaY : k;
        if (m_previousHashes[size_t(p)] == m_currentHashes[size_t(c)] || masked(m_top + p) ||
            masked(m_top + c))
            continue;
        if (rowDiffers(m_top + p, m_top + c, m_sideways) && ++count > limit)
            return count;
    }
    return count;
}

std::vector<int> ScrollingCaptureExactRows::exactShifts(ScrollingCaptureMergeDirection direction, int upTo,
                                                        size_t most) const {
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

std::vector<int> ScrollingCaptureExactRows::shiftsMatchingBeside(ScrollingCaptureMergeDirection direction,
                                                                 int upTo, int window, size_t most) const {
    std::vector<int> shifts;
    if (identical() || window < 1)
        return shifts;
    const bool fromTop = direction == ScrollingCaptureMergeDirection::appendFromTop;
    for (int d = 1; d <= upTo && d < m_rows && shifts.size() < most; ++d) {
        const int first = fromTop ? d : 0;
        const int overlap = m_rows - d;
        if (m_detail[size_t(first) + size_t(overlap)] - m_detail[size_t(first)] < std::max(2, overlap / 8))
            continue;
        int lo = m_x1;
        int hi = m_x0 - 1;
        int runs = 0; // blocks of rows in a row that differ
        int lastDiffering = -2;
        bool fits = true;
        for (int k = 0; k < overlap && fits; ++k) {
            const int p = fromTop ? k : k + d;
            const int c = fromTop ? k + d : k;
            if (m_previousHashes[size_t(p)] == m_currentHashes[size_t(c)] || masked(m_top + p) ||
                masked(m_top + c))
                continue;
            const auto* a = line(m_previous, m_top + p);
            const auto* b = line(m_current, m_top + c) + 4 * m_sideways;
            // From each side to the first pixel that differs: a wrong shift differs at once.
            int x = m_x0;
            while (x < m_x1 && !differs(a, b, x))
                ++x;
            if (x == m_x1)
                continue;
            int y = m_x1 - 1;
            while (y > x && !differs(a, b, y))
                --y;
            lo = std::min(lo, x);
            hi = std::max(hi, y);
            runs += k != lastDiffering + 1;
            lastDiffering = k;
            // A thing in one place covers one block of rows in each frame; a column that differs
            // on line after line (a running number) is the page's own content.
            fits = hi - lo < window && runs <= 2;
        }
        if (fits && hi >= lo)
            shifts.push_back(d);
    }
    return shifts;
}

std::optional<int> ScrollingCaptureExactRows::rowsOverExactShift(int deltaY, int topRows,
                                                                 int matchedRows) const {
    if (identical() || deltaY < 1 || deltaY >= m_rows)
        return std::nullopt;
    // Row k of the current frame shows row k + deltaY of the previous one; read from the bottom,
    // where the content enters, up to the first row that differs.
    int k = m_rows - deltaY - 1;
    for (; k >= 0; --k) {
        const int p = k + deltaY;
        if (m_previousHashes[size_t(p)] == m_currentHashes[size_t(k)] || masked(m_top + p) ||
            masked(m_top + k))
            continue;
        if (rowDiffers(m_top + p, m_top + k, m_sideways))
            break;
    }
    const int over = k + 1;
    const int matched = m_rows - deltaY - over;
    if (over < 1 || over > topRows || matched < matchedRows ||
        m_detail[size_t(over) + size_t(matched)] - m_detail[size_t(over)] < std::max(2, matched / 8))
        return std::nullopt;
    return over;
}

std::optional<int> ScrollingCaptureExactRows::repeatShift(const RasterImage& frame,
                                                          const ScrollingCaptureBandSearch::Bands& bands,
                                                          int upTo, std::pair<int, int> ignoredRows) {
    const int x0 = std::max(bands.leading, 0);
    const int x1 = frame.width - std::max(bands.trailing, 0);
    const int top = std::max(bands.header, 0);
    const int rows = frame.height - top - std::max(bands.footer, 0);
    if (x0 >= x1 || rows < 2)
        return std::nullopt;
    // One colour across a row (within the noise a dithering compositor adds) is compared by that
    // colour alone: blank rows are most of what a sparse view shows.
    std::vector<char> plain(size_t(rows), 1);
    for (int k = 0; k < rows; ++k) {
        const auto* a = line(frame, top + k);
        for (int x = x0 + 1; x < x1 && plain[size_t(k)]; ++x)
            plain[size_t(k)] = !differs(a, a + 4 * (x - x0), x0); // pixel x against pixel x0
    }
    const auto ignored = [&](int k) { return top + k >= ignoredRows.first && top + k < ignoredRows.second; };
    for (int k = 0; k < rows; ++k)
        plain[size_t(k)] = plain[size_t(k)] || ignored(k);
    const auto rowsDiffer = [&](int j, int k) {
        if (ignored(j) || ignored(k))
            return false;
        const auto* a = line(frame, top + j);
        const auto* b = line(frame, top + k);
        if (plain[size_t(j)] != plain[size_t(k)])
            return true;
        if (plain[size_t(j)])
            return differs(a, b, x0);
        for (int x = x0; x < x1; ++x)
            if (differs(a, b, x))
                return true;
        return false;
    };
    // Without detail the view is the same at any shift; with it, a shift whose overlap holds none
    // would need the rows it brings in to draw the detail again, at its place.
    std::vector<int> detailBefore(size_t(rows) + 1, 0);
    for (int k = 0; k < rows; ++k)
        detailBefore[size_t(k) + 1] = detailBefore[size_t(k)] + !plain[size_t(k)];
    if (detailBefore.back() == 0)
        return 1;
    for (int d = 1; d <= upTo && d < rows; ++d) {
        if (detailBefore[size_t(rows)] - detailBefore[size_t(d)] == 0 && detailBefore[size_t(rows - d)] == 0)
            continue;
        int k = 0;
        while (k + d < rows && !rowsDiffer(k, k + d))
            ++k;
        if (k + d >= rows)
            return d;
    }
    return std::nullopt;
}

int ScrollingCaptureExactRows::stillEdgeWithDetail(bool top) const {
    const int rows = top ? m_stillTop : m_stillBottom;
    const int from = top ? m_top - rows : m_top + m_rows;
    // Across the whole width: a bar's text need not reach the columns the content changes in.
    for (int row = from; row < from + rows; ++row) {
        const auto* a = line(m_current, row);
        for (int x = 1; x < m_current.width; ++x)
            if (differs(a, a + 4 * x, 0)) // pixel x against the row's first
                return top ? m_top : m_current.height - (m_top + m_rows);
    }
    return 0;
}

const std::uint8_t* ScrollingCaptureExactRows::line(const RasterImage& raster, int row) {
    return raster.pixels() + std::int64_t(row) * raster.bytesPerRow;
}
bool ScrollingCaptureExactRows::differs(const std::uint8_t* a, const std::uint8_t* b, int x) {
    std::uint32_t p, q;
    std::memcpy(&p, a + 4 * x, 4);
    std::memcpy(&q, b + 4 * x, 4);
    return p != q && RasterImage::pixelDifference(a + 4 * x, b + 4 * x) > kInkDifference;
}
std::uint64_t ScrollingCaptureExactRows::hash(const RasterImage& raster, int row, int offset) const {
    const auto* px = reinterpret_cast<const std::uint32_t*>(line(raster, row)) + offset;
    std::uint64_t lanes[4] = {1469598103934665603ull, 1099511628211ull, 7809847782465536322ull, 13ull};
    int x = m_x0;
    for (; x + 4 <= m_x1; x += 4)
        for (int k = 0; k < 4; ++k)
            lanes[k] = (lanes[k] ^ px[x + k]) * 0x100000001b3ull;
    for (; x < m_x1; ++x)
        lanes[0] = (lanes[0] ^ px[x]) * 0x100000001b3ull;
    return lanes[0] ^ (lanes[1] << 1) ^ (lanes[2] << 2) ^ (lanes[3] << 3) ^ std::uint64_t(m_x1 - m_x0);
}
bool ScrollingCaptureExactRows::plain(const RasterImage& raster, int row, int offset) const {
    const auto* px = reinterpret_cast<const std::uint32_t*>(line(raster, row)) + offset;
    for (int x = m_x0 + 1; x < m_x1; ++x)
        if (px[x] != px[m_x0])
            return false;
    return true;
}
bool ScrollingCaptureExactRows::rowDiffers(int previousRow, int currentRow, int offset) const {
    const auto* a = line(m_previous, previousRow);
    const auto* b = line(m_current, currentRow) + 4 * offset;
    for (int x = m_x0; x < m_x1; ++x)
        if (differs(a, b, x))
            return true;
    return false;
}
