// The pure pieces of a scrolling-capture session: model, metrics, layout, ring, scheduler, loop.
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureChromeLayout.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureChromePanel.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureChromeViews.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureCommitScheduler.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureFrameRing.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureFrameSource.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureRefreshLoop.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureSessionMetrics.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureSessionModel.h"
#include "support/FakeScreenCaptureBackend.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoroTimer>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using Phase = ScrollingCapturePhase;

// The rows fix how three answers follow from the phase plus two flags and a count. Locking comes
// with finalizing and saving, finishing is open while capturing or stopped, and toggling
// auto-scroll needs the capturing phase, no stop in progress, and either one accepted frame or
// auto-scroll already running.
TEST(ScrollingCaptureSessionModel, DerivedPermissionsFollowPhaseFramesAndAutoScrollFlags) {
    struct Case {
        Phase phase;
        qint64 frames;
        bool autoScrolling, stopping;
        bool locked, canFinish, canToggle;
    };
    const Case cases[] = {
        {Phase::ready, 0, false, false, false, false, false},
        {Phase::capturing, 0, false, false, false, true, false},
        {Phase::capturing, 1, false, false, false, true, true},
        {Phase::capturing, 0, true, false, false, true, true},
        {Phase::capturing, 5, true, true, false, true, false},
        {Phase::stopped, 3, false, false, false, true, false},
        {Phase::finalizing, 3, false, false, true, false, false},
        {Phase::saving, 3, false, false, true, false, false},
    };
    // A fresh model per row keeps one row's flags from leaking into the next.
    for (const Case& c : cases) {
        ScrollingCaptureSessionModel model(QRectF(0, 0, 10, 10));
        model.setPhase(c.phase);
        model.setAcceptedFrameCount(c.frames);
        model.setAutoScrolling(c.autoScrolling);
        model.setAutoScrollStopping(c.stopping);
        EXPECT_EQ(model.isInteractionLocked(), c.locked) << int(c.phase);
        EXPECT_EQ(model.canFinishCapture(), c.canFinish) << int(c.phase);
        // The frame count goes into the failure text as well, because several rows share the
        // capturing phase and the phase number alone would not tell them apart.
        EXPECT_EQ(model.canToggleAutoScroll(), c.canToggle) << int(c.phase) << " " << c.frames;
    }
}

TEST(ScrollingCaptureSessionModel, AnnouncesOnlyRealChangesAndStandardizesItsRect) {
    // Negative sizes describe a drag up and to the left. Standardizing moves the origin to the
    // opposite corner: 100 - 40 = 60, 100 - 20 = 80, with a size of 40 by 20.
    ScrollingCaptureSessionModel model(QRectF(100, 100, -40, -20));
    EXPECT_EQ(model.selectedRect, QRectF(60, 80, 40, 20));
    QSignalSpy spy(&model, &ScrollingCaptureSessionModel::willChange);
    // A new model already is in the ready phase with no message, so both setters meet an equal
    // value and must stay silent.
    model.setPhase(Phase::ready);
    model.setMessage(std::nullopt);
    EXPECT_EQ(spy.count(), 0);
    model.setMessage(ScrollingCaptureMessage::reachedBottom);
    // Repeating the same message adds no signal, which keeps observers from refreshing for
    // nothing; the count stays at the one real change.
    model.setMessage(ScrollingCaptureMessage::reachedBottom);
    EXPECT_EQ(spy.count(), 1);
}

TEST(ScrollingCaptureSessionModel, ShowHintsIsTrueUnlessABooleanSaysOtherwise) {
    TempHome home;
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    EXPECT_TRUE(ScrollingCaptureConfiguration::showHints.readExactly(defaults));
    // A string sits where a boolean belongs. The read does not coerce it: "no" is ignored and the
    // default of true holds until a real false is written.
    defaults.set(ScrollingCaptureConfiguration::showHints.name(), QStringLiteral("no"));
    EXPECT_TRUE(ScrollingCaptureConfiguration::showHints.readExactly(defaults));
    ScrollingCaptureConfiguration::showHints.write(defaults, false);
    EXPECT_FALSE(ScrollingCaptureConfiguration::showHints.readExactly(defaults));
}

