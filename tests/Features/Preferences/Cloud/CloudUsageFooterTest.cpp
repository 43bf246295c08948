#include "Features/Preferences/Cloud/CloudUsageFooter.h"

#include "Shared/Components/ActivitySpinner.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QTest>

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(CloudUsageFooter, SaysHowLongAgoTheFiguresArrivedInTheLargestWholeUnit) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const struct {
        qint64 secondsAgo;
        const char* language;
        QString text;
    } cases[] = {
        {0, "en", "Updated 0 seconds ago"},
        {1, "en", "Updated 1 second ago"},
        {59, "en", "Updated 59 seconds ago"},
        {125, "en", "Updated 2 minutes ago"},
        {3 * 3600 + 59 * 60, "en", "Updated 3 hours ago"},
        {2 * 86'400, "en", "Updated 2 days ago"},
        {-30, "en", "Updated 0 seconds ago"}, // a report stamped a moment ahead of this clock
        {125, "de", "Updated 2 Minuten ago"}, // the unit in the language asked for
    };
    for (const auto& c : cases)
        EXPECT_EQ(CloudUsageFooter::updatedText(now.addSecs(-c.secondsAgo), now, c.language), c.text)
            << c.secondsAgo << " s in " << c.language;
    EXPECT_EQ(CloudUsageFooter::updatedText(std::nullopt, now, "en"), "");
}

// The text keeps counting while the footer is shown.
TEST(CloudUsageFooter, TheCountMovesOnWhileShown) {
    CloudUsageFooter footer(QDateTime::currentDateTimeUtc().addMSecs(-59'300), false, [] {});
    const QString first = footer.updatedLabel()->text();
    EXPECT_TRUE(first.contains("59 seconds")) << qPrintable(first);
    EXPECT_TRUE(waitUntil([&] { return footer.updatedLabel()->text().contains("1 minute"); }, 5000))
        << qPrintable(footer.updatedLabel()->text());
}

// Refresh asks for new figures; while a fetch runs it is locked and a turning spinner stands in
// for its symbol.
TEST(CloudUsageFooter, RefreshIsLockedAndSpinsWhileLoading) {
    ViewRendering::ScopedTestPalette palette;
    int refreshes = 0;
    CloudUsageFooter idle(QDateTime::currentDateTime(), false, [&] { ++refreshes; });
    idle.refreshButton()->click();
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(idle.updatedLabel()->text().isEmpty());
    EXPECT_FALSE(idle.showsSpinner());

    CloudUsageFooter loading(std::nullopt, true, [&] { ++refreshes; });
    EXPECT_TRUE(loading.updatedLabel()->text().isEmpty());
    EXPECT_FALSE(loading.refreshButton()->isEnabled());
    loading.refreshButton()->click();
    EXPECT_EQ(refreshes, 1);
    ASSERT_TRUE(loading.showsSpinner());
    const auto frame = [&] {
        const QSize side = loading.refreshButton()->iconSize();
        return loading.refreshButton()->icon().pixmap(side, 1.0, QIcon::Disabled).toImage();
    };
    const QImage first = frame();
    EXPECT_NE(first, idle.refreshButton()->icon().pixmap(idle.refreshButton()->iconSize(), 1.0).toImage());
    QTest::qWait(3 * ActivitySpinner::stepMs);
    EXPECT_NE(frame(), first) << "the spinner turns";
    loading.resize(320, 24);
    ViewRendering::saveArtifact(ViewRendering::grab(loading), "cloud-usage-footer-loading");
}

} // namespace
