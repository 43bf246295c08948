/*
 * Checks how two frames of a scrolled page are matched, on generated noise whose true shift is
 * known because both frames are cut from one page at chosen offsets. The band search looks for the
 * shift near a hint and reports its size and direction apart, the exact row comparison confirms a
 * shift pixel by pixel, and the estimator finds it without a hint. Rows that stand still, such as
 * a header, are detected first and passed on as bands, so that they do not count against the true
 * shift. Flat and unrelated frames have to give no result.
 */
#include "Services/Capture/ScrollingCapture/ScrollingCaptureBandSearch.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureExactRows.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureShiftEstimator.h"

#include <gtest/gtest.h>

#include <QPainter>

using Search = ScrollingCaptureBandSearch;
using Direction = ScrollingCaptureMergeDirection;

namespace {

// A tall page of noise, so that every row and column is unlike the others.
QImage noisePage(int width, int height, std::uint32_t seed) {
    // In this format a scan line is an array of QRgb, so the rows can be written through the cast
    // pointer below.
    QImage image(width, height, QImage::Format_RGB32);
    // Unsigned arithmetic wraps, so a seed gives the same picture on every run and platform.
    std::uint32_t state = seed * 747796405u + 2891336453u;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Takes the three upper bytes of the state; the low bits of such a generator repeat
            // after short periods and would draw patterns into the noise.
            row[x] = qRgb(int(state >> 24), int((state >> 16) & 0xff), int((state >> 8) & 0xff));
        }
    }
    return image;
}

// The window `height` rows tall onto `page` scrolled down by `offset`, under a fixed header of
// `header` rows (a toolbar with detail of its own).
RasterImage frameOf(const QImage& page, int offset, int height, int header = 0) {
    // The copy has its own pixels, so painting the header leaves the page alone. The window has to
    // lie within the page, since QImage fills whatever lies outside with blank pixels.
    QImage frame = page.copy(0, offset, page.width(), height);
    if (header > 0) {
        QPainter p(&frame);
        // The seed is fixed, so frames of one width get the same header at every offset, as a
        // toolbar that does not scroll.
        p.drawImage(0, 0, noisePage(page.width(), header, 99));
    }
    return *RasterImage::fromImage(frame);
}

} // namespace

TEST(ScrollingCaptureBandSearch, ColumnBoundsLeaveTheSideBandsAndRefuseTooNarrowARegion) {
    struct Case {
        int width, leading, trailing;
        std::optional<std::pair<int, int>> bounds;
    };
    // The bounds keep 10 columns clear of each side band: 480 with bands of 100 and 20 gives 110
    // to 450. With 120 and 100 of 300, 60 columns are left and accepted; with 125 and 100 it would
    // be 55, so the insets are dropped. Bands of 40 and 40 leave just 20 of 100 columns, too few
    // even without insets.
    for (const Case& c : {Case{480, 0, 0, std::pair{10, 470}}, Case{480, 100, 20, std::pair{110, 450}},
                          Case{300, 120, 100, std::pair{130, 190}},
                          // Insets no longer fit: the band edges themselves.
                          Case{300, 125, 100, std::pair{125, 200}}, Case{100, 40, 40, std::nullopt}})
        EXPECT_EQ(Search::matchingColumnBounds(c.width, c.leading, c.trailing), c.bounds)
            << c.width << " " << c.leading << " " << c.trailing;
}

TEST(ScrollingCaptureBandSearch, FindsTheShiftOfAScrolledPageInItsDirection) {
    const QImage page = noisePage(320, 1400, 7);
    const RasterImage previous = frameOf(page, 100, 600);
    Search search;
    const Search::Bands bands{};
    // The hint equals the true shift here. Its sign tells the way, while deltaY comes back
    // positive both times and the direction is reported apart.
    for (const int shift : {60, 120, 180}) {
        const RasterImage down = frameOf(page, 100 + shift, 600);
        const auto found =
            search.bestMatch(previous, down, bands, shift, std::nullopt, Search::MatchSearchMode::guided,
                             {Direction::appendFromBottom, Direction::appendFromTop});
        ASSERT_TRUE(found) << shift;
        EXPECT_EQ(found->deltaY, shift);
        EXPECT_EQ(found->direction, Direction::appendFromBottom);
        // Scrolled back up: the same shift, entering at the top.
        const auto back =
            search.bestMatch(down, previous, bands, -shift, std::nullopt, Search::MatchSearchMode::guided,
                             {Direction::appendFromBottom, Direction::appendFromTop});
        ASSERT_TRUE(back) << shift;
        EXPECT_EQ(back->deltaY, shift);
        EXPECT_EQ(back->direction, Direction::appendFromTop);
    }
}