TEST(ScrollingCaptureSessionMetrics, SummaryOfAQuietSessionAndRoundedAverages) {
    ScrollingCaptureSessionMetrics quiet(100);
    EXPECT_FALSE(quiet.hadActivity());
    // The duration is the end time minus the start given to the constructor: 101.234 - 100 =
    // 1.234, printed with two decimals as 1.23.
    auto c = quiet.summaryContext(QStringLiteral("cancelled"), 101.234);
    // The number of keys is pinned even for a session without activity, so adding or removing a
    // summary field means changing this count too.
    EXPECT_EQ(c.size(), 50);
    EXPECT_EQ(c["durationSeconds"], "1.23");
    // With no samples an average has nothing to divide by; it reports zero in the format of its
    // field, "0" for milliseconds and "0.00" for confidence.
    EXPECT_EQ(c["refreshAvgMs"], "0");
    EXPECT_EQ(c["refreshReasons"], "none");
    EXPECT_EQ(c["matcherConfidenceAvg"], "0.00");
    EXPECT_EQ(c["livePreviewGapAvgMs"], "0");

    ScrollingCaptureSessionMetrics m(0);
    const ScrollingCaptureStitchSafety safe;
    const auto ok = ScrollingCaptureStitchOutcome::of(ScrollingCaptureStitchOutcome::Kind::initialized);
    // The fifth argument is the total time that feeds the refresh average, here 2 and then 3;
    // failures add their own total to the same sum and count.
    m.recordRefreshSuccess(QStringLiteral("b"), 1, 1, 1, 2, ok, std::nullopt, safe);
    m.recordRefreshSuccess(QStringLiteral("b"), 1, 1, 1, 3, ok, std::nullopt, safe);
    m.recordRefreshFailure(QStringLiteral("a"), 0, 0, 2); // 7 / 3 = 2.33
    m.recordLivePreviewFramePublished(10.0, 0);
    c = m.summaryContext(QStringLiteral("copied"), 1);
    EXPECT_TRUE(m.hadActivity());
    // Reasons come out sorted by name and not in order of arrival: b was recorded first and twice,
    // yet a leads.
    EXPECT_EQ(c["refreshReasons"], "a=1,b=2");
    EXPECT_EQ(c["refreshAvgMs"], "2");
    // A single published frame still reports an average gap of zero.
    EXPECT_EQ(c["livePreviewGapAvgMs"], "0");
    m.recordRefreshFailure(QStringLiteral("a"), 0, 0, 3); // 10 / 4 = 2.5
    EXPECT_EQ(m.summaryContext(QStringLiteral("x"), 1)["refreshAvgMs"], "3");
    // Halves round away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3. Rounding half
    // up would give -2 here.
    EXPECT_EQ(scrollingCaptureRound(-2.5), -3);
}

TEST(ScrollingCaptureSessionMetrics, AlignmentFailureStreakSurvivesNoMovementAndEndsOnAppend) {
    using K = ScrollingCaptureStitchOutcome::Kind;
    ScrollingCaptureSessionMetrics m(0);
    const auto record = [&](ScrollingCaptureStitchOutcome o) {
        m.recordRefreshSuccess(QStringLiteral("r"), 0, 0, 0, 0, o, std::nullopt, {});
    };
    // Three failures, then a pass without movement, then a fourth failure. The pass without
    // movement neither counts nor resets, so the streak reaches 4 and not 3 or 1.
    for (int i = 0; i < 3; ++i)
        record(ScrollingCaptureStitchOutcome::of(K::ignoredAlignmentFailed));
    record(ScrollingCaptureStitchOutcome::of(K::ignoredNoMovement));
    record(ScrollingCaptureStitchOutcome::of(K::ignoredAlignmentFailed));
    EXPECT_EQ(m.alignmentFailureStreakMax, 4);
    record(ScrollingCaptureStitchOutcome::appended(40));
    // Only the running streak is checked here; the maximum is a separate field that was read
    // before the append.
    EXPECT_EQ(m.currentAlignmentFailureStreak, 0);
    m.finalizingStartedAt = 1.0;
    // Times are in seconds and the total in milliseconds: 1.2504 - 1.0 is 250.4 ms, rounded to
    // 250. Completing also clears the start time, so the same span cannot be counted again.
    m.recordFinalizingCompleted(1.2504);
    EXPECT_EQ(m.finalizingDurationTotalMs, 250);
    EXPECT_FALSE(m.finalizingStartedAt);
}

namespace L = ScrollingCaptureChromeLayout;

TEST(ScrollingCaptureChromeLayout, BarsGoBelowAboveOrInsideAndStayInsideTheMargins) {
    // Layout coordinates grow upward, so an origin is the bottom left corner and "below" means a
    // smaller y. A 40 high bar under a selection starting at 300 lands at 300 - 8 - 40 = 252.
    const QRectF v(0, 0, 1000, 800);
    const QSizeF bar(200, 40);
    // Room below: 8 under the selection.
    EXPECT_EQ(L::barOrigin(bar, QRectF(300, 300, 400, 200), v, L::HorizontalAnchor::center),
              QPointF(400, 252));
    // Near the bottom: 8 above it.
    EXPECT_EQ(L::barOrigin(bar, QRectF(300, 20, 400, 200), v, L::HorizontalAnchor::center),
              QPointF(400, 228));
    // Filling the screen: inside, 56 above the bottom edge.
    EXPECT_EQ(L::barOrigin(bar, QRectF(0, 0, 1000, 800), v, L::HorizontalAnchor::center), QPointF(400, 56));
    // Near the right edge: pushed left; wider than the frame: the left margin.
    EXPECT_EQ(L::barOrigin(bar, QRectF(850, 300, 150, 100), v, L::HorizontalAnchor::center).x(), 792);
    // The right limit would be 1000 - 990 - 8 = 2, left of the left margin. The left margin has to
    // win when the two limits cross, which gives 8.
    EXPECT_EQ(L::barOrigin(QSizeF(990, 40), QRectF(300, 300, 100, 100), v, L::HorizontalAnchor::center).x(),
              8);
}

