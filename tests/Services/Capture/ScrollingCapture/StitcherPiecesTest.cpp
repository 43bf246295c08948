/*
 * Feeds generated pixels with known shifts, bands and colours through the scrolling stitcher and
 * its helpers, and checks the numbers that come back. Frames are cut from one textured page at two
 * offsets, so the expected shift is the difference of the offsets. QImages are turned into
 * RasterImages first, and then go to band detection, the band search, the exact row comparison or
 * the shift estimator. The stitcher tests add gates, slice positions and preview rows, where a
 * call may depend on state set by an earlier one. Random-looking content is seeded, so each run
 * sees the same pixels.
 */
#include "Services/Capture/ScrollingCapture/ScrollingCaptureExactRows.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureStitcher.h"
#include "support/ScrollingCorpus/ScrollingCorpus.h"

#include <gtest/gtest.h>

#include <QPainter>

using Stitcher = ScrollingCaptureStitcher;
using Direction = ScrollingCaptureMergeDirection;
using Kind = ScrollingCaptureStitchOutcome::Kind;

namespace {

// Rows of varied colour, so that no two rows and no two columns are alike.
QImage texturedImage(int width, int height, std::uint32_t seed) {
    // RGB32 stores 32 bits per pixel, so a scan line can be written as an array of QRgb. The state
    // runs on from row to row, so images of equal width and seed share their leading rows whatever
    // their heights, while another width lays the same stream out differently.
    QImage image(width, height, QImage::Format_RGB32);
    // Scrambles the seed so that neighbouring seeds such as 1 and 2 start far apart. The
    // arithmetic is unsigned and wraps modulo 2^32 by definition, which keeps the pixels the same
    // on every platform.
    std::uint32_t state = seed * 747796405u + 2891336453u;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Takes the upper 24 bits: the low bits of a generator that wraps at a power of two
            // repeat with a short period and would give visible patterns.
            row[x] = qRgb(int(state >> 24), int((state >> 16) & 0xff), int((state >> 8) & 0xff));
        }
    }
    return image;
}

// The window `height` rows tall onto `page` scrolled down by `offset`, under a fixed header of
// `header` rows (a toolbar with detail of its own).
RasterImage frameOf(const QImage& page, int offset, int height, int header = 0) {
    // The window must lie within the page, since QImage::copy fills whatever falls outside with
    // zero pixels, and such rows would look alike.
    QImage frame = page.copy(0, offset, page.width(), height);
    if (header > 0) {
        QPainter p(&frame);
        // The header has a fixed seed, so two frames of the same page width carry the same header
        // rows while the page beneath moves. It covers page rows instead of pushing them down: row
        // 48 of a frame at offset 64 is still page row 112.
        p.drawImage(0, 0, texturedImage(page.width(), header, 99));
    }
    return *RasterImage::fromImage(frame);
}

// Dereferences the conversion result unchecked, so it is meant for non-empty images in a format
// that fromImage accepts.
RasterImage raster(const QImage& image) {
    return *RasterImage::fromImage(image);
}

// Only the two scores vary between the gate cases. The other values stay fixed, so a changed
// verdict can come from nothing but the scores or the search mode.
Stitcher::Match match(double pixelScore, double totalScore, int deltaY = 100) {
    return {Direction::appendFromBottom, deltaY, pixelScore, totalScore, 6, 6, pixelScore, 0};
}

} // namespace

