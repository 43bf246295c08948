/*
 * Checks the logic behind the history strip without showing a widget: which records are listed and
 * selected, how far the carousel scrolls, when a card reloads its thumbnail, how it moves, and how
 * its age is worded. The functions tested take their inputs as arguments, the current time
 * included, so limits such as 24 hours or 0.18 s are hit exactly and no test sleeps.
 * HistoryCardMotion is the one that keeps state: its setters start a movement at a given time, and
 * its getters compute the value for whatever time they are asked about.
 */
#include "Features/History/Components/HistoryCardView.h"
#include "Features/History/Components/HistoryCompactCarouselView.h"
#include "Features/History/Models/HistoryCardMotion.h"
#include "Features/History/Models/HistoryRecordFilter.h"
#include "HistoryTestRecords.h"
#include "Services/History/HistoryFormatterCache.h"

#include <QTimeZone>
#include <gtest/gtest.h>

TEST(HistoryRecordFilter, TypeTimeSearchAndLimitKeepTheOrder) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    const QList<CaptureHistoryRecord> records{
        historyRecord(QStringLiteral("Shot A.png"), now.addSecs(-60)),
        historyRecord(QStringLiteral("clip.mp4"), now.addSecs(-120), CaptureHistoryType::video),
        historyRecord(QStringLiteral("shot b.png"), now.addSecs(-86'400)), // exactly at the 24-hour cutoff
        historyRecord(QStringLiteral("old shot.png"), now.addSecs(-86'401)),
    };
    using F = HistoryFloatingTimeFilter;
    // No limit at all is std::nullopt; a limit of 0 is a real limit and gives an empty list.
    const auto filtered = [&](std::optional<CaptureHistoryType> type, const QString& text, F time,
                              std::optional<qint64> limit) {
        return recordNames(HistoryRecordFilter::filteredRecords(records, type, text, time, limit, now));
    };
    EXPECT_EQ(filtered(std::nullopt, {}, F::last24Hours, std::nullopt),
              (QStringList{"Shot A.png", "clip.mp4", "shot b.png"}));
    EXPECT_EQ(filtered(std::nullopt, QStringLiteral("  \n "), F::all, std::nullopt).size(), 4);
    // The text is trimmed and compared without regard to case, so " SHOT " finds "old shot.png" as
    // well.
    EXPECT_EQ(filtered(std::nullopt, QStringLiteral(" SHOT "), F::all, std::nullopt),
              (QStringList{"Shot A.png", "shot b.png", "old shot.png"}));
    // The limit counts matches, not records looked at. Below, the first two records are a
    // screenshot and a video; cutting to 2 before the type filter would leave only "Shot A.png".
    EXPECT_EQ(filtered(CaptureHistoryType::video, {}, F::all, std::nullopt), QStringList{"clip.mp4"});
    EXPECT_EQ(filtered(CaptureHistoryType::screenshot, {}, F::all, 2),
              (QStringList{"Shot A.png", "shot b.png"}));
    // A negative count from a stored or imported value shows nothing rather than failing.
    EXPECT_TRUE(filtered(std::nullopt, {}, F::all, -3).isEmpty());
    EXPECT_TRUE(filtered(std::nullopt, {}, F::all, 0).isEmpty());
}

// A selection survives only while its record is listed. Otherwise the first entry takes its place,
// and an empty list clears it.
TEST(HistoryRecordFilter, SelectionFollowsTheList) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), gone = QUuid::createUuid();
    EXPECT_EQ(HistoryRecordFilter::syncedSelection({}, a), std::nullopt);
    EXPECT_EQ(HistoryRecordFilter::syncedSelection({a, b}, b), b);
    EXPECT_EQ(HistoryRecordFilter::syncedSelection({a, b}, gone), a) << "the newest takes over";
    EXPECT_EQ(HistoryRecordFilter::syncedSelection({a, b}, std::nullopt), a);
}

TEST(HistoryCompactCarousel, MetricsCentreRevealAndWheel) {
    using C = HistoryCompactCarouselView;
    EXPECT_EQ(C::contentWidth(0), 0);
    // Three cards take 648 and ten take 2202, so each further card adds 222. In a view of 700 the
    // spare 52 is split into a shift of 26, and the offset of 50 has no effect because nothing
    // scrolls.
    const C::Metrics three{700, C::contentWidth(3)};
    EXPECT_EQ(three.contentWidth, 648);
    EXPECT_FALSE(three.isScrollable());
    EXPECT_EQ(three.contentShift(50), 26) << "centred";
    EXPECT_FALSE((C::Metrics{647, 648}.isScrollable())) << "one point over is not scrollable";
    const C::Metrics ten{800, C::contentWidth(10)};
    EXPECT_EQ(ten.contentWidth, 2202);
    // The content less the view: 2202 - 800 = 1402. With no card to reveal, an offset of 5000 is
    // held to this end.
    EXPECT_EQ(ten.maxScrollOffset(), 1402);
    EXPECT_EQ(C::revealOffset(ten, 7, 0), 954);
    EXPECT_EQ(C::revealOffset(ten, 0, 954), 4);
    EXPECT_EQ(C::revealOffset(ten, std::nullopt, 5000), 1402);
    EXPECT_EQ(C::revealOffset(three, 2, 300), 0);
    EXPECT_EQ(C::wheelDelta(0, 1, false), 18.0) << "one wheel line";
    // A horizontal movement of 0.3 is too small to count, so the vertical 5 is used. At -2 the
    // horizontal one wins, though the vertical is larger. When both are tiny there is no scroll at
    // all.
    EXPECT_EQ(C::wheelDelta(0.3, 5, true), 5.0);
    EXPECT_EQ(C::wheelDelta(-2, 5, true), -2.0);
    EXPECT_EQ(C::wheelDelta(0.2, 0.4, true), std::nullopt);
}

// The task ID decides when a thumbnail is loaded again. It uses the thumbnail's path, or the
// record's ID in upper case when there is no path, followed by the number passed in. A hidden
// card's ID leaves that number out, so a new number does not change it.
TEST(HistoryCardView, TaskIdentityAndFileChangeMatch) {
    CaptureHistoryRecord r = historyRecord(QStringLiteral("a.png"), QDateTime::currentDateTimeUtc());
    const QString uuid = r.id.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(HistoryCardView::thumbnailTaskID(r, true, 1), uuid + QStringLiteral("-1"));
    EXPECT_EQ(HistoryCardView::thumbnailTaskID(r, false, 1), QStringLiteral("hidden-") + uuid);
    r.thumbnailPath = QStringLiteral("/thumbs/a.jpg");
    EXPECT_EQ(HistoryCardView::thumbnailTaskID(r, true, 0), QStringLiteral("/thumbs/a.jpg-0"));

    // Leaves a key out when its value is empty, so that a missing key is tested as well as a wrong
    // one.
    const auto info = [](QVariantList ids, QVariant path) {
        QVariantMap m;
        if (!ids.isEmpty())
            m.insert(QStringLiteral("recordIDs"), ids);
        if (path.isValid())
            m.insert(QStringLiteral("filePath"), path);
        return m;
    };
    EXPECT_TRUE(HistoryCardView::matchesHistoryFileChange(r, info({QVariant(r.id)}, {})));
    // Either key is enough: the path matches although the ID belongs to another record.
    EXPECT_TRUE(
        HistoryCardView::matchesHistoryFileChange(r, info({QVariant(QUuid::createUuid())}, r.filePath)));
    EXPECT_FALSE(HistoryCardView::matchesHistoryFileChange(r, info({QVariant(QUuid::createUuid())}, {})));
    EXPECT_FALSE(HistoryCardView::matchesHistoryFileChange(r, {}));
    // The ID has to arrive as a QUuid. Its text form does not match, though QVariant could convert
    // it.
    EXPECT_FALSE(
        HistoryCardView::matchesHistoryFileChange(r, info({QVariant(r.id.toString())}, QVariant(42))))
        << "values of other kinds";
}

// The card's lift: selection springs to 1.02 (past it a little on the way), hover eases to 1.01
// in 0.18 s, selection wins over hover, a change mid-way starts where the card is, and without
// motion every change lands at once.
TEST(HistoryCardMotion, SelectionSpringsHoverEasesReducedMotionJumps) {
    HistoryCardMotion m;
    m.setHovering(true, 0, true);
    EXPECT_EQ(m.scale(0), 1.0);
    // Half-way through the 0.18 s the card is past half of the lift, since the easing is fastest
    // at the start.
    EXPECT_GT(m.scale(0.09), 1.005);
    EXPECT_LT(m.scale(0.09), 1.01);
    EXPECT_EQ(m.scale(0.18), 1.01);
    EXPECT_FALSE(m.isAnimating(0.18));

    m.setSelected(true, 1, true);
    EXPECT_NEAR(m.scale(1), 1.01, 1e-9);
    EXPECT_TRUE(m.isAnimating(1.1));
    double peak = 0;
    // Samples every 5 ms, because the peak lies somewhere inside the movement and its time is not
    // fixed here.
    for (double t = 1; t < 2; t += 0.005)
        peak = std::max(peak, m.scale(t));
    EXPECT_GT(peak, 1.02) << "the spring overshoots";
    EXPECT_LT(peak, 1.0205);
    EXPECT_FALSE(m.isAnimating(2));
    EXPECT_EQ(m.scale(2), 1.02);
    m.setHovering(false, 2, true);
    EXPECT_EQ(m.scale(2.1), 1.02) << "selection before hover";

    // Deselected half-way back: the way continues from there.
    m.setSelected(false, 3, true);
    // selection() is the progress from 0 to 1, not the scale, which is why it ends at 1.0 and not
    // at 1.02.
    const double midway = m.selection(3.05);
    m.setSelected(true, 3.05, true);
    EXPECT_NEAR(m.selection(3.05), midway, 1e-9);
    EXPECT_EQ(m.selection(4), 1.0);

    HistoryCardMotion still;
    still.setSelected(true, 0, false);
    EXPECT_EQ(still.scale(0), 1.02);
    EXPECT_FALSE(still.isAnimating(0));
    still.setSelected(false, 0, false);
    still.setHovering(true, 0, false);
    EXPECT_EQ(still.scale(0), 1.01);
    // The card is hovered and not selected, so the 3 has no share in the result.
    EXPECT_EQ(still.blend(0, 1.2, 1.2, 3), 1.2);

    // The upload overlay grows from 0.96 as it fades in; without motion it only fades.
    for (const bool grows : {true, false}) {
        // A new object for each pass, so that the second starts hidden and at rest.
        HistoryCardMotion o;
        o.setOverlayShown(true, 0, true, grows);
        EXPECT_EQ(o.overlayOpacity(0), 0.0);
        EXPECT_EQ(o.overlayScale(0), grows ? 0.96 : 1.0);
        EXPECT_GT(o.overlayOpacity(0.1), 0.5);
        EXPECT_EQ(o.overlayOpacity(0.2), 1.0);
        EXPECT_EQ(o.overlayScale(0.2), 1.0);
        o.setOverlayShown(false, 1, true, grows);
        EXPECT_TRUE(o.isAnimating(1.1)) << "it fades out";
        EXPECT_EQ(o.overlayOpacity(1.2), 0.0);
    }
}

TEST(HistoryFormatterCache, RelativeTimesInTheLargestUnit) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    struct Case {
        qint64 secondsAgo;
        const char* english;
    };
    // A negative age lies in the future. 59 seconds stay seconds and 60 become a minute; 7300
    // seconds are two hours and 100 seconds, and the remainder is not shown.
    for (const Case c :
         {Case{0, "now"}, Case{59, "59 seconds ago"}, Case{60, "1 minute ago"}, Case{7'300, "2 hours ago"},
          Case{86'400 * 3, "3 days ago"}, Case{-86'400, "in 1 day"}})
        EXPECT_EQ(HistoryFormatterCache::relativeFull(now.addSecs(-c.secondsAgo), now, QStringLiteral("en")),
                  QString::fromUtf8(c.english))
            << c.secondsAgo;
    // Less than a second ahead still reads "now", not "in 0 seconds".
    EXPECT_EQ(HistoryFormatterCache::relativeFull(now.addMSecs(300), now, QStringLiteral("en")),
              QStringLiteral("now"));
    EXPECT_EQ(HistoryFormatterCache::relativeFull(now.addSecs(-120), now, QStringLiteral("de")),
              QStringLiteral("vor 2 Minuten"));
}