TEST(ScrollingCaptureChromeLayout, StartBarHelpCardMessageAndPill) {
    const QRectF v(0, 0, 1000, 800);
    const QSizeF start(120, 40), help(100, 40);
    // Wide selection: help right-aligned with it.
    auto [s1, h1] = L::startBarOrigins(start, help, QRectF(200, 300, 600, 200), v);
    // The start button is centred on the selection: 200 + (600 - 120) / 2 = 440. The help button
    // ends where the selection ends: 800 - 100 = 700.
    EXPECT_EQ(s1, QPointF(440, 252));
    EXPECT_EQ(h1, QPointF(700, 252));
    // Narrow selection: 8 right of the start button; at the right edge, 8 left of it.
    auto [s2, h2] = L::startBarOrigins(start, help, QRectF(450, 300, 100, 200), v);
    EXPECT_EQ(h2.x(), s2.x() + 120 + 8);
    auto [s3, h3] = L::startBarOrigins(start, QSizeF(100, 30), QRectF(880, 300, 100, 200), v);
    // The start button sits at 870, so help on its right would run from 998 past the screen edge
    // and flips to the left side.
    EXPECT_EQ(h3.x(), s3.x() - 8 - 100);
    // Buttons of different heights share a centre line: (40 - 30) / 2 = 5.
    EXPECT_EQ(h3.y(), s3.y() + 5);
    // Help card under the help button, right edges level; above when there is no room.
    EXPECT_EQ(L::helpCardOrigin(QSizeF(320, 150), QRectF(600, 200, 100, 40), v), QPointF(380, 42));
    // Under the button the card would start at 60 - 8 - 150 = -98, off the screen, so it goes
    // above: 60 + 40 + 8 = 108.
    EXPECT_EQ(L::helpCardOrigin(QSizeF(320, 150), QRectF(600, 60, 100, 40), v), QPointF(380, 108));
    // Message above the selection, or inside under its top edge.
    EXPECT_EQ(L::messageOrigin(QSizeF(200, 30), QRectF(300, 300, 400, 200), v), QPointF(400, 508));
    // The selection ends at 790 and a message above it would reach 828 on an 800 high screen.
    // Inside, it hangs 8 under the top edge: 790 - 8 - 30 = 752.
    EXPECT_EQ(L::messageOrigin(QSizeF(200, 30), QRectF(300, 500, 400, 290), v), QPointF(400, 752));
    // Pill 12 above the bottom edge, lower in a selection barely taller than it.
    EXPECT_EQ(L::pillOrigin(QSizeF(100, 34), QRectF(300, 300, 400, 200)), QPointF(450, 312));
    // The 12 point gap shrinks to whatever height is left over the pill: 44 - 34 = 10 here.
    EXPECT_EQ(L::pillOrigin(QSizeF(100, 34), QRectF(300, 300, 400, 44)), QPointF(450, 310));
    // The selection is shorter than the pill, so the leftover is negative. The gap stops at zero
    // and the pill never drops below the selection's bottom edge.
    EXPECT_EQ(L::pillOrigin(QSizeF(100, 34), QRectF(300, 300, 400, 20)), QPointF(450, 300));
}

TEST(ScrollingCaptureChromeLayout, PreviewWidthHeightAndSide) {
    // The three widths fit six tenths of the selection width, held between 160 and 360: 60 is
    // raised to 160, 400 gives 240, and 600 is cut to 360.
    EXPECT_EQ(L::previewWidth(100), 160);
    EXPECT_EQ(L::previewWidth(400), 240);
    EXPECT_EQ(L::previewWidth(1000), 360);
    const QRectF v(0, 50, 1000, 750); // visible frame above a 50-point dock
    // The preview grows upward from the selection's bottom edge, so its limit is the distance from
    // there to the top of the visible frame: 800 - 300 = 500.
    EXPECT_EQ(L::previewMaxHeight(QRectF(100, 300, 400, 200), v), 500);
    // The bottom edge is first lifted to the visible frame's own bottom at 50, which leaves 800 -
    // 50 = 750.
    EXPECT_EQ(L::previewMaxHeight(QRectF(100, 0, 400, 200), v), 750); // under the dock
    EXPECT_EQ(L::previewMaxHeight(QRectF(100, 780, 400, 10), v), 80); // minimum
    // Content without height still yields a frame one point high, never an empty rectangle.
    EXPECT_EQ(L::previewFrame(QRectF(100, 300, 400, 200), v, 0), QRectF(760, 300, 240, 1));
    EXPECT_EQ(L::previewFrame(QRectF(100, 300, 400, 200), v, 5000), QRectF(760, 300, 240, 500));
    // At the right side with room on the left: the left edge; no room either side: stays right.
    EXPECT_EQ(L::previewFrame(QRectF(500, 300, 480, 200), v, 100).x(), 0);
    // Only 100 points are free on the left and 20 on the right, too few for a width of 360. This
    // function then accepts covering the selection; previewFrameBeside does not.
    EXPECT_EQ(L::previewFrame(QRectF(100, 300, 880, 200), v, 100).x(), 640);
}