TEST(ScrollingCaptureStitcherPieces, WorkedNumbers) {
    // One stitcher serves the whole test. The band and preview setters further down change its
    // state, so the checks that rely on them have to follow them.
    Stitcher stitcher(200);
    // The focused range around E = 300 alone.
    EXPECT_EQ(stitcher.focusedDeltaRange({10, 1000}, 300, std::nullopt, Stitcher::MatchSearchMode::guided),
              (Stitcher::DeltaRange{204, 396}));
    // Without any expected shift there is nothing to centre a range on, so the answer is no range
    // instead of the full 10 to 1000.
    EXPECT_EQ(stitcher.focusedDeltaRange({10, 1000}, std::nullopt, std::nullopt,
                                         Stitcher::MatchSearchMode::recovery),
              std::nullopt);

    // The score gates, guided and recovery.
    struct Gate {
        // Both scores have to pass. Each refused case puts just one of them on its limit, so the
        // two gates are tested separately.
        double pixel, total;
        Stitcher::MatchSearchMode mode;
        bool accepted;
    };
    // The limits themselves are refused: guided takes a pixel score of 17.9 but not 18.0, and a
    // total of 27.9 but not 28.0. Recovery is looser, so the pair 20.4 and 30.9, over both guided
    // limits, passes there, and 20.5 is again too much.
    for (const Gate& g : {Gate{17.9, 27.9, Stitcher::MatchSearchMode::guided, true},
                          Gate{18.0, 27.9, Stitcher::MatchSearchMode::guided, false},
                          Gate{17.9, 28.0, Stitcher::MatchSearchMode::guided, false},
                          Gate{20.4, 30.9, Stitcher::MatchSearchMode::recovery, true},
                          Gate{20.5, 30.9, Stitcher::MatchSearchMode::recovery, false}})
        EXPECT_EQ(Stitcher::isAcceptable(match(g.pixel, g.total), std::nullopt, std::nullopt, g.mode),
                  g.accepted)
            << g.pixel << " " << g.total;

    // The shift samples' consensus.
    EXPECT_EQ(Stitcher::clusterShifts({120, 40, 41}), (VisionAlignmentEstimate{41, 2, 3, 1}));
    // No two samples agree, so each is a group of one. The tie goes to 40, reported with an
    // agreement of 1 out of 2, which lets the caller see how weak it is.
    EXPECT_EQ(Stitcher::clusterShifts({40, 120}), (VisionAlignmentEstimate{40, 1, 2, 0}));
    // No samples give no estimate, which differs from an estimate of zero shift.
    EXPECT_EQ(Stitcher::clusterShifts({}), std::nullopt);

    // Perfect bands are full confidence.
    EXPECT_DOUBLE_EQ(Stitcher::matcherConfidence({Direction::appendFromBottom, 50, 0, 0, 6, 6, 0, 0}), 1.0);

    // The slice above a 40-row footer under a 60-row header.
    stitcher.setStoredBandsForTesting({60, 40, 0, 0});
    const RasterImage frame = raster(texturedImage(64, 900, 1));
    // Counted up from the footer: 900 - 40 - 200 = 660, which is below the 60 header rows, so the
    // slice is page content only.
    EXPECT_EQ(stitcher.sliceStartRow(Direction::appendFromBottom, frame, 200), 660);
    // 900 - 40 - 820 = 40 would start inside the 60-row header, so the slice is refused, not
    // shortened.
    EXPECT_EQ(stitcher.sliceStartRow(Direction::appendFromBottom, frame, 820), std::nullopt);
    // Without a direction it is unknown at which end the new rows came in, so there is no start
    // row even for a height that fits.
    EXPECT_EQ(stitcher.sliceStartRow(Direction::unresolved, frame, 200), std::nullopt);

    // Half-width preview rows of 3-row slices: 1, 2, 1, 2.
    stitcher.setPreviewGeometryForTesting(1000, 500);
    // Four bytes for each of 1000 pixels in 3 rows. The grey value plays no part, as only the
    // returned row counts are checked.
    const std::vector<std::uint8_t> rows(size_t(3 * 1000 * 4), 128);
    std::vector<std::int64_t> previewRows;
    // Each slice is worth 1.5 preview rows, and the half is carried to the next call: the running
    // totals 1.5, 3, 4.5 and 6 round down to 1, 3, 4 and 6, whose steps are 1, 2, 1, 2. Rounding
    // every slice alone would give 4 or 8 rows in the end instead of 6, and the preview would
    // drift from the output.
    for (int i = 0; i < 4; ++i)
        previewRows.push_back(stitcher.makePreviewRows(rows, 3).second);
    EXPECT_EQ(previewRows, (std::vector<std::int64_t>{1, 2, 1, 2}));
}

