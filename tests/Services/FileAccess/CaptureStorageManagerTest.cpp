/*
 * Checks the captures folder: where it lies, when it is created, which files count towards its
 * size and how that size is written. Each test works below a temporary home and watches the log
 * for what was reported. The size is calculated in a coroutine, which QCoro::waitFor() runs to its
 * end, so the tests can compare plain numbers.
 */
#include "Services/FileAccess/CaptureStorageManager.h"
#include "support/LogMatching.h"
#include "support/TempHome.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class CaptureStorageManagerTest : public ::testing::Test {
protected:
    TempHome home;
    RecordingLogger logger;
    QString base = home.filePath(QStringLiteral("data"));
    // The callback reads base at the time of the call, so a test can still change it after the
    // manager is built.
    CaptureStorageManager manager{[this] { return base; }};
    QString folder() const { return base + QStringLiteral("/Zelk Rovozizoro/Captures"); }
};

TEST_F(CaptureStorageManagerTest, WithoutApplicationSupportThereIsNoFolder) {
    base.clear();
    EXPECT_FALSE(manager.capturesDirectoryURL());
    EXPECT_FALSE(manager.ensureCapturesDirectory());
    EXPECT_TRUE(
        logger.contains(QStringLiteral("Captures directory unavailable; Application Support URL missing")));
    EXPECT_EQ(QCoro::waitFor(manager.calculateCacheSize()), 0);
}

TEST_F(CaptureStorageManagerTest, CreatesTheFolderOnceAndMeasuresNothingBeforeIt) {
    // Measuring a folder that does not exist gives 0 and must not create it.
    EXPECT_EQ(QCoro::waitFor(manager.calculateCacheSize()), 0);
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_EQ(manager.ensureCapturesDirectory(), QUrl::fromLocalFile(folder()));
    EXPECT_EQ(manager.ensureCapturesDirectory(), QUrl::fromLocalFile(folder()));
    const auto created = logger.entries(QStringLiteral("Captures directory created"));
    // The second call returned the same URL without reporting another creation.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].context->value(QStringLiteral("directory")), QStringLiteral("Captures"));
}

TEST_F(CaptureStorageManagerTest, AFileInPlaceOfTheFolderIsAnError) {
    // A regular file occupies the folder's path, so no directory can be made there.
    writeTestFile(folder(), "not a folder");
    EXPECT_FALSE(manager.ensureCapturesDirectory());
    EXPECT_TRUE(containsEntryStartingWith(logger, QStringLiteral("Captures directory creation failed")));
    EXPECT_EQ(QCoro::waitFor(manager.calculateCacheSize()), 0);
}

TEST_F(CaptureStorageManagerTest, CountsVisibleRegularFilesAtAnyDepth) {
    // Only a.png and sub/b.png count: 1000 + 24 = 1024. Hidden files, and anything inside hidden
    // folders, are skipped.
    writeTestFile(folder() + QStringLiteral("/a.png"), QByteArray(1000, 'a'));
    writeTestFile(folder() + QStringLiteral("/.hidden.png"), QByteArray(500, 'h'));
    writeTestFile(folder() + QStringLiteral("/.cache/inner.png"), QByteArray(700, 'c'));
    writeTestFile(folder() + QStringLiteral("/sub/b.png"), QByteArray(24, 'b'));
    writeTestFile(home.filePath(QStringLiteral("big.bin")), QByteArray(100000, 'x'));
    QFile::link(home.filePath(QStringLiteral("big.bin")), folder() + QStringLiteral("/link.bin"));
    // This link leads back to a parent of the folder, so following it would count files again or
    // never end.
    QFile::link(home.path(), folder() + QStringLiteral("/home-link"));
    EXPECT_EQ(QCoro::waitFor(manager.calculateCacheSize()), 1024);
}

TEST_F(CaptureStorageManagerTest, FormatsSizesInTheFileStyle) {
    // The separators in "1.5" and "5,000" depend on the default locale, so it is fixed here and
    // put back at the end for later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Units are steps of 1000. KB has no decimals, MB up to one and GB up to two, with trailing
    // zeros dropped. 999'999 rounds up into the next unit instead of showing 1000 KB, and GB is
    // the largest unit.
    const std::pair<qint64, const char*> cases[] = {
        {0, "Empty"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1024, "1 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"},
        {1'500'000, "1.5 MB"},
        {12'345'678, "12.3 MB"},
        {2'000'000'000, "2 GB"},
        {1'234'567'890, "1.23 GB"},
        {5'000'000'000'000, "5,000 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(CaptureStorageManager::formattedSize(bytes), QLatin1String(text)) << bytes;
    QLocale::setDefault(QLocale::system());
}

} // namespace