// Out of the region where the screen has room: the first free place beside it, clear of what is
// placed already; none when it fills the screen.
TEST(ScrollingCaptureChromeLayout, FreePlacesBesideTheSelection) {
    const QRectF v(0, 0, 1000, 800);
    const QSizeF item(200, 40);
    const QRectF s(300, 300, 400, 200);
    // The order of the list is the order of preference, because firstFreeOrigin takes the first
    // entry that passes.
    const auto around = L::aroundSelection(item, s, v);
    ASSERT_EQ(around.size(), 4u);
    EXPECT_EQ(around[0], QPointF(400, 252)); // below
    EXPECT_EQ(around[1], QPointF(400, 508)); // above
    EXPECT_EQ(around[2], QPointF(708, 300)); // right
    EXPECT_EQ(around[3], QPointF(92, 300));  // left
    EXPECT_EQ(L::firstFreeOrigin(item, around, s, v), around[0]);
    // An item already placed at the first spot rules it out, so the search moves on to the place
    // above.
    EXPECT_EQ(L::firstFreeOrigin(item, around, s, v, {QRectF(400, 252, 200, 40)}), around[1]);
    // At the top of the screen the place above is off the margins.
    const QRectF top(300, 300, 400, 495);
    EXPECT_EQ(L::firstFreeOrigin(item, {QPointF(400, 803), QPointF(400, 252)}, top, v), QPointF(400, 252));
    // Inside the selection never counts; the whole screen leaves nothing.
    EXPECT_EQ(L::firstFreeOrigin(item, {QPointF(400, 400)}, s, v), std::nullopt);
    EXPECT_EQ(L::firstFreeOrigin(item, L::aroundSelection(item, v, v), v, v), std::nullopt);
}

TEST(ScrollingCaptureChromeLayout, PreviewBesideTheSelection) {
    const QRectF v(0, 0, 1000, 800);
    // The usual frame where it is clear of the selection.
    EXPECT_EQ(L::previewFrameBeside(QRectF(100, 300, 400, 200), v, 240, 100), QRectF(760, 300, 240, 100));
    // Wide: as narrow as the room on the wider side, its height following the width.
    EXPECT_EQ(L::previewFrameBeside(QRectF(100, 300, 780, 200), v, 360, 360), QRectF(888, 300, 112, 112));
    // The left side is wider, 120 against 80. Less the gap of 8 it gives a width of 112, and the
    // height scales by the same factor.
    EXPECT_EQ(L::previewFrameBeside(QRectF(120, 300, 800, 200), v, 360, 360), QRectF(0, 300, 112, 112));
    // As wide as the screen: above it, else below it, at the right edge.
    EXPECT_EQ(L::previewFrameBeside(QRectF(0, 300, 1000, 200), v, 360, 720), QRectF(640, 508, 360, 284));
    // Above the selection only 800 - 780 = 20 points remain, so the preview goes below: from the
    // margin at 8 up to 300 - 8 = 292, a height of 284. The width stays 360 while the height is
    // cut.
    EXPECT_EQ(L::previewFrameBeside(QRectF(0, 300, 1000, 480), v, 360, 720), QRectF(640, 8, 360, 284));
    EXPECT_EQ(L::previewFrameBeside(v, v, 360, 360), std::nullopt);
}