// X11 frames have their bytes swapped in place of Qt's conversion: the same pixels, alpha 255 for
// RGB32 whatever its unused byte holds, small frames and large ones (converted in two halves).
TEST(ScrollingCaptureStitcherPieces, RastersMatchQtsConversion) {
    // The larger size has an odd number of rows, so its two halves cannot be equal and a row lost
    // or done twice at the seam would show.
    for (const QSize size : {QSize(37, 5), QSize(1500, 701)}) {
        QImage rgb32 = texturedImage(size.width(), size.height(), 11);
        // Clears the unused top byte in the first pixel of every third row. Bytes merely swapped
        // would carry that 0 over as alpha, where an opaque 255 is expected.
        for (int y = 0; y < rgb32.height(); y += 3)
            reinterpret_cast<QRgb*>(rgb32.scanLine(y))[0] &= 0x00ffffffu;
        QImage premultiplied = texturedImage(size.width(), size.height(), 12)
                                   .convertToFormat(QImage::Format_ARGB32)
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Puts one half-transparent pixel in each row, moving one column to the right per row, so
        // that alpha is tested at changing positions. Premultiplied, the colour is about (100, 50,
        // 25) at alpha 128. The remaining pixels are opaque, where premultiplying changes nothing.
        for (int y = 0; y < premultiplied.height(); ++y)
            reinterpret_cast<QRgb*>(premultiplied.scanLine(y))[y % size.width()] =
                qPremultiply(qRgba(200, 100, 50, 128));
        for (const QImage& image : {rgb32, premultiplied}) {
            const auto r = RasterImage::fromImage(image);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->image, image.convertToFormat(QImage::Format_RGBA8888_Premultiplied))
                << size.width() << " " << image.format();
        }
        // Into the bytes of an earlier frame that nothing holds any longer, never into one held.
        const QImage expected = rgb32.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        // A single owner and the matching size and format make this buffer fit for reuse.
        QImage spare(size, QImage::Format_RGBA8888_Premultiplied);
        spare.fill(0);
        // Kept only to compare addresses. constBits never detaches, so asking for it does not
        // itself move the pixels.
        const uchar* spareBytes = spare.constBits();
        const auto reused = RasterImage::fromImage(rgb32, &spare);
        ASSERT_TRUE(reused);
        EXPECT_EQ(reused->pixels(), spareBytes);
        EXPECT_EQ(reused->image, expected);
        QImage held(size, QImage::Format_RGBA8888_Premultiplied);
        held.fill(0);
        // QImage shares its data on copy, so held and holder now own the same bytes. Writing into
        // them through held would change holder too.
        const QImage holder = held;
        const auto fresh = RasterImage::fromImage(rgb32, &held);
        ASSERT_TRUE(fresh);
        EXPECT_NE(fresh->pixels(), holder.constBits());
        EXPECT_EQ(fresh->image, expected);
        // Zero is what the fill left there. The converted frame is opaque, so its first pixel
        // could not be zero.
        EXPECT_EQ(holder.pixel(0, 0), 0u) << "a frame still held was written over";
    }
}

// The paths are listed by hand, so a new enumerator is covered only once it is added here.
TEST(ScrollingCaptureStitcherPieces, AlignmentPathRawValuesRoundTrip) {
    for (auto path :
         {ScrollingCaptureAlignmentPath::initialFrame, ScrollingCaptureAlignmentPath::fastGuided,
          ScrollingCaptureAlignmentPath::guidedVision, ScrollingCaptureAlignmentPath::recoveryVision,
          ScrollingCaptureAlignmentPath::noMovement, ScrollingCaptureAlignmentPath::duplicateBoundary,
          ScrollingCaptureAlignmentPath::alignmentFailed, ScrollingCaptureAlignmentPath::heightLimit})
        EXPECT_EQ(scrollingCaptureAlignmentPath(rawValue(path)), path);
    // The round trip would still hold if a spelling changed on both sides, so one string is pinned
    // literally.
    EXPECT_EQ(rawValue(ScrollingCaptureAlignmentPath::duplicateBoundary),
              QStringLiteral("duplicate-boundary"));
    // The lookup is case-sensitive and answers an unknown string with no value, not with a default
    // path.
    EXPECT_EQ(scrollingCaptureAlignmentPath(QStringLiteral("Fast-Guided")), std::nullopt);
}

