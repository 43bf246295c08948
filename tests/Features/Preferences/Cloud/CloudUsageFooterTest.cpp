#include "Features/Preferences/Cloud/CloudUsageFooter.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(CloudUsageFooter, SaysWhenTheFiguresArrivedWithTheDateOnceItIsNotToday) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime earlier = now.addSecs(-90);
    if (earlier.date() == now.date())
        EXPECT_EQ(CloudUsageFooter::updatedText(earlier, now),
                  "Updated " + QLocale().toString(earlier.time(), QLocale::ShortFormat));
    const QDateTime yesterday = now.addDays(-1);
    EXPECT_EQ(CloudUsageFooter::updatedText(yesterday, now),
              "Updated " + QLocale().toString(yesterday, QLocale::ShortFormat));
    EXPECT_EQ(CloudUsageFooter::updatedText(std::nullopt, now), "");
}

// Refresh asks for new figures, and is locked while a fetch runs.
TEST(CloudUsageFooter, RefreshIsLockedWhileLoading) {
    int refreshes = 0;
    CloudUsageFooter idle(QDateTime::currentDateTime(), false, [&] { ++refreshes; });
    idle.refreshButton()->click();
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(idle.updatedLabel()->text().isEmpty());

    CloudUsageFooter loading(std::nullopt, true, [&] { ++refreshes; });
    EXPECT_TRUE(loading.updatedLabel()->text().isEmpty());
    EXPECT_FALSE(loading.refreshButton()->isEnabled());
    loading.refreshButton()->click();
    EXPECT_EQ(refreshes, 1);
}

} // namespace