TEST(ScrollingCaptureFrameRing, KeepsTheNewestEightAndTracksCommits) {
    ScrollingCaptureFrameRing ring(8);
    EXPECT_FALSE(ring.latestFrame(std::nullopt));
    for (int i = 1; i <= 9; ++i)
        ring.append({i, QImage(), double(i), std::nullopt});
    ASSERT_EQ(ring.frames().size(), 8u);
    // Nine frames into eight places: the oldest falls out and numbering continues, so the front is
    // frame 2.
    EXPECT_EQ(ring.frames().front().sequenceNumber, 2);
    EXPECT_EQ(ring.latest()->sequenceNumber, 9);
    // The argument is a sequence number already dealt with. Nothing is newer than 9, so there is
    // no frame to return.
    EXPECT_FALSE(ring.latestFrame(9));
    EXPECT_EQ(ring.latestFrame(std::nullopt)->sequenceNumber, 9);
    // Asking for something after 4 returns the newest frame and not the next one; those in between
    // are skipped.
    EXPECT_EQ(ring.latestFrame(4)->sequenceNumber, 9);
    ring.markCommitted(5);
    // The commit mark only moves forward. A late 3 after 5, or no number at all, leaves it at 5,
    // so an older commit cannot make newer frames look uncommitted.
    ring.markCommitted(3);
    ring.markCommitted(std::nullopt);
    EXPECT_EQ(ring.lastCommittedSequenceNumber(), 5);
    // Resetting drops the commit mark along with the frames; a mark left behind would hide the low
    // numbers of a restarted source.
    ring.reset();
    EXPECT_FALSE(ring.lastCommittedSequenceNumber());
    EXPECT_TRUE(ring.frames().empty());
}

