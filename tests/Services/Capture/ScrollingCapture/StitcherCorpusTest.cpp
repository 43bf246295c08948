#include "Services/Capture/ScrollingCapture/ScrollingCaptureEndRule.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureStitcher.h"
#include "support/ScrollingCorpus/ScrollingCorpus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <tuple>

using namespace ScrollingCorpus;

namespace {

struct Replay {
    int appended = 0;
    int reach = 0; // the offset furthest along the page's travel
    int wrongAppends = 0;
    int firstAcceptedOffset = 0;
    int lastAcceptedOffset = 0;
    ScrollingCaptureMergeDirection direction = ScrollingCaptureMergeDirection::unresolved;
    std::optional<QImage> merged;
};

// `automatic`: each frame settled after its step, as automatic scrolling commits them.
Replay replay(const Sequence& sequence, std::int64_t limit = 32768, bool automatic = false) {
    ScrollingCaptureStitcher stitcher(240);
    Replay r;
    const Frame* last = &sequence.frames.front();
    r.firstAcceptedOffset = r.lastAcceptedOffset = last->offset;
    // The way the page travels: up first reads the offsets backwards.
    const int sign = sequence.spec.motion == Motion::scrollUpFirst ? -1 : 1;
    r.reach = last->offset;
    EXPECT_TRUE(stitcher.start(sequence.frames.front().image));
    for (size_t i = 1; i < sequence.frames.size(); ++i) {
        const Frame& frame = sequence.frames[i];
        r.reach = sign > 0 ? std::max(r.reach, frame.offset) : std::min(r.reach, frame.offset);
        const auto update =
            stitcher.append(frame.image, {.maxOutputHeight = limit,
                                          .expectedSignedDelta = sequence.expectedStep(*last, frame),
                                          .allowsSettledPartialStep =
                                              automatic || sequence.spec.motion == Motion::smoothScroll,
                                          .expectedDeltaIsHint = sequence.spec.expected.hint});
        EXPECT_TRUE(update);
        if (!update)
            continue;
        const auto kind = update->outcome.kind;
        if (kind == ScrollingCaptureStitchOutcome::Kind::appended ||
            (kind == ScrollingCaptureStitchOutcome::Kind::reachedHeightLimit && update->alignmentDebug &&
             update->alignmentDebug->appendDeltaY)) {
            const int truth = (frame.offset - last->offset) * sign;
            if (truth <= 0 || stitcher.lastAcceptedDisplacement() != truth)
                ++r.wrongAppends;
            ++r.appended;
            last = &frame;
            r.lastAcceptedOffset = frame.offset;
        }
    }
    r.direction = stitcher.mergeDirection();
    r.merged = stitcher.mergedImage();
    return r;
}

bool sameImage(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return false;
    for (int row = 0; row < x.height(); ++row)
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
            return false;
    return true;
}

// How often the rows of `block` appear, one after another, in `image`.
int timesShown(const QImage& image, const QImage& block) {
    const QImage x = image.convertToFormat(QImage::Format_RGB32);
    const QImage b = block.convertToFormat(QImage::Format_RGB32);
    if (b.isNull() || x.width() != b.width())
        return 0;
    const size_t rowBytes = size_t(b.width()) * 4;
    int times = 0;
    for (int y = 0; y + b.height() <= x.height(); ++y) {
        int k = 0;
        while (k < b.height() && std::memcmp(x.constScanLine(y + k), b.constScanLine(k), rowBytes) == 0)
            ++k;
        times += k == b.height();
    }
    return times;
}

struct CorpusCase {
    PageClass page;
    Motion motion;
    int width;
    int height;
    int scale;
    ExpectedStep expected;
    // Steps beyond what the overlap can prove (too fast, or sparse text whose overlap is blank):
    // the stitcher may stop appending, but never appends wrong.
    bool mayStop = false;
};

// A sequence once listed by the benchmark, made as it makes it.
struct ListedSequence {
    std::uint32_t seed;
    CorpusCase sequence;
    bool noise = false;
};

Sequence sequenceOf(const ListedSequence& l, int frameCount = 10) {
    SequenceSpec spec;
    spec.seed = l.seed;
    spec.page = l.sequence.page;
    spec.motion = l.sequence.motion;
    spec.width = l.sequence.width;
    spec.height = l.sequence.height;
    spec.scale = l.sequence.scale;
    spec.frameCount = frameCount;
    spec.expected = l.sequence.expected;
    spec.noise = l.noise;
    return makeSequence(spec);
}

Sequence sequenceOf(const CorpusCase& c, int seed) {
    return sequenceOf({std::uint32_t(seed), c}, 9);
}

// No wrong append, the last frame reached, and the page exactly where nothing on it moves.
Replay expectFollowedToItsLastFrame(const Sequence& sequence) {
    Replay r = replay(sequence);
    EXPECT_EQ(r.wrongAppends, 0);
    EXPECT_EQ(r.lastAcceptedOffset, r.reach) << "ended early";
    EXPECT_TRUE(r.merged);
    if (r.merged && !sequence.animated()) {
        EXPECT_TRUE(sameImage(*r.merged, sequence.groundTruth(r.firstAcceptedOffset, r.lastAcceptedOffset)));
    }
    return r;
}

QString traceOf(const CorpusCase& c, int seed) {
    return QStringLiteral("%1 %2 %3x%4@%5 seed %6")
        .arg(name(c.page), name(c.motion))
        .arg(c.width)
        .arg(c.height)
        .arg(c.scale)
        .arg(seed);
}

constexpr ExpectedStep none{};
constexpr ExpectedStep exact{true, 1.0, true};
constexpr ExpectedStep firm{true, 1.0, false};
constexpr ExpectedStep short08{true, 0.8, true};
constexpr ExpectedStep long125{true, 1.25, true};

// Still pages: each case runs two seeds, and the tall image must be the page itself.
constexpr CorpusCase kStillCases[] = {
    {PageClass::denseText, Motion::smallSteps, 480, 400, 1, none},
    {PageClass::denseText, Motion::largeSteps, 480, 400, 1, exact},
    {PageClass::denseText, Motion::variableSteps, 640, 480, 2, none},
    {PageClass::sparseText, Motion::smallSteps, 480, 400, 1, exact},
    {PageClass::sparseText, Motion::variableSteps, 480, 600, 2, short08, true},
    {PageClass::code, Motion::variableSteps, 560, 420, 1, exact},
    {PageClass::code, Motion::largeSteps, 560, 420, 2, firm},
    {PageClass::table, Motion::smallSteps, 480, 400, 1, exact},
    {PageClass::table, Motion::variableSteps, 480, 400, 1, none},
    {PageClass::chat, Motion::variableSteps, 420, 520, 2, long125},
    {PageClass::noise, Motion::variableSteps, 360, 300, 1, none},
    {PageClass::darkMode, Motion::smallSteps, 480, 400, 2, exact},
    {PageClass::stickyHeaderFooter, Motion::variableSteps, 600, 500, 1, exact},
    {PageClass::stickyHeaderFooter, Motion::smallSteps, 600, 500, 2, none},
    {PageClass::fixedSidebar, Motion::variableSteps, 640, 420, 1, exact},
    {PageClass::blankEnd, Motion::smallSteps, 480, 400, 1, exact},
    {PageClass::denseText, Motion::pauses, 480, 400, 1, exact},
    {PageClass::code, Motion::pauses, 560, 420, 1, none},
    {PageClass::denseText, Motion::tooFast, 480, 400, 1, exact, true},
    {PageClass::table, Motion::tooFast, 480, 400, 1, none, true},
    {PageClass::denseText, Motion::scrollUpFirst, 480, 400, 1, exact},
    {PageClass::code, Motion::scrollUpFirst, 560, 420, 1, none},
    {PageClass::denseText, Motion::smallSteps, 120, 240, 1, exact},
    {PageClass::chat, Motion::largeSteps, 1200, 800, 2, exact},
    {PageClass::stickyLater, Motion::variableSteps, 480, 400, 1, exact},
    {PageClass::stickyLater, Motion::smallSteps, 600, 500, 2, none},
    {PageClass::denseText, Motion::bounceAtEnd, 480, 400, 1, exact},
    {PageClass::table, Motion::bounceAtEnd, 480, 400, 1, none},
    {PageClass::code, Motion::bounceAtEnd, 560, 420, 2, firm},
};

// Pages that change as they scroll, eased and sideways motion, and turning back.
constexpr CorpusCase kMovingCases[] = {
    {PageClass::scrollBarThumb, Motion::smallSteps, 480, 400, 1, exact},
    {PageClass::latePicture, Motion::variableSteps, 480, 400, 1, none},
    {PageClass::blinkingCaret, Motion::smallSteps, 480, 400, 2, exact},
    {PageClass::spinner, Motion::variableSteps, 560, 420, 1, exact},
    {PageClass::denseText, Motion::smoothScroll, 480, 400, 1, exact},
    {PageClass::code, Motion::smoothScroll, 560, 420, 2, firm},
    {PageClass::denseText, Motion::sidewaysJitter, 480, 400, 1, exact},
    {PageClass::table, Motion::scrollUpMidway, 120, 240, 1, firm},
    {PageClass::table, Motion::scrollUpMidway, 480, 400, 1, exact},
    {PageClass::denseText, Motion::scrollUpMidway, 480, 400, 1, none},
};

} // namespace