TEST(ScrollingCaptureStitcherPieces, StaticBands) {
    // The top 62 rows alike, the rest not: the band rounds up to the row step (4 at 800 rows).
    QImage before = texturedImage(400, 800, 2);
    QImage after = texturedImage(400, 800, 3);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is converted.
        QPainter p(&after);
        p.drawImage(QPoint(0, 0), before.copy(0, 0, 400, 62));
    }
    // The scan moves in steps of 4 rows, and 62 is not a multiple of 4, so the result is 16 * 4 =
    // 64. Two moving rows are counted in, which is the price of not cutting a bar short.
    EXPECT_EQ(Stitcher::detectStaticBandHeight(raster(before), raster(after), true), 64);
    // The same pair seen from the bottom edge: those rows differ, so the two ends are judged
    // independently.
    EXPECT_EQ(Stitcher::detectStaticBandHeight(raster(before), raster(after), false), 0);

    // At 2000 rows the scan steps by 8 up to 160 rows. Rows alike past the limit, or identical
    // frames, are no band: nothing just inside it moved.
    const QImage tall = texturedImage(300, 2000, 4);
    const auto alikeAtTop = [&tall](int rows) {
        QImage moved = texturedImage(300, 2000, 5);
        // The painter is a temporary and ends with this statement, before the next line reads the
        // image.
        QPainter(&moved).drawImage(QPoint(0, 0), tall.copy(0, 0, 300, rows));
        return raster(moved);
    };
    // 150 rows round up to 19 * 8 = 152, still within the limit of 160.
    EXPECT_EQ(Stitcher::detectStaticBandHeight(raster(tall), alikeAtTop(150), true), 152);
    // The 200 like rows run beyond 160, so the answer is 0 and not a band cut off at the limit.
    EXPECT_EQ(Stitcher::detectStaticBandHeight(raster(tall), alikeAtTop(200), true), 0);
    EXPECT_EQ(Stitcher::detectStaticBandHeight(raster(tall), raster(tall), true), 0);
    EXPECT_EQ(Stitcher::detectStaticBandHeight(raster(tall), raster(tall), false), 0);
    const QImage narrow = texturedImage(40, 400, 5);
    EXPECT_EQ(Stitcher::detectStaticBandHeight(raster(narrow), raster(narrow), true), 0);

    // A plain strip is no evidence of a bar (it matches whether or not it moved).
    QImage plainTop = texturedImage(400, 400, 6);
    // The seeds differ, so only the 50 white rows painted below are common to both frames.
    QImage plainTopMoved = texturedImage(400, 400, 7);
    {
        QPainter p(&plainTop);
        p.fillRect(0, 0, 400, 50, Qt::white);
        QPainter q(&plainTopMoved);
        q.fillRect(0, 0, 400, 50, Qt::white);
    }
    EXPECT_EQ(Stitcher::detectStaticBandHeight(raster(plainTop), raster(plainTopMoved), true), 0);
}

TEST(ScrollingCaptureStitcherPieces, FrameDifferenceAndShiftEstimate) {
    const QImage frame = texturedImage(320, 300, 8);
    Stitcher stitcher(100);
    // Two identical frames have not moved, which is reported as no estimate and not as a shift of
    // 0.
    EXPECT_EQ(stitcher.estimateVisionAlignment(raster(frame), raster(frame), {}), std::nullopt);
    EXPECT_DOUBLE_EQ(Stitcher::contentDifference(raster(frame), raster(frame), {}), 0.0);
    // Bands of 140 and 140 leave 20 of the 300 rows. That is too little to compare, and the answer
    // is the greatest difference, so the frames never pass for unchanged by default.
    EXPECT_DOUBLE_EQ(Stitcher::contentDifference(raster(frame), raster(frame), {140, 140, 0, 0}), 255.0);
    // Content height 80: never an estimate.
    EXPECT_EQ(stitcher.estimateVisionAlignment(raster(frame), raster(frame), {110, 110, 0, 0}), std::nullopt);

    // A real shift of 37 rows, agreed by every sample.
    const QImage page = texturedImage(320, 400, 9);
    // Both frames come from one page, 37 rows apart, so 263 of the 300 rows are shared.
    const auto estimate = stitcher.estimateVisionAlignment(raster(page.copy(0, 0, 320, 300)),
                                                           raster(page.copy(0, 37, 320, 300)), {});
    ASSERT_TRUE(estimate);
    EXPECT_EQ(estimate->deltaPixels, 37);
    EXPECT_EQ(estimate->agreementCount, estimate->sampleCount);

    // Tall and wide frames correlate averaged row pairs and wide columns: odd shifts still come
    // out within a row (the settled-step check needs 2), the same on every run, and the frame's
    // transforms, made once, serve it as the moving image and then as the reference.
    const QImage tall = texturedImage(2400, 1600, 10);
    const RasterImage top = raster(tall.copy(0, 0, 2400, 1200));
    for (int shift : {37, 151, 398}) {
        const RasterImage moved = raster(tall.copy(0, shift, 2400, 1200));
        const auto v = stitcher.estimateVisionAlignment(top, moved, {});
        ASSERT_TRUE(v) << shift;
        EXPECT_NEAR(v->deltaPixels, shift, 1) << shift;
        EXPECT_EQ(v->agreementCount, v->sampleCount) << shift;
        // Asks for the same pair again and compares the whole estimate, so work kept from the
        // first call must not alter the second.
        EXPECT_EQ(stitcher.estimateVisionAlignment(top, moved, {}), v) << shift;
        // Here moved takes the reference side after having been the moving image. The shift is
        // counted from it, so 40 is expected and not shift + 40.
        const auto onward =
            stitcher.estimateVisionAlignment(moved, raster(tall.copy(0, shift + 40, 2400, 1200)), {});
        ASSERT_TRUE(onward) << shift;
        EXPECT_NEAR(onward->deltaPixels, 40, 1) << shift;
    }
}