// A commit takes only a frame that repeats the one before it, both grabbed after the scrolling:
// a frame grabbed mid-repaint differs from its neighbours and never qualifies.
TEST(ScrollingCaptureFrameRing, SettledFrameRepeatsItsPredecessorGrabbedAfterTheScroll) {
    // Torn rows are painted from the top in a third colour, so a torn image matches neither page.
    const auto image = [](QRgb colour, int tornRows = 0) {
        QImage i(8, 8, QImage::Format_RGB32);
        i.fill(colour);
        for (int y = 0; y < tornRows; ++y)
            for (int x = 0; x < 8; ++x)
                i.setPixel(x, y, qRgb(9, 9, 9));
        return i;
    };
    const QRgb oldPage = qRgb(10, 10, 10), newPage = qRgb(200, 200, 200);
    struct Case {
        const char* name;
        std::vector<ScrollingCaptureFrame> frames;
        // Sequence number of the last commit. It limits the frame that is returned, not its
        // predecessor, which may already be committed.
        std::optional<qint64> after;
        // Earliest grab time, applied to both frames of a pair. With 1.01, a pair at 1.0 and 1.03
        // fails because its first half is too old.
        double notBefore;
        std::optional<qint64> expected;
    };
    const std::vector<Case> cases{
        {"two identical grabs", {{1, image(oldPage), 1.0, {}}, {2, image(oldPage), 1.03, {}}}, {}, 0, 2},
        {"newest is torn: the settled pair before it",
         {{1, image(newPage), 1.0, {}}, {2, image(newPage), 1.03, {}}, {3, image(newPage, 3), 1.06, {}}},
         {},
         0,
         2},
        {"torn then settled",
         {{1, image(newPage, 3), 1.0, {}}, {2, image(newPage), 1.03, {}}, {3, image(newPage), 1.06, {}}},
         {},
         0,
         3},
        {"every frame differs", {{1, image(oldPage), 1.0, {}}, {2, image(newPage, 3), 1.03, {}}}, {}, 0, {}},
        {"pair grabbed before the scroll",
         {{1, image(oldPage), 1.0, {}}, {2, image(oldPage), 1.03, {}}},
         {},
         1.01,
         {}},
        {"a frame dropped between them",
         {{1, image(oldPage), 1.0, {}}, {3, image(oldPage), 1.06, {}}},
         {},
         0,
         {}},
        {"already committed", {{1, image(oldPage), 1.0, {}}, {2, image(oldPage), 1.03, {}}}, 2, 0, {}},
        {"predecessor committed, frame not",
         {{1, image(oldPage), 1.0, {}}, {2, image(oldPage), 1.03, {}}},
         1,
         0,
         2},
        {"null images never match", {{1, QImage(), 1.0, {}}, {2, QImage(), 1.03, {}}}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        ScrollingCaptureFrameRing ring(8);
        for (const auto& f : c.frames)
            ring.append(f);
        const auto settled = ring.latestSettledFrame(c.after, c.notBefore);
        // Comparing optional numbers lets one check cover both outcomes: the expected frame, or
        // none.
        EXPECT_EQ(settled ? std::optional<qint64>(settled->sequenceNumber) : std::nullopt, c.expected)
            << c.name;
    }
}

TEST(ScrollingCaptureFrameStability, StableOnlyAfterATenthOfASecondWithoutChange) {
    QImage a(64, 64, QImage::Format_RGB32), b(64, 64, QImage::Format_RGB32), c(64, 64, QImage::Format_RGB32);
    a.fill(Qt::black);
    b.fill(Qt::white);
    c.fill(qRgb(0, 0, 0));
    for (int x = 0; x < 32; ++x) // a mean grey difference of exactly 0.5: no change
        c.setPixel(x, 0, qRgb(64, 64, 64));
    ScrollingCaptureFrameStability s;
    EXPECT_FALSE(s.observe(a, 1.0));
    // White after black is a change and restarts the clock at 2.0. At 2.05 only 50 ms have passed;
    // at 2.15 the picture has held for 150 ms.
    EXPECT_FALSE(s.observe(b, 2.0));
    EXPECT_FALSE(s.observe(b, 2.05));
    EXPECT_TRUE(s.observe(b, 2.15));
    ScrollingCaptureFrameStability t;
    t.observe(a, 1.0);
    // The slightly different picture does not restart the clock, so 0.2 s count as stillness.
    EXPECT_TRUE(t.observe(c, 1.2));
}

TEST(ScrollingCaptureFrameSource, ThrottlesToThePreviewRateAndNumbersEachStart) {
    FakeScreenCaptureBackend backend;
    ScrollingCaptureFrameSource source(backend, 0);
    // A rate of zero falls back to one frame a second and avoids a division by zero.
    EXPECT_DOUBLE_EQ(source.minimumPublishInterval(), 1.0);
    ScrollingCaptureFrameSource live(backend, 30);
    std::vector<qint64> numbers;
    QImage image(4, 4, QImage::Format_RGB32);
    PreparedAreaCaptureContext context;
    live.start(
        context, StreamConfiguration{}, [&](ScrollingCaptureFrame f) { numbers.push_back(f.sequenceNumber); },
        [](QString) {});
    live.deliver(image, 10.0, 10.000);
    live.deliver(image, 10.02, 10.020); // 20 ms later: dropped
    // This is 40 ms after the last published frame, above the 33 ms of a rate of 30. The dropped
    // frame at 10.020 does not push the clock on; otherwise this one would be dropped as well.
    live.deliver(image, 10.04, 10.040);
    live.deliver(image, 0, 10.2); // no capture time: dropped
    // Dropped frames use up no number, so the published sequence has no gaps. The ring relies on
    // consecutive numbers to recognise neighbours.
    EXPECT_EQ(numbers, (std::vector<qint64>{1, 2}));
    live.start(
        context, StreamConfiguration{}, [&](ScrollingCaptureFrame f) { numbers.push_back(f.sequenceNumber); },
        [](QString) {});
    live.deliver(image, 11.0, 11.0);
    // Each start counts from 1 again, so numbers from different runs must not be compared.
    EXPECT_EQ(numbers.back(), 1);
    live.stop();
}

TEST(ScrollingCaptureCommitScheduler, CoalescesWaitingRequestsAndRunsOneAtATime) {
    // These locals are declared before the scheduler because its callbacks hold references to
    // them; they have to outlive it.
    int coalesced = 0;
    std::vector<qint64> ran;
    bool release = false;
    ScrollingCaptureCommitScheduler scheduler(
        [&] { ++coalesced; },
        [&](ScrollingCaptureCommitScheduler::Request r) -> QCoro::Task<void> {
            ran.push_back(r.sequenceNumber);
            // Only the first request is held back, which keeps a commit running while the later
            // ones queue up.
            while (!release && r.sequenceNumber == 1) {
                // The pause lambda captures nothing and takes its delay by value, so its coroutine
                // does not depend on the temporary lambda that started it.
                auto pause = [](int ms) -> QCoro::Task<void> {
                    QTimer t;
                    t.setSingleShot(true);
                    t.start(ms);
                    auto w = qCoro(t).waitForTimeout();
                    co_await w;
                }(5);
                co_await pause;
            }
        });
    EXPECT_EQ(scheduler.schedule(QStringLiteral("a"), std::nullopt).sequenceNumber, 1);
    // The first request must have begun before more are scheduled; while still waiting it could
    // itself be replaced and change the counts below.
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 1; }));
    scheduler.schedule(QStringLiteral("b"), 10);
    scheduler.schedule(QStringLiteral("c"), 20);
    const auto third = scheduler.schedule(QStringLiteral("d"), 30);
    EXPECT_EQ(third.sequenceNumber, 4);
    // One place is kept for waiting work: c replaces b and d replaces c, two replacements. Each
    // still used up a number, so d is 4 and the runs are 1 and 4.
    EXPECT_EQ(coalesced, 2);
    release = true;
    ASSERT_TRUE(waitUntil([&] { return !scheduler.hasPendingWork(); }));
    EXPECT_EQ(ran, (std::vector<qint64>{1, 4}));

    scheduler.schedule(QStringLiteral("e"), std::nullopt);
    // Scheduling does not run the request at once, so a cancel before control returns to the event
    // loop stops it from ever starting.
    scheduler.cancel();
    EXPECT_FALSE(scheduler.hasPendingWork());
    // Spinning the event loop gives a request that survived the cancel the chance to show up in
    // the list.
    QTest::qWait(30);
    EXPECT_EQ(ran.size(), 2u);
}

