/*
 * Checks two kinds of housekeeping that span launches: noticing that the previous session never
 * finished, and deleting daily log files that are past their retention. The crash test hands state
 * from one session to the next through a defaults file in a temporary home. The cleanup tests fill
 * a temporary folder and pass a fixed day as today, so their results do not depend on the clock.
 * The parsing of log file names, which decides what may be deleted, is checked separately.
 */
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/CrashSentinel.h"
#include "Services/Diagnostics/LogCleanupScheduler.h"
#include "support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(CrashSentinel, TellsAnUncleanEndFromANormalQuit) {
    TempHome home;
    const QString path = home.filePath(QStringLiteral("d.json"));
    {
        // Each block stands for one launch: its UserDefaults is destroyed before the next one
        // opens the same path.
        UserDefaults d(path);
        CrashSentinel first(d);
        EXPECT_FALSE(first.checkAndReset()); // first launch ever
        first.markTerminated();
    }
    {
        UserDefaults d(path);
        CrashSentinel second(d);
        // The first session was marked as terminated, so no crash is reported. Starting must
        // itself leave a trace, or the third session would look like the first launch ever.
        EXPECT_FALSE(second.checkAndReset());
        // killed: no markTerminated
    }
    UserDefaults d(path);
    CrashSentinel third(d);
    EXPECT_TRUE(third.checkAndReset());
    // The answer stays readable after checkAndReset() has returned it.
    EXPECT_TRUE(third.didCrashLastSession());
}

class LogCleanupTest : public ::testing::Test {
protected:
    // Members are built in this order: the paths need home, and the scheduler needs both defaults
    // and folder.
    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("d.json"))};
    QString folder = home.filePath(QStringLiteral("logs"));
    LogCleanupScheduler scheduler{defaults, folder};
    const QDate today{2026, 3, 10};

    void touch(const QString& name) { writeTestFile(QDir(folder).filePath(name), "x"); }
    QStringList remaining() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};

TEST_F(LogCleanupTest, RetentionKeepsTheRightDays) {
    struct Case {
        const char* name;
        QVariant stored; // invalid: absent
        // Today counts as one of the days: 3 keeps 10, 9 and 8 March.
        int keptDays;
    };
    // Whole numbers are clamped to 1 to 30, and a double without a fraction counts as one. Text
    // and 2.5 are not converted but fall back to 3, as if nothing were stored.
    const Case cases[] = {
        {"absent", QVariant(), 3},       {"zero", qlonglong(0), 1},        {"negative", qlonglong(-4), 1},
        {"too many", qlonglong(45), 30}, {"text", QStringLiteral("7"), 3}, {"fraction", 2.5, 3},
        {"whole double", 5.0, 5},
    };
    for (const Case& c : cases) {
        // The cases share one folder, so files kept by the previous case must go first.
        QDir(folder).removeRecursively();
        // Forty days exceed the cap of 30, so the case with 45 really loses files.
        for (int back = 0; back < 40; ++back)
            touch(QStringLiteral("zelk_%1.txt").arg(today.addDays(-back).toString(Qt::ISODate)));
        defaults.set(QStringLiteral("diagnostics.retentionDays"), c.stored);
        scheduler.cleanUp(today);
        EXPECT_EQ(remaining().size(), c.keptDays) << c.name;
        EXPECT_TRUE(remaining().contains(QStringLiteral("zelk_2026-03-10.txt"))) << c.name;
    }
}

TEST_F(LogCleanupTest, OnlyRealDailyLogFilesAreEverRemoved) {
    const QStringList untouchable{"zelk_2026-13-01.txt", "zelk_2026-02-30.txt", "zelk_.txt",
                                  "zelk_2026-03-20.txt", // future
                                  "ZELK_2020-01-01.txt", "zelk_2020-01-01.TXT", "other_2020-01-01.txt",
                                  "zelk_2020-01-01.log", "zelk_2020-1-01.txt",  "notes.md"};
    for (const QString& n : untouchable)
        touch(n);
    // These two mark the boundary. With nothing stored, 3 days are kept, so 8 March is the oldest
    // to stay and 7 March the first to go.
    touch(QStringLiteral("zelk_2026-03-07.txt"));
    touch(QStringLiteral("zelk_2026-03-08.txt"));
    EXPECT_EQ(scheduler.cleanUp(today), QStringList{QStringLiteral("zelk_2026-03-07.txt")});
    for (const QString& n : untouchable)
        EXPECT_TRUE(remaining().contains(n)) << n.toStdString();
}

TEST_F(LogCleanupTest, AMissingFolderIsNoError) {
    EXPECT_TRUE(scheduler.cleanUp(today).isEmpty());
    // Cleaning up must not create the folder either.
    EXPECT_FALSE(QDir(folder).exists());
}

TEST(LogCleanupScheduler, DateFromLogFileName) {
    const struct {
        // UTF-16 literals allow the row with Arabic-Indic digits, which a Unicode-aware digit test
        // would accept.
        const char16_t* name;
        std::optional<QDate> date;
    } cases[] = {
        {u"zelk_2026-03-10.txt", QDate(2026, 3, 10)},
        {u"zelk_2024-02-29.txt", QDate(2024, 2, 29)},
        // Not a calendar day.
        {u"zelk_2026-02-30.txt", std::nullopt},
        {u"zelk_2023-02-29.txt", std::nullopt},
        {u"zelk_2026-13-01.txt", std::nullopt},
        {u"zelk_2026-00-10.txt", std::nullopt},
        // Not exactly four, two and two ASCII digits.
        {u"zelk_2026-3-10.txt", std::nullopt},
        {u"zelk_2026-03-1.txt", std::nullopt},
        {u"zelk_02026-03-10.txt", std::nullopt},
        {u"zelk_2026-03-1a.txt", std::nullopt},
        {u"zelk_+026-03-10.txt", std::nullopt},
        {u"zelk_\u0662\u0660\u0662\u0666-03-10.txt", std::nullopt},
        {u"zelk_2026/03/10.txt", std::nullopt},
        {u"zelk_2026-03-10\n.txt", std::nullopt},
        {u"zelk_ 2026-03-10.txt", std::nullopt},
        // Other names.
        {u"zelk_.txt", std::nullopt},
        {u"zelk_2026-03-10.log", std::nullopt},
        {u"zelk_2026-03-10.txt.bak", std::nullopt},
        {u"Zelk_2026-03-10.txt", std::nullopt},
        {u"zelk-2026-03-10.txt", std::nullopt},
        {u"2026-03-10.txt", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogCleanupScheduler::dateFromLogFileName(QString::fromUtf16(c.name)), c.date)
            << QString::fromUtf16(c.name).toStdString();
}

} // namespace
