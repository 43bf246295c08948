#include "Features/History/Components/HistoryCardView.h"
#include "Features/History/Components/HistoryCompactCarouselView.h"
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
    const auto filtered = [&](std::optional<CaptureHistoryType> type, const QString& text, F time,
                              std::optional<qint64> limit) {
        return recordNames(HistoryRecordFilter::filteredRecords(records, type, text, time, limit, now));
    };
    EXPECT_EQ(filtered(std::nullopt, {}, F::last24Hours, std::nullopt),
              (QStringList{"Shot A.png", "clip.mp4", "shot b.png"}));
    EXPECT_EQ(filtered(std::nullopt, QStringLiteral("  \n "), F::all, std::nullopt).size(), 4);
    EXPECT_EQ(filtered(std::nullopt, QStringLiteral(" SHOT "), F::all, std::nullopt),
              (QStringList{"Shot A.png", "shot b.png", "old shot.png"}));
    EXPECT_EQ(filtered(CaptureHistoryType::video, {}, F::all, std::nullopt), QStringList{"clip.mp4"});
    EXPECT_EQ(filtered(CaptureHistoryType::screenshot, {}, F::all, 2),
              (QStringList{"Shot A.png", "shot b.png"}));
    // A negative count from a stored or imported value shows nothing rather than failing.
    EXPECT_TRUE(filtered(std::nullopt, {}, F::all, -3).isEmpty());
    EXPECT_TRUE(filtered(std::nullopt, {}, F::all, 0).isEmpty());
}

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
    const C::Metrics three{700, C::contentWidth(3)};
    EXPECT_EQ(three.contentWidth, 648);
    EXPECT_FALSE(three.isScrollable());
    EXPECT_EQ(three.contentShift(50), 26) << "centred";
    EXPECT_FALSE((C::Metrics{647, 648}.isScrollable())) << "one point over is not scrollable";
    const C::Metrics ten{800, C::contentWidth(10)};
    EXPECT_EQ(ten.contentWidth, 2202);
    EXPECT_EQ(ten.maxScrollOffset(), 1402);
    EXPECT_EQ(C::revealOffset(ten, 7, 0), 954);
    EXPECT_EQ(C::revealOffset(ten, 0, 954), 4);
    EXPECT_EQ(C::revealOffset(ten, std::nullopt, 5000), 1402);
    EXPECT_EQ(C::revealOffset(three, 2, 300), 0);
    EXPECT_EQ(C::wheelDelta(0, 1, false), 18.0) << "one wheel line";
    EXPECT_EQ(C::wheelDelta(0.3, 5, true), 5.0);
    EXPECT_EQ(C::wheelDelta(-2, 5, true), -2.0);
    EXPECT_EQ(C::wheelDelta(0.2, 0.4, true), std::nullopt);
}

TEST(HistoryCardView, TaskIdentityAndFileChangeMatch) {
    CaptureHistoryRecord r = historyRecord(QStringLiteral("a.png"), QDateTime::currentDateTimeUtc());
    const QString uuid = r.id.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(HistoryCardView::thumbnailTaskID(r, true, 1), uuid + QStringLiteral("-1"));
    EXPECT_EQ(HistoryCardView::thumbnailTaskID(r, false, 1), QStringLiteral("hidden-") + uuid);
    r.thumbnailPath = QStringLiteral("/thumbs/a.jpg");
    EXPECT_EQ(HistoryCardView::thumbnailTaskID(r, true, 0), QStringLiteral("/thumbs/a.jpg-0"));

    const auto info = [](QVariantList ids, QVariant path) {
        QVariantMap m;
        if (!ids.isEmpty())
            m.insert(QStringLiteral("recordIDs"), ids);
        if (path.isValid())
            m.insert(QStringLiteral("filePath"), path);
        return m;
    };
    EXPECT_TRUE(HistoryCardView::matchesHistoryFileChange(r, info({QVariant(r.id)}, {})));
    EXPECT_TRUE(
        HistoryCardView::matchesHistoryFileChange(r, info({QVariant(QUuid::createUuid())}, r.filePath)));
    EXPECT_FALSE(HistoryCardView::matchesHistoryFileChange(r, info({QVariant(QUuid::createUuid())}, {})));
    EXPECT_FALSE(HistoryCardView::matchesHistoryFileChange(r, {}));
    EXPECT_FALSE(
        HistoryCardView::matchesHistoryFileChange(r, info({QVariant(r.id.toString())}, QVariant(42))))
        << "values of other kinds";
}

TEST(HistoryFormatterCache, RelativeTimesInTheLargestUnit) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    struct Case {
        qint64 secondsAgo;
        const char* english;
    };
    for (const Case c :
         {Case{0, "now"}, Case{59, "59 seconds ago"}, Case{60, "1 minute ago"}, Case{7'300, "2 hours ago"},
          Case{86'400 * 3, "3 days ago"}, Case{-86'400, "in 1 day"}})
        EXPECT_EQ(HistoryFormatterCache::relativeFull(now.addSecs(-c.secondsAgo), now, QStringLiteral("en")),
                  QString::fromUtf8(c.english))
            << c.secondsAgo;
    EXPECT_EQ(HistoryFormatterCache::relativeFull(now.addMSecs(300), now, QStringLiteral("en")),
              QStringLiteral("now"));
    EXPECT_EQ(HistoryFormatterCache::relativeFull(now.addSecs(-120), now, QStringLiteral("de")),
              QStringLiteral("vor 2 Minuten"));
}