TEST(ScrollingCaptureCommitFrameNormalizer, KeepsRefusesOrPromotesToTheOutputSize) {
    const QSizeF area(400, 300);
    QImage exact(800, 600, QImage::Format_RGB32), short_(798, 600, QImage::Format_RGB32),
        small(400, 300, QImage::Format_RGB32);
    exact.fill(Qt::red);
    short_.fill(Qt::red);
    small.fill(Qt::red);
    // The expected capture size is the area times the capture scale: 400 by 300 at 2 is 800 by
    // 600, an exact match.
    const auto kept = ScrollingCaptureCommitFrameNormalizer::normalize(exact, area, 2, 1, std::nullopt);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->constBits(), exact.constBits()); // unchanged, not copied
    // Two columns short is refused, not stretched: resampling is kept for frames that match their
    // own scale exactly.
    EXPECT_FALSE(ScrollingCaptureCommitFrameNormalizer::normalize(short_, area, 2, 1, std::nullopt));
    // The frame is exact for a capture scale of 1, but the output scale is 2, so it is enlarged to
    // 800 by 600.
    const auto promoted = ScrollingCaptureCommitFrameNormalizer::normalize(small, area, 1, 2, std::nullopt);
    ASSERT_TRUE(promoted);
    EXPECT_EQ(promoted->size(), QSize(800, 600));
    EXPECT_FALSE(ScrollingCaptureCommitFrameNormalizer::normalize(small, QSizeF(0, 300), 1, 2, std::nullopt));
}

TEST(ScrollingCaptureRefreshLoop, DecisionsOfOnePass) {
    namespace R = ScrollingCaptureRefreshLoop;
    using D = R::Decision;
    // The accepted step is in pixels and the result in points, so 100 pixels at scale 2 count as
    // 50 points. A large step, or none accepted yet, gives 42.
    EXPECT_EQ(R::forcedRefreshScrollPoints(100, 2), 28);
    EXPECT_EQ(R::forcedRefreshScrollPoints(200, 1), 42);
    EXPECT_EQ(R::forcedRefreshScrollPoints(std::nullopt, 2), 42);
    struct Case {
        const char* name;
        double sinceScroll;
        std::optional<double> sinceRefresh;
        double pending;
        std::optional<int> accepted;
        bool refreshing, liveFrame;
        D decision;
    };
    // The rows bracket the time limits: scrolling counts as settled between 0.04 and 0.06 s after
    // the last event, sooner once a step was accepted, and as quiet somewhere from 0.1 to 0.3 s. A
    // running refresh blocks any commit, and quiet then ends the loop.
    const Case cases[] = {
        {"small scroll, still busy", 0.1, std::nullopt, 2, std::nullopt, false, false, D::keepPolling},
        {"small scroll, quiet", 0.3, std::nullopt, 2, std::nullopt, false, false, D::end},
        {"settled, spacing elapsed", 0.06, 1.0, 10, std::nullopt, false, false, D::commitLivePreview},
        {"not settled yet", 0.04, 1.0, 10, std::nullopt, false, false, D::keepPolling},
        {"settled sooner after a step", 0.035, 1.0, 8, 40, false, false, D::commitLivePreview},
        {"settled, spacing not elapsed", 0.06, 0.05, 10, std::nullopt, false, false, D::keepPolling},
        {"forced with a live frame skips spacing", 0.0, 0.01, 42, std::nullopt, false, true,
         D::commitLivePreview},
        {"forced without a live frame keeps spacing", 0.0, 0.01, 42, std::nullopt, false, false,
         D::keepPolling},
        {"refresh running", 0.1, 1.0, 50, std::nullopt, true, true, D::keepPolling},
        {"refresh running, quiet", 0.3, 1.0, 50, std::nullopt, true, true, D::end},
        {"quiet with pending scroll", 0.3, 1.0, 5, std::nullopt, false, false, D::commitLatestFrame},
    };
    for (const Case& c : cases) {
        R::Inputs in;
        in.now = 100;
        in.lastScrollEventTime = 100 - c.sinceScroll;
        // Left unset, this stands for a session that has not refreshed yet.
        if (c.sinceRefresh)
            in.lastRefreshTime = 100 - *c.sinceRefresh;
        // The sign is flipped so that every row scrolls in the negative direction; the decision
        // has to go by the distance alone.
        in.pendingScrollPoints = -c.pending;
        in.lastAcceptedDeltaPixels = c.accepted;
        in.captureScaleFactor = 1;
        in.isRefreshing = c.refreshing;
        in.hasUncommittedStreamFrame = c.liveFrame;
        EXPECT_EQ(R::decide(in), c.decision) << c.name;
    }
}