TEST(ScrollingCaptureStitcherPieces, OutputImages) {
    ScrollingCorpus::SequenceSpec spec;
    spec.width = 300;
    spec.height = 240;
    spec.frameCount = 3;
    const auto sequence = ScrollingCorpus::makeSequence(spec);
    Stitcher stitcher(100);
    // The first frame has to be given to start before append has anything to align with.
    ASSERT_TRUE(stitcher.start(sequence.frames[0].image));
    const auto update = stitcher.append(sequence.frames[1].image, {.maxOutputHeight = 32768});
    ASSERT_TRUE(update);
    EXPECT_EQ(update->outcome.kind, Kind::appended);
    EXPECT_FALSE(update->mergedImage) << "no merged image unless asked for";
    const auto first = stitcher.mergedImage();
    const auto second = stitcher.mergedImage();
    ASSERT_TRUE(first && second);
    // Equal cache keys mean both calls returned the same image data, so asking twice does not
    // build the merged image twice.
    EXPECT_EQ(first->cacheKey(), second->cacheKey());
    EXPECT_EQ(first->height(), stitcher.outputHeight());
    // A request for 0 still yields an image, one row tall, at the width of 100 given to the
    // constructor.
    const auto preview = stitcher.previewImage(0);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->height(), 1);
    EXPECT_EQ(preview->width(), 100);
}

TEST(ScrollingCaptureBandSearch, ColumnBoundsLeaveTheSideBandsAndRefuseTooNarrowARegion) {
    struct Case {
        int width, leading, trailing;
        std::optional<std::pair<int, int>> bounds;
    };
    // Each side loses its band and a further 10 columns: 480 with bands of 100 and 20 gives 110 to
    // 480 - 20 - 10 = 450. In the third case 60 columns remain and the insets stay. In the fourth
    // they would leave 55, so the range falls back to 125 to 200. The last has only 20 columns
    // between its bands and is refused.
    for (const Case& c : {Case{480, 0, 0, std::pair{10, 470}}, Case{480, 100, 20, std::pair{110, 450}},
                          Case{300, 120, 100, std::pair{130, 190}},
                          // Insets no longer fit: the band edges themselves.
                          Case{300, 125, 100, std::pair{125, 200}}, Case{100, 40, 40, std::nullopt}})
        EXPECT_EQ(ScrollingCaptureBandSearch::matchingColumnBounds(c.width, c.leading, c.trailing), c.bounds)
            << c.width << " " << c.leading << " " << c.trailing;
}

TEST(ScrollingCaptureBandSearch, FindsTheShiftOfAScrolledPageInItsDirection) {
    const QImage page = texturedImage(320, 1400, 7);
    const RasterImage previous = frameOf(page, 100, 600);
    // The same search object handles both directions and all shifts, so one result must not depend
    // on the pair searched before.
    ScrollingCaptureBandSearch search;
    const ScrollingCaptureBandSearch::Bands bands{};
    for (const int shift : {60, 120, 180}) {
        const RasterImage down = frameOf(page, 100 + shift, 600);
        // The expected shift is signed here, negative for scrolling up, while the match reports a
        // positive deltaY and puts the sense into its direction. Both directions are offered, so
        // the search has to pick the right one itself.
        const auto found = search.bestMatch(previous, down, bands, shift, std::nullopt,
                                            ScrollingCaptureBandSearch::MatchSearchMode::guided,
                                            {Direction::appendFromBottom, Direction::appendFromTop});
        ASSERT_TRUE(found) << shift;
        EXPECT_EQ(found->deltaY, shift);
        EXPECT_EQ(found->direction, Direction::appendFromBottom);
        // Scrolled back up: the same shift, entering at the top.
        const auto back = search.bestMatch(down, previous, bands, -shift, std::nullopt,
                                           ScrollingCaptureBandSearch::MatchSearchMode::guided,
                                           {Direction::appendFromBottom, Direction::appendFromTop});
        ASSERT_TRUE(back) << shift;
        EXPECT_EQ(back->deltaY, shift);
        EXPECT_EQ(back->direction, Direction::appendFromTop);
    }
}