TEST(ScrollingCaptureBandSearch, NoMatchBetweenUnrelatedFramesAndNoOverlapPastTheFrame) {
    const RasterImage a = frameOf(noisePage(320, 600, 1), 0, 600);
    const RasterImage b = frameOf(noisePage(320, 600, 2), 0, 600);
    Search search;
    // Even the recovery mode has to come back empty here, rather than offer the least bad shift.
    EXPECT_FALSE(search.bestMatch(a, b, {}, 60, std::nullopt, Search::MatchSearchMode::recovery,
                                  {Direction::appendFromBottom}));
    // Less than 25 rows of overlap are left: no metrics.
    EXPECT_FALSE(Search::overlapMetrics(a, b, Direction::appendFromBottom, 580, {}));
}

TEST(ScrollingCaptureBandSearch, StaticHeaderIsFoundAndTheExactShiftSeesPastIt) {
    const QImage page = noisePage(320, 1400, 3);
    const RasterImage previous = frameOf(page, 0, 500, 48);
    const RasterImage current = frameOf(page, 64, 500, 48);
    const int header = Search::detectStaticBandHeight(previous, current, true);
    // All 48 header rows must be covered, or the rest would spoil the match. A few rows too many
    // do no harm as long as the band stays shorter than the shift of 64.
    EXPECT_GE(header, 48);
    EXPECT_LT(header, 64);

    const Search::Bands bands{header, 0, 0, 0};
    const ScrollingCaptureExactRows exact(previous, current, bands);
    EXPECT_FALSE(exact.identical());
    // Rows of noise are unlike each other, so one shift alone fits exactly.
    EXPECT_EQ(exact.exactShifts(Direction::appendFromBottom, 200, 4), std::vector<int>{64});
    EXPECT_EQ(exact.differingRows(Direction::appendFromBottom, 64, 10), 0);
    // One row off, the noise differs nearly everywhere, and the count passes the limit of 10 given
    // as the last argument.
    EXPECT_GT(exact.differingRows(Direction::appendFromBottom, 63, 10), 10);
    EXPECT_TRUE(ScrollingCaptureExactRows(previous, previous, bands).identical());
}

TEST(ScrollingCaptureShiftEstimator, EstimatesTheShiftAndRefusesFlatFrames) {
    const QImage page = noisePage(400, 1600, 11);
    const RasterImage previous = frameOf(page, 200, 700);
    const RasterImage current = frameOf(page, 290, 700);
    const ScrollingCaptureShiftEstimator estimator;
    const auto estimate = estimator.estimateVisionAlignment(previous, current, {});
    ASSERT_TRUE(estimate);
    // The true shift is 290 - 200 = 90; the estimate may be off by two rows.
    EXPECT_NEAR(estimate->deltaPixels, 90, 2);
    EXPECT_GE(estimate->agreementCount, 2);

    QImage grey(400, 700, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    const RasterImage flat = *RasterImage::fromImage(grey);
    // Every shift fits a plain grey frame equally well, so an answer would be arbitrary.
    EXPECT_FALSE(estimator.estimateVisionTranslation(flat, flat, 0, 400, 0, 700));
    // The unshifted difference: none for a frame against itself, much for another page.
    EXPECT_EQ(ScrollingCaptureShiftEstimator::contentDifference(previous, previous, {}), 0);
    // Both frames come from one page, 90 rows apart; compared without that shift, noise is as
    // unlike as another picture.
    EXPECT_GT(ScrollingCaptureShiftEstimator::contentDifference(previous, current, {}), 20);
}