// "Scrolling too fast" only where the scrolling left the frames too little overlap to be placed.
TEST(ScrollingCaptureRefreshLoop, ThePaceIsBlamedOnlyWhenFramesCannotOverlap) {
    namespace R = ScrollingCaptureRefreshLoop;
    struct Case {
        std::optional<int> expected;
        int height;
        bool outpaced;
    };
    // The limits are tested on both sides. A height of 800 allows a shift of 672, leaving 128 rows
    // of overlap, and a height of 80 allows 40, leaving 40. Direction does not matter, and a
    // missing estimate or a zero height is never blamed on the pace.
    for (const Case& k :
         {Case{std::nullopt, 800, false}, Case{100, 800, false}, Case{672, 800, false}, Case{673, 800, true},
          Case{-700, 800, true}, Case{40, 80, false}, Case{41, 80, true}, Case{5, 0, false}}) {
        SCOPED_TRACE(k.expected.value_or(0) * 10000 + k.height);
        EXPECT_EQ(R::outpacedFrame(k.expected, k.height), k.outpaced);
    }
}

TEST(ScrollingCaptureChromePanel, FrameIsTheChromeGrownByTheShadowMarginOnWholePoints) {
    // The figures fit a margin of 14 with edges rounded outward: 100.4 - 14 = 86.4 goes down to
    // 86, and 180.4 + 14 = 194.4 goes up to 195, giving a width of 109.
    EXPECT_EQ(ScrollingCaptureChromePanel::panelFrame(QPointF(100.4, 200.6), QSizeF(80, 30)),
              QRectF(86, 186, 109, 59));
}

TEST(ScrollingCaptureChromeViews, BubbleSizeFollowsItsMessageAndTheBarButtonsFollowThePhase) {
    ScrollingCaptureSessionModel model(QRectF(0, 0, 400, 300));
    ScrollingCaptureMessageBubble bubble(model);
    EXPECT_EQ(bubble.text(), QString());
    EXPECT_DOUBLE_EQ(bubble.textWidth(), 2);
    model.setMessage(ScrollingCaptureMessage::scrollOrAutoscrollHint);
    const int hint = bubble.sizeHint().width();
    model.setMessage(ScrollingCaptureMessage::scrollVertically);
    EXPECT_LT(bubble.sizeHint().width(), hint); // a shorter text makes a narrower bubble
    // The longest line is capped, so the bubble is at most that cap plus 24 points of padding.
    EXPECT_LE(hint, int(ScrollingCaptureMessageBubble::maxTextWidth) + 24);

    ScrollingCaptureResultBar bar(model, {}, ColorScheme::light);
    using Item = ScrollingCaptureResultBar::Item;
    const auto enabled = [&](Item i) {
        // Pending events run first, so that an update the bar has queued after a phase change
        // reaches the button before it is read.
        QCoreApplication::processEvents();
        return bar.button(i)->isEnabled();
    };
    model.setPhase(ScrollingCapturePhase::capturing);
    // Finishing is possible while capturing even though this model has accepted no frame.
    EXPECT_TRUE(enabled(Item::complete));
    EXPECT_TRUE(enabled(Item::close));
    model.setPhase(ScrollingCapturePhase::saving);
    EXPECT_FALSE(enabled(Item::complete));
    EXPECT_FALSE(enabled(Item::close));
    // Below the selection the tooltip band hangs under the bar, so it stays outside the region.
    int reshapes = 0;
    // The hook is installed before the band moves, so that move is counted as well.
    bar.onShapeChange = [&] { ++reshapes; };
    bar.setTooltipBandBelow(true);
    EXPECT_EQ(bar.barRect().top(), 0);
    // Widget coordinates grow downward, unlike those of the layout tests, so a larger top means
    // lower on the screen.
    EXPECT_GT(bar.bandRect().top(), bar.barRect().bottom());
    // Shaped without a compositing manager: the clear band is no part of the window until a
    // button is hovered, and then only its tooltip is.
    const QPoint inBand = bar.bandRect().center();
    EXPECT_TRUE(bar.visibleShape().contains(bar.barRect().center()));
    EXPECT_FALSE(bar.visibleShape().contains(inBand));
    // A synthetic enter event stands for the pointer, so the hover does not depend on where the
    // real cursor is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(bar.button(Item::download), &enter);
    const QRegion hovered = bar.visibleShape();
    EXPECT_TRUE(hovered.contains(QPoint(bar.button(Item::download)->geometry().center().x(), inBand.y())));
    // The far corner of the band stays out of the shape, which shows that the tooltip alone was
    // added and not the whole strip.
    EXPECT_FALSE(hovered.contains(QPoint(bar.barRect().right(), bar.bandRect().bottom())));
    // One reshape for moving the band and one for the hover. The owner has to apply the new window
    // shape each time, so neither may go unannounced.
    EXPECT_EQ(reshapes, 2);
}