// One test per case, so that the shards of the suite share the replays.
class StillPageReplay : public ::testing::TestWithParam<int> {};
class MovingPageReplay : public ::testing::TestWithParam<int> {};

// No wrong append, ever, and the tall image is the page itself.
TEST_P(StillPageReplay, NeverAppendsWrongAndStitchesThePageExactly) {
    const CorpusCase& c = kStillCases[GetParam()];
    for (int repeat = 0; repeat < 2; ++repeat) {
        const int seed = 1 + 2 * GetParam() + repeat;
        const Sequence sequence = sequenceOf(c, seed);
        SCOPED_TRACE(qPrintable(traceOf(c, seed)));
        const Replay r = replay(sequence);
        EXPECT_EQ(r.wrongAppends, 0);
        ASSERT_TRUE(r.merged);
        // Whatever was accepted is the page from the first frame to the last accepted one.
        EXPECT_TRUE(sameImage(*r.merged, sequence.groundTruth(r.firstAcceptedOffset, r.lastAcceptedOffset)))
            << "merged " << r.merged->height() << " rows, last offset " << r.lastAcceptedOffset;
        if (!c.mayStop) {
            EXPECT_EQ(r.lastAcceptedOffset, r.reach) << "content ended early";
        }
        if (c.page == PageClass::stickyLater) {
            EXPECT_EQ(timesShown(*r.merged, sequence.lateHeader), 1) << "the bar that turned sticky";
        }
        if (c.motion == Motion::scrollUpFirst) {
            EXPECT_EQ(r.direction, ScrollingCaptureMergeDirection::appendFromTop);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(ScrollingCaptureCorpus, StillPageReplay,
                         ::testing::Range(0, int(std::size(kStillCases))));

// Never a wrong append, and where nothing on the page moves by itself the tall image is the page.
TEST_P(MovingPageReplay, NeverAppendsWrong) {
    const CorpusCase& c = kMovingCases[GetParam()];
    for (int repeat = 0; repeat < 2; ++repeat) {
        const int seed = 200 + 2 * GetParam() + repeat;
        const Sequence sequence = sequenceOf(c, seed);
        SCOPED_TRACE(qPrintable(traceOf(c, seed)));
        const Replay r = replay(sequence);
        EXPECT_EQ(r.wrongAppends, 0);
        ASSERT_TRUE(r.merged);
        if (!sequence.animated()) {
            EXPECT_TRUE(
                sameImage(*r.merged, sequence.groundTruth(r.firstAcceptedOffset, r.lastAcceptedOffset)));
        }
    }
}
INSTANTIATE_TEST_SUITE_P(ScrollingCaptureCorpus, MovingPageReplay,
                         ::testing::Range(0, int(std::size(kMovingCases))));

// At the height limit the rows kept join the content already stitched: no gap, no repeat.
TEST(ScrollingCaptureCorpus, HeightLimitKeepsTheSeamContinuous) {
    SequenceSpec spec;
    spec.seed = 5;
    spec.page = PageClass::stickyHeaderFooter;
    spec.motion = Motion::largeSteps;
    spec.width = 480;
    spec.height = 400;
    spec.frameCount = 8;
    spec.expected = {true, 1.0, true};
    const Sequence sequence = makeSequence(spec);
    const int limit = 900;
    ScrollingCaptureStitcher stitcher(240);
    ASSERT_TRUE(stitcher.start(sequence.frames.front().image));
    int last = 0;
    bool cut = false;
    for (size_t i = 1; i < sequence.frames.size(); ++i) {
        const auto update =
            stitcher.append(sequence.frames[i].image,
                            {.maxOutputHeight = limit,
                             .expectedSignedDelta = sequence.expectedStep(last, sequence.frames[i].offset)});
        ASSERT_TRUE(update);
        if (update->outcome.kind == ScrollingCaptureStitchOutcome::Kind::appended)
            last = sequence.frames[i].offset;
        if (update->outcome.kind == ScrollingCaptureStitchOutcome::Kind::reachedHeightLimit)
            cut = true;
    }
    ASSERT_TRUE(cut);
    const auto merged = stitcher.mergedImage();
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->height(), limit);
    // The rows down to the footer are the page from its top, continuous across the cut.
    const QImage truth = sequence.groundTruth(0, sequence.frames.back().offset);
    // (The stored footer may take in a few plain content rows next to the bar.)
    const int contentRows = limit - std::max(stitcher.storedBands().footer, sequence.footerHeight);
    EXPECT_TRUE(sameImage(merged->copy(0, 0, merged->width(), contentRows),
                          truth.copy(0, 0, truth.width(), contentRows)));
}

// Steps the priors pulled a few rows off, each once seen in the benchmark. Sparse text, where most
// sampled bands are blank rows that match at many shifts: the step hint 25 % long once pulled a
// 120-row step to 117, a hint 20 % short pulled a 244-row step to 197 although the three shift
// samples agreed on 244, and without a hint a 326-row step after one of 154 was taken as 190.
// Chat eased short with a hint at half: the focused range ended at 540, two rows short of the
// 542-row step, and its edge was taken. The shift that matches on every row wins.
TEST(ScrollingCaptureCorpus, TakesTheShiftThatMatchesEveryRow) {
    for (const ListedSequence& l : {
             ListedSequence{92, {PageClass::sparseText, Motion::smallSteps, 120, 240, 2, long125}},
             ListedSequence{137, {PageClass::sparseText, Motion::scrollUpFirst, 1280, 800, 2, short08}},
             ListedSequence{257, {PageClass::sparseText, Motion::scrollUpFirst, 1280, 800, 1, none}},
             ListedSequence{200, {PageClass::chat, Motion::smoothScroll, 1600, 1600, 1, {true, 0.5, true}}},
         }) {
        const Sequence sequence = sequenceOf(l);
        SCOPED_TRACE(l.seed);
        const Replay r = replay(sequence);
        EXPECT_EQ(r.wrongAppends, 0);
        ASSERT_TRUE(r.merged);
        EXPECT_TRUE(sameImage(*r.merged, sequence.groundTruth(r.firstAcceptedOffset, r.lastAcceptedOffset)));
    }
}

// A page that rocks a pixel or three sideways as it scrolls: the search found the true step but
// matched it only loosely, column for column, or the shift estimate was a row off and nothing was
// shifted at all, and each frame was refused until the view had scrolled past any overlap, so the
// capture ended at its first frame. Matched shifted sideways where that makes every row exact
// (numbered rows too, whose shifts a pitch apart differ in a digit), it runs to the last frame.
TEST(ScrollingCaptureCorpus, FollowsAPageThatMovesSidewaysToItsLastFrame) {
    constexpr ExpectedStep twice{true, 2.0, true};
    for (const ListedSequence& l : {
             ListedSequence{173, {PageClass::code, Motion::sidewaysJitter, 120, 240, 1, twice}},
             ListedSequence{294, {PageClass::chat, Motion::sidewaysJitter, 120, 240, 2, twice}},
             ListedSequence{52, {PageClass::denseText, Motion::sidewaysJitter, 120, 240, 2, long125}},
             ListedSequence{82, {PageClass::spinner, Motion::sidewaysJitter, 480, 400, 2, none}},
             ListedSequence{84, {PageClass::numberedLines, Motion::sidewaysJitter, 480, 400, 2, exact}},
             ListedSequence{262, {PageClass::darkMode, Motion::sidewaysJitter, 360, 1200, 2, none}},
         }) {
        SCOPED_TRACE(l.seed);
        const Replay r = replay(sequenceOf(l));
        EXPECT_EQ(r.wrongAppends, 0);
        EXPECT_EQ(r.lastAcceptedOffset, r.reach) << "ended early";
    }
}

// A scroll bar at the view's side whose thumb moves with the page: no row matched whole at any
// shift, and under a hint three times the step every frame was refused. Matched without a strip
// at that side, the page is followed to its last frame.
TEST(ScrollingCaptureCorpus, FollowsAPageBesideAMovingScrollBarThumb) {
    const Replay r = replay(sequenceOf(ListedSequence{
        215, {PageClass::scrollBarThumb, Motion::largeSteps, 120, 240, 1, {true, 3.0, true}}}));
    EXPECT_EQ(r.wrongAppends, 0);
    EXPECT_EQ(r.lastAcceptedOffset, r.reach) << "ended early";
}

// A bar that sticks to the top of the view once scrolled to, stuck already in the frame after the
// first: it covers rows that showed content there, so no shift matched on every row, and the band
// seen between two frames that both show it came too late (the steps after it were past any
// overlap, or rocked sideways). Matched below the bar, a band from then on, the page is followed
// to its last frame, with the bar once in the tall image.
TEST(ScrollingCaptureCorpus, FollowsAPageUnderABarThatSticksFromTheFirstStep) {
    for (const ListedSequence& l : {
             ListedSequence{15, {PageClass::stickyLater, Motion::pauses, 120, 240, 1, {true, 3.0, true}}},
             ListedSequence{83, {PageClass::stickyLater, Motion::sidewaysJitter, 480, 400, 2, exact}},
             ListedSequence{202, {PageClass::stickyLater, Motion::sidewaysJitter, 480, 400, 1, none}},
         }) {
        SCOPED_TRACE(l.seed);
        const Sequence sequence = sequenceOf(l);
        const Replay r = expectFollowedToItsLastFrame(sequence);
        if (r.merged && !sequence.animated()) {
            EXPECT_EQ(timesShown(*r.merged, sequence.lateHeader), 1) << "the bar that turned sticky";
        }
    }
}

// A spinner that turns on every frame: where its rows spoil the match of a step, a frame of the
// same place after it (a pause, a commit again) shows which rows change by themselves, and
// matched without them the step is exact. It ran to the last step and stopped one short.
TEST(ScrollingCaptureCorpus, MatchesWithoutWhatTurnsInPlaceOnceTheSamePlaceIsSeenAgain) {
    expectFollowedToItsLastFrame(sequenceOf(
        ListedSequence{133, {PageClass::spinner, Motion::pauses, 120, 240, 1, {true, 2.0, true}}}));
}

// A sparse page (a few lines in wide margins) stepped by half its view: the blank rows at the
// view's edges agree unshifted, were left out with the rows that stay, and left too few to judge
// its last step, which was refused. Compared over the whole view, that step is exact.
TEST(ScrollingCaptureCorpus, FollowsASparsePageWhoseOverlapIsMostlyBlank) {
    expectFollowedToItsLastFrame(
        sequenceOf(ListedSequence{189, {PageClass::sparseText, Motion::variableSteps, 40, 320, 1, short08}}));
}

// A view 80 rows tall holds no overlap the band search keeps, and rows that happened to agree at
// its edges left too few compared rows for a step of half the view: stepped by 44 rows under a
// hint three times as long, eased short, or with noise in every pixel, it ended at its first
// frames. Matched on every row of the whole view, it runs to its last frame, the page exactly.
// Under a header the band detection misses at that height (13 still rows), no shift matched with
// the header's rows, and a step that left fewer rows than the sampled bands need was refused: the
// view is matched again without its still edge rows, and a step exact on every row is taken.
TEST(ScrollingCaptureCorpus, FollowsAViewEightyRowsTallToItsLastFrame) {
    for (const ListedSequence& l : {
             ListedSequence{35, {PageClass::denseText, Motion::largeSteps, 960, 80, 1, {true, 3.0, true}}},
             ListedSequence{152, {PageClass::numberedLines, Motion::smallSteps, 960, 80, 2, long125}},
             ListedSequence{111, {PageClass::fixedSidebar, Motion::smoothScroll, 960, 80, 2, long125}},
             ListedSequence{231, {PageClass::blankEnd, Motion::smoothScroll, 960, 80, 1, long125}, true},
             ListedSequence{34,
                            {PageClass::numberedColumn, Motion::largeSteps, 960, 80, 1, {true, 2.0, true}}},
             ListedSequence{272, {PageClass::numberedColumn, Motion::smallSteps, 960, 80, 1, long125}},
             ListedSequence{275, {PageClass::code, Motion::largeSteps, 960, 80, 2, {true, 3.0, true}}},
         }) {
        SCOPED_TRACE(l.seed);
        expectFollowedToItsLastFrame(sequenceOf(l));
    }
}

// A view 40 columns wide with a border down one side or both: its few columns left nothing to
// match beside the border, and a header went unseen, so every frame was refused from the first.
// It runs to the last frame now, the page exactly.
TEST(ScrollingCaptureCorpus, FollowsANarrowViewWithABorderToItsLastFrame) {
    const std::tuple<std::uint32_t, PageClass, Motion, double> cases[] = {
        {187u, PageClass::numberedColumn, Motion::variableSteps, 0.5},
        {188u, PageClass::denseText, Motion::variableSteps, 0.5},
        {229u, PageClass::stickyHeaderFooter, Motion::smoothScroll, 0.8},
        {230u, PageClass::fixedSidebar, Motion::smoothScroll, 0.8},
    };
    for (const auto& [seed, page, motion, factor] : cases) {
        SequenceSpec spec;
        spec.seed = seed;
        spec.page = page;
        spec.motion = motion;
        spec.width = 40;
        spec.height = 320;
        spec.frameCount = 10;
        spec.expected = {true, factor, true};
        SCOPED_TRACE(seed);
        const Sequence sequence = makeSequence(spec);
        const Replay r = replay(sequence);
        EXPECT_EQ(r.wrongAppends, 0);
        EXPECT_EQ(r.lastAcceptedOffset, r.reach) << "ended early";
        ASSERT_TRUE(r.merged);
        EXPECT_TRUE(sameImage(*r.merged, sequence.groundTruth(r.firstAcceptedOffset, r.lastAcceptedOffset)));
    }
}

// A spinner that turns in place over a view 80 rows tall: its rows differ at every shift and no
// other frame showed the same place, so every step was refused until the session gave up. The
// one shift at which every row matches but for the spinner's columns is taken, to the last
// frame. Rows that differ only in a running number are no such thing: a page stepped past its
// view is never matched on its other columns.
TEST(ScrollingCaptureCorpus, FollowsAShortViewPastASpinnerAndNotPastARunningNumber) {
    for (const ListedSequence& l : {
             ListedSequence{31, {PageClass::spinner, Motion::smallSteps, 960, 80, 1, long125}},
             ListedSequence{235, {PageClass::spinner, Motion::scrollUpMidway, 960, 80, 2, {true, 3.0, true}}},
         }) {
        SCOPED_TRACE(l.seed);
        expectFollowedToItsLastFrame(sequenceOf(l));
    }
    const Replay r = replay(
        sequenceOf(ListedSequence{101, {PageClass::numberedLines, Motion::tooFast, 360, 1200, 1, none}}));
    EXPECT_EQ(r.wrongAppends, 0);
}

// Views that look the same after a step (40 columns of blank margin, or rows of one text whose
// visible part is alike) show the first screen again wherever the page went: that proves no
// standstill, and the end rule, asked as the session asks it, never takes them for the page's
// end. A page whose view stays put on two inputs still ends there.
TEST(ScrollingCaptureCorpus, AViewThatLooksTheSameAfterAStepIsNoEndOfThePage) {
    const auto endsAsThePage = [](const Sequence& sequence) {
        ScrollingCaptureStitcher stitcher(240);
        EXPECT_TRUE(stitcher.start(sequence.frames.front().image));
        ScrollingCaptureEndRule rule;
        const Frame* last = &sequence.frames.front();
        for (size_t i = 1; i < sequence.frames.size(); ++i) {
            const Frame& frame = sequence.frames[i];
            const auto update =
                stitcher.append(frame.image, {.maxOutputHeight = 32768,
                                              .expectedSignedDelta = sequence.expectedStep(*last, frame),
                                              .expectedDeltaIsHint = sequence.spec.expected.hint});
            if (update && update->outcome.kind == ScrollingCaptureStitchOutcome::Kind::appended)
                last = &frame;
            const auto scrolled = sequence.expectedStep(sequence.frames[i - 1].offset, frame.intendedOffset);
            if (rule.note(update, true, scrolled, frame.image.height()) ==
                ScrollingCaptureAutoScrollStitchAction::stopReachedEnd)
                return true;
        }
        return false;
    };
    for (const ListedSequence& l : {
             ListedSequence{27, {PageClass::blankEnd, Motion::scrollUpMidway, 40, 320, 2, {true, 0.5, true}}},
             ListedSequence{69, {PageClass::denseText, Motion::variableSteps, 40, 320, 2, short08}},
             ListedSequence{186, {PageClass::numberedLines, Motion::largeSteps, 40, 320, 1, firm}},
             ListedSequence{135, {PageClass::numberedLines, Motion::pauses, 120, 240, 2, {true, 3.0, true}}},
             // A spinner over a blank view: it turns in place, and its still disc is no detail.
             ListedSequence{150, {PageClass::spinner, Motion::bounceAtEnd, 40, 320, 2, short08}},
         }) {
        SCOPED_TRACE(l.seed);
        EXPECT_FALSE(endsAsThePage(sequenceOf(l)));
    }
    // The page's end: two more inputs, and the view stays where it was. Rows of one text with a
    // running number end there too, though the columns beside the number stay alike.
    for (const PageClass page : {PageClass::denseText, PageClass::numberedLines, PageClass::numberedColumn}) {
        SCOPED_TRACE(qPrintable(name(page)));
        Sequence ending = sequenceOf(ListedSequence{3, {page, Motion::smallSteps, 480, 400, 1, exact}});
        for (int input = 0; input < 2; ++input) {
            Frame again = ending.frames.back();
            again.intendedOffset += ending.viewportHeight / 8;
            ending.frames.push_back(again);
        }
        EXPECT_TRUE(endsAsThePage(ending));
    }
}

// Rows of one text that differ only in a running number (a terminal, a log), stepped by whole
// rows: shifts a row pitch apart match on every pixel but a digit's. Whatever the hint (exact, a
// fifth or a third of the step, none), committed by hand or settled by automatic scrolling, every
// step is taken at its true place and the capture runs to the last frame.
class NumberedRowsReplay : public ::testing::TestWithParam<std::tuple<PageClass, ExpectedStep>> {};

TEST_P(NumberedRowsReplay, TakesEveryStepAtItsTruePlace) {
    const auto [page, expected] = GetParam();
    for (const Motion motion : {Motion::variableSteps, Motion::largeSteps})
        for (const bool automatic : {false, true}) {
            SequenceSpec spec;
            spec.seed = 7 + std::uint32_t(motion);
            spec.page = page;
            spec.motion = motion;
            spec.width = 480;
            spec.height = 400;
            spec.frameCount = 9;
            spec.expected = expected;
            const Sequence sequence = makeSequence(spec);
            SCOPED_TRACE(
                qPrintable(QStringLiteral("%1 %2 hint %3 %4")
                               .arg(name(page), name(motion))
                               .arg(expected.given ? expected.factor : 0)
                               .arg(automatic ? QStringLiteral("automatic") : QStringLiteral("manual"))));
            const Replay r = replay(sequence, 32768, automatic);
            EXPECT_EQ(r.wrongAppends, 0);
            EXPECT_EQ(r.lastAcceptedOffset, r.reach) << "content ended early";
            ASSERT_TRUE(r.merged);
            EXPECT_TRUE(
                sameImage(*r.merged, sequence.groundTruth(r.firstAcceptedOffset, r.lastAcceptedOffset)));
        }
}
INSTANTIATE_TEST_SUITE_P(ScrollingCaptureCorpus, NumberedRowsReplay,
                         ::testing::Combine(::testing::Values(PageClass::numberedLines,
                                                              PageClass::numberedColumn),
                                            ::testing::Values(none, exact, ExpectedStep{true, 0.2, true},
                                                              ExpectedStep{true, 0.3, true})));

// Rows of one text with a running number under a bar that stays, stepped up by whole rows: they
// look as still as the bar down to the band detection's limit, which then saw no bar, and the
// first step, though proven on every row below the bar, took the bar's rows into the tall image
// in place of as many of the page's. The rows that stay above those matched are the bar.
TEST(ScrollingCaptureCorpus, KeepsABarOverRowsOfOneTextOutOfThePage) {
    const Sequence sequence = sequenceOf(
        ListedSequence{10, {PageClass::numberedColumn, Motion::scrollUpFirst, 480, 400, 1, none}}, 2);
    const Replay r = replay(sequence);
    EXPECT_EQ(r.wrongAppends, 0);
    EXPECT_EQ(r.appended, 1);
    EXPECT_EQ(r.direction, ScrollingCaptureMergeDirection::appendFromTop);
    ASSERT_TRUE(r.merged);
    EXPECT_TRUE(sameImage(*r.merged, sequence.groundTruth(r.firstAcceptedOffset, r.lastAcceptedOffset)));
    EXPECT_EQ(timesShown(*r.merged, sequence.header), 1) << "the bar";
}

// Two frames that differ only in the digits of their numbers are no repeated screen, though every
// sampled block of them is equal.
TEST(ScrollingCaptureCorpus, FramesThatDifferInTheirNumbersOnlyAreNoDuplicate) {
    SequenceSpec spec;
    spec.page = PageClass::numberedLines;
    spec.motion = Motion::smallSteps;
    spec.width = 600;
    spec.height = 800;
    spec.frameCount = 2;
    const Sequence sequence = makeSequence(spec);
    ASSERT_EQ(sequence.frames[1].offset % sequence.rowPitch, 0);
    for (const bool automatic : {false, true}) {
        ScrollingCaptureStitcher stitcher(240);
        ASSERT_TRUE(stitcher.start(sequence.frames[0].image));
        const auto update = stitcher.append(
            sequence.frames[1].image, {.maxOutputHeight = 32768, .allowsSettledPartialStep = automatic});
        ASSERT_TRUE(update);
        EXPECT_EQ(update->outcome, ScrollingCaptureStitchOutcome::appended(sequence.frames[1].offset));
        EXPECT_FALSE(update->likelyReachedBoundary);
    }
}

// Where every row of the page is the same, no shift can be told from another: nothing is
// appended, and the refusal says why.
TEST(ScrollingCaptureCorpus, RefusesContentThatRepeatsRowForRow) {
    QImage page(300, 2000, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int y = 4; y < page.height(); y += 18)
        for (int x = 10; x < 200; x += 7)
            for (int k = 0; k < 9; ++k)
                page.setPixel(x, y + k, qRgb(20, 20, 20));
    const QImage first = page.copy(0, 0, 300, 400);
    const QImage second = page.copy(0, 81, 300, 400);
    ScrollingCaptureStitcher stitcher(240);
    ASSERT_TRUE(stitcher.start(first));
    const auto update = stitcher.append(second, {.maxOutputHeight = 32768, .expectedSignedDelta = 31});
    ASSERT_TRUE(update);
    EXPECT_EQ(update->outcome.kind, ScrollingCaptureStitchOutcome::Kind::ignoredAlignmentFailed);
    EXPECT_EQ(update->safety.reason, QStringLiteral("periodic-content"));
    EXPECT_EQ(stitcher.outputHeight(), 400);
}

// A frame prepared ahead changes no decision. Each frame is prepared first as its twin (the live
// stream's repeat of it, in bytes of its own), or as a frame one pixel off it (not used), or as
// that frame and then its twin; then it is stitched, beside a stitcher that never prepares.
TEST(ScrollingCaptureCorpus, AFramePreparedAheadChangesNoDecision) {
    for (const CorpusCase& c : {
             CorpusCase{PageClass::stickyLater, Motion::variableSteps, 480, 400, 1, exact},
             CorpusCase{PageClass::spinner, Motion::variableSteps, 560, 420, 1, exact},
             CorpusCase{PageClass::stickyHeaderFooter, Motion::pauses, 600, 500, 1, none},
             CorpusCase{PageClass::table, Motion::scrollUpMidway, 480, 400, 1, exact},
             CorpusCase{PageClass::chat, Motion::largeSteps, 1200, 800, 2, exact},
         }) {
        const Sequence sequence = sequenceOf(c, 11);
        SCOPED_TRACE(qPrintable(traceOf(c, 11)));
        ScrollingCaptureStitcher plain(240), ahead(240);
        ASSERT_TRUE(plain.start(sequence.frames.front().image));
        ASSERT_TRUE(ahead.start(sequence.frames.front().image));
        const Frame* last = &sequence.frames.front();
        for (size_t i = 1; i < sequence.frames.size(); ++i) {
            SCOPED_TRACE(i);
            const Frame& frame = sequence.frames[i];
            QImage off = frame.image.copy();
            off.setPixel(off.width() / 2, off.height() / 2,
                         off.pixel(off.width() / 2, off.height() / 2) ^ 0x40);
            if (i % 3 != 1)
                ahead.prepare(off);
            if (i % 3 != 0)
                ahead.prepare(frame.image.copy());
            const auto step = sequence.expectedStep(*last, frame);
            const auto a = plain.append(frame.image, {.maxOutputHeight = 32768,
                                                      .expectedSignedDelta = step,
                                                      .expectedDeltaIsHint = c.expected.hint});
            const auto b = ahead.append(frame.image, {.maxOutputHeight = 32768,
                                                      .expectedSignedDelta = step,
                                                      .expectedDeltaIsHint = c.expected.hint});
            ASSERT_TRUE(a && b);
            EXPECT_EQ(ahead.lastAppendTimings().preparedAhead, i % 3 != 0);
            EXPECT_EQ(b->outcome, a->outcome);
            EXPECT_EQ(b->safety, a->safety);
            EXPECT_EQ(b->outputHeight, a->outputHeight);
            EXPECT_EQ(b->matchFailureCount, a->matchFailureCount);
            EXPECT_EQ(b->likelyReachedBoundary, a->likelyReachedBoundary);
            ASSERT_EQ(b->alignmentDebug.has_value(), a->alignmentDebug.has_value());
            if (a->alignmentDebug) {
                EXPECT_EQ(b->alignmentDebug->path, a->alignmentDebug->path);
                EXPECT_EQ(b->alignmentDebug->visionAgreementCount, a->alignmentDebug->visionAgreementCount);
                EXPECT_EQ(b->alignmentDebug->appendDeltaY, a->alignmentDebug->appendDeltaY);
            }
            if (a->outcome.kind == ScrollingCaptureStitchOutcome::Kind::appended)
                last = &frame;
        }
        const auto merged = plain.mergedImage();
        const auto mergedAhead = ahead.mergedImage();
        ASSERT_TRUE(merged && mergedAhead);
        EXPECT_TRUE(sameImage(*mergedAhead, *merged));
    }
}