TEST(ScrollingCaptureBandSearch, NoMatchBetweenUnrelatedFramesAndNoOverlapPastTheFrame) {
    const RasterImage a = frameOf(texturedImage(320, 600, 1), 0, 600);
    const RasterImage b = frameOf(texturedImage(320, 600, 2), 0, 600);
    ScrollingCaptureBandSearch search;
    // Recovery is tried although its score gates are the looser ones: even they must not accept
    // two pages with nothing in common.
    EXPECT_FALSE(search.bestMatch(a, b, {}, 60, std::nullopt,
                                  ScrollingCaptureBandSearch::MatchSearchMode::recovery,
                                  {Direction::appendFromBottom}));
    // Less than 25 rows of overlap are left: no metrics.
    EXPECT_FALSE(ScrollingCaptureBandSearch::overlapMetrics(a, b, Direction::appendFromBottom, 580, {}));
}

TEST(ScrollingCaptureBandSearch, StaticHeaderIsFoundAndTheExactShiftSeesPastIt) {
    const QImage page = texturedImage(320, 1400, 3);
    const RasterImage previous = frameOf(page, 0, 500, 48);
    const RasterImage current = frameOf(page, 64, 500, 48);
    const int header = ScrollingCaptureBandSearch::detectStaticBandHeight(previous, current, true);
    // The band may be larger than the 48 header rows, because it grows in steps, but it has to
    // stay under the scroll distance of 64.
    EXPECT_GE(header, 48);
    EXPECT_LT(header, 64);

    // Uses the detected header, not the true 48, so the exact comparison is tested with the band
    // it would get in practice.
    const ScrollingCaptureBandSearch::Bands bands{header, 0, 0, 0};
    const ScrollingCaptureExactRows exact(previous, current, bands);
    EXPECT_FALSE(exact.identical());
    // Only one shift fits. The header, which matches at shift 0, is excluded by the bands and adds
    // no candidate.
    EXPECT_EQ(exact.exactShifts(Direction::appendFromBottom, 200, 4), std::vector<int>{64});
    EXPECT_EQ(exact.differingRows(Direction::appendFromBottom, 64, 10), 0);
    // One row off, textured rows no longer line up, so a near miss is clearly told from the exact
    // shift.
    EXPECT_GT(exact.differingRows(Direction::appendFromBottom, 63, 10), 10);
    EXPECT_TRUE(ScrollingCaptureExactRows(previous, previous, bands).identical());
}

TEST(ScrollingCaptureShiftEstimator, EstimatesTheShiftAndRefusesFlatFrames) {
    const QImage page = texturedImage(400, 1600, 11);
    const RasterImage previous = frameOf(page, 200, 700);
    const RasterImage current = frameOf(page, 290, 700);
    const ScrollingCaptureShiftEstimator estimator;
    const auto estimate = estimator.estimateVisionAlignment(previous, current, {});
    ASSERT_TRUE(estimate);
    EXPECT_NEAR(estimate->deltaPixels, 90, 2);
    EXPECT_GE(estimate->agreementCount, 2);

    // A uniform frame matches itself at every offset, so no shift can be preferred and none is
    // reported.
    QImage grey(400, 700, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    const RasterImage flat = *RasterImage::fromImage(grey);
    EXPECT_FALSE(estimator.estimateVisionTranslation(flat, flat, 0, 400, 0, 700));
    // The unshifted difference: none for a frame against itself, much for another page.
    EXPECT_EQ(ScrollingCaptureShiftEstimator::contentDifference(previous, previous, {}), 0);
    // The second frame is the same page 90 rows on. Compared without shifting, it differs as much
    // as unrelated content would.
    EXPECT_GT(ScrollingCaptureShiftEstimator::contentDifference(previous, current, {}), 20);
}
