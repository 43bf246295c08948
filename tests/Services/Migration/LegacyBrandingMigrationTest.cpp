/*
 * Runs the branding migration against a temporary home folder and checks stored settings and files
 * on disk afterwards. A run replaces old file name templates, and when the export folder setting
 * points at the legacy folder it repoints the setting and moves or merges that folder into the
 * current one. Files with the old prefix are then renamed. The tests also fix the limits: nothing
 * existing is overwritten, links are not followed, and names are compared with case.
 */
#include "Services/Migration/LegacyBrandingMigration.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Member order matters: home is built first because the settings file and the paths below are
// derived from it, and it is destroyed last.
class LegacyBrandingMigrationTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    QString desktop = home.filePath(QStringLiteral("Desktop"));
    QString legacy = desktop + QStringLiteral("/Plimvo");
    QString current = desktop + QStringLiteral("/Zelk Rovozizoro");

    // Creates just the desktop folder. Whether the legacy or current folder exists is part of what
    // a test sets up.
    void SetUp() override { QDir().mkpath(desktop); }
    LegacyBrandingMigrationResult run() { return LegacyBrandingMigration::run(defaults, desktop); }
    // Lists a folder recursively in name order, marking links with "@" and folders with "/".
    // Hidden and system entries are included, so an unexpected leftover shows up in the
    // comparison.
    static QStringList tree(const QString& root) {
        QStringList out;
        QDir dir(root);
        for (const QFileInfo& info : dir.entryInfoList(
                 QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
            out << info.fileName() + (info.isSymLink() ? QStringLiteral("@")
                                      : info.isDir()   ? QStringLiteral("/")
                                                       : QString());
            // isDir() is also true for a link to a folder, so without the second test the listing
            // would wander into the link's target.
            if (info.isDir() && !info.isSymLink()) {
                for (const QString& inner : tree(info.filePath()))
                    out << info.fileName() + QLatin1Char('/') + inner;
            }
        }
        return out;
    }
};

TEST_F(LegacyBrandingMigrationTest, ReplacesOnlyTheExactLegacyTemplates) {
    struct Case {
        QString key, stored, expected;
        bool changed;
    };
    const QString shot = QStringLiteral("screenshot.fileNameTemplate");
    const QString rec = QStringLiteral("recording.fileNameTemplate");
    // A template is replaced only when the whole string matches: a lower-case first letter, a
    // trailing space or the old name inside a user's own template leaves it as stored.
    const Case cases[] = {
        {shot, QStringLiteral("Plimvo_{datetime}_{ms}"),
         QStringLiteral("screenshot-{dateCompact}-{timeCompact}"), true},
        {rec, QStringLiteral("Plimvo_Recording_{datetime}"),
         QStringLiteral("recording-{dateCompact}-{timeCompact}"), true},
        {shot, QStringLiteral("plimvo_{datetime}_{ms}"), QStringLiteral("plimvo_{datetime}_{ms}"), false},
        {shot, QStringLiteral("Plimvo_{datetime}_{ms} "), QStringLiteral("Plimvo_{datetime}_{ms} "), false},
        {rec, QStringLiteral("My Plimvo clip"), QStringLiteral("My Plimvo clip"), false},
    };
    for (const Case& c : cases) {
        // Both keys are cleared so that the reported change can come only from the template stored
        // next.
        defaults.remove(shot);
        defaults.remove(rec);
        defaults.set(c.key, c.stored);
        const auto result = run();
        EXPECT_EQ(result.changed, c.changed) << c.stored.toStdString();
        EXPECT_EQ(defaults.string(c.key), c.expected);
        EXPECT_FALSE(result.error);
    }
}

// With no folder to move, the setting is still repointed and the bookmark stored for the old path
// is removed. The current folder is not created along the way.
TEST_F(LegacyBrandingMigrationTest, MissingLegacyFolderStillRepointsTheExportFolder) {
    defaults.set(QStringLiteral("exportLocation"), legacy);
    defaults.set(QStringLiteral("exportLocation.bookmark"), QByteArray("old"));
    const auto result = run();
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(defaults.string(QStringLiteral("exportLocation")), current);
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("exportLocation.bookmark")));
    EXPECT_FALSE(QFileInfo::exists(current));
}

TEST_F(LegacyBrandingMigrationTest, MovesTheLegacyFolderInOneMoveAndRenamesPrefixes) {
    writeTestFile(legacy + QStringLiteral("/Plimvo_Recording_x.mov"), "m");
    writeTestFile(legacy + QStringLiteral("/Plimvo_y.png"), "p");
    writeTestFile(legacy + QStringLiteral("/plimvo_lower.png"), "l");
    writeTestFile(legacy + QStringLiteral("/Plimvo_z/Plimvo_inner.png"), "i");
    // The trailing slash checks that the path is still recognised as the legacy folder.
    defaults.set(QStringLiteral("exportLocation"), legacy + QStringLiteral("/"));

    const auto result = run();
    EXPECT_TRUE(result.changed);
    EXPECT_FALSE(result.error);
    EXPECT_FALSE(QFileInfo::exists(legacy));
    // Only the prefix changes, so the rest of "Plimvo_Recording_x.mov" survives. The subfolder
    // Plimvo_z keeps its name while the file inside it is renamed, and the lower-case "plimvo_" is
    // not treated as the prefix.
    EXPECT_EQ(tree(current),
              (QStringList{QStringLiteral("Plimvo_z/"), QStringLiteral("Plimvo_z/ZuriVedizoduvu_inner.png"),
                           QStringLiteral("ZuriVedizoduvu_Recording_x.mov"),
                           QStringLiteral("ZuriVedizoduvu_y.png"), QStringLiteral("plimvo_lower.png")}));

    // A second run over the finished state must find nothing left to do.
    const auto again = run();
    EXPECT_FALSE(again.changed);
    EXPECT_FALSE(again.error);
}

// On a name clash the file already in the current folder keeps its name and the incoming one gets
// a "(Migrated n)" suffix with the first free number. For shot.png number 1 is taken, so it
// becomes "shot (Migrated 2).png". Subfolders are merged by the same rule, and b.txt, which has no
// rival, keeps its name.
TEST_F(LegacyBrandingMigrationTest, MergesIntoAnExistingFolderWithoutReplacingAnything) {
    writeTestFile(legacy + QStringLiteral("/shot.png"), "legacy");
    writeTestFile(legacy + QStringLiteral("/.hidden"), "legacy hidden");
    writeTestFile(legacy + QStringLiteral("/sub/a.txt"), "legacy a");
    writeTestFile(legacy + QStringLiteral("/sub/b.txt"), "legacy b");
    writeTestFile(legacy + QStringLiteral("/README"), "legacy readme");
    writeTestFile(current + QStringLiteral("/shot.png"), "current");
    writeTestFile(current + QStringLiteral("/shot (Migrated 1).png"), "taken");
    writeTestFile(current + QStringLiteral("/sub/a.txt"), "current a");
    writeTestFile(current + QStringLiteral("/README"), "current readme");
    // A link to a folder meets a real folder of the same name: the link moves aside, unfollowed.
    writeTestFile(home.filePath(QStringLiteral("elsewhere/keep.txt")), "k");
    QFile::link(home.filePath(QStringLiteral("elsewhere")), legacy + QStringLiteral("/linked"));
    QDir().mkpath(current + QStringLiteral("/linked"));
    defaults.set(QStringLiteral("exportLocation"), legacy);

    const auto result = run();
    // The message is read only when the assertion fails, which is when an error is present.
    ASSERT_FALSE(result.error) << result.error->message.toStdString();
    EXPECT_TRUE(result.changed);
    // The legacy folder disappears only once it has been emptied, hidden file included.
    EXPECT_FALSE(QFileInfo::exists(legacy));
    EXPECT_EQ(readTestFile(current + QStringLiteral("/shot.png")), "current");
    EXPECT_EQ(readTestFile(current + QStringLiteral("/shot (Migrated 1).png")), "taken");
    EXPECT_EQ(readTestFile(current + QStringLiteral("/shot (Migrated 2).png")), "legacy");
    EXPECT_EQ(readTestFile(current + QStringLiteral("/sub/a.txt")), "current a");
    EXPECT_EQ(readTestFile(current + QStringLiteral("/sub/a (Migrated 1).txt")), "legacy a");
    EXPECT_EQ(readTestFile(current + QStringLiteral("/sub/b.txt")), "legacy b");
    // Without an extension the suffix goes at the very end of the name.
    EXPECT_EQ(readTestFile(current + QStringLiteral("/README (Migrated 1)")), "legacy readme");
    EXPECT_EQ(readTestFile(current + QStringLiteral("/.hidden")), "legacy hidden");
    EXPECT_TRUE(QFileInfo(current + QStringLiteral("/linked (Migrated 1)")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("elsewhere/keep.txt"))));
    // The real folder stays empty, so the contents behind the link were not merged into it.
    EXPECT_TRUE(QDir(current + QStringLiteral("/linked")).isEmpty());
}

TEST_F(LegacyBrandingMigrationTest, ComparesPathsCaseSensitively) {
    // A user's own "plimvo" folder is not the legacy folder: the export folder and its files stay.
    const QString own = desktop + QStringLiteral("/plimvo");
    writeTestFile(own + QStringLiteral("/Plimvo_mine.png"), "mine");
    writeTestFile(legacy + QStringLiteral("/Plimvo_old.png"), "old");
    defaults.set(QStringLiteral("exportLocation"), own);

    const auto result = run();
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(defaults.string(QStringLiteral("exportLocation")), own);
    EXPECT_TRUE(QFileInfo::exists(own + QStringLiteral("/Plimvo_mine.png")));
    // The real legacy folder is left alone too, because the export setting does not point at it.
    EXPECT_TRUE(QFileInfo::exists(legacy + QStringLiteral("/Plimvo_old.png")));
    EXPECT_FALSE(QFileInfo::exists(current));
}

// An existing legacy folder is not reason enough to move it: the export setting decides.
TEST_F(LegacyBrandingMigrationTest, LeavesAnExportFolderElsewhereAlone) {
    writeTestFile(legacy + QStringLiteral("/Plimvo_old.png"), "old");
    defaults.set(QStringLiteral("exportLocation"), home.filePath(QStringLiteral("Pictures")));
    EXPECT_FALSE(run().changed);
    EXPECT_TRUE(QFileInfo::exists(legacy + QStringLiteral("/Plimvo_old.png")));
}

// Here no folder has to move, so the run consists of renaming. Plimvo_a.png would become
// ZuriVedizoduvu_a.png, which exists, so it takes the first numbered name instead.
TEST_F(LegacyBrandingMigrationTest, RenamingInTheCurrentFolderTakesCollisionNames) {
    writeTestFile(current + QStringLiteral("/Plimvo_a.png"), "legacy");
    writeTestFile(current + QStringLiteral("/ZuriVedizoduvu_a.png"), "current");
    // A link to a folder is renamed like a file and never entered.
    writeTestFile(home.filePath(QStringLiteral("outside/Plimvo_deep.png")), "deep");
    QFile::link(home.filePath(QStringLiteral("outside")), current + QStringLiteral("/Plimvo_link"));
    defaults.set(QStringLiteral("exportLocation"), current);

    const auto result = run();
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(readTestFile(current + QStringLiteral("/ZuriVedizoduvu_a.png")), "current");
    EXPECT_EQ(readTestFile(current + QStringLiteral("/ZuriVedizoduvu_a (Migrated 1).png")), "legacy");
    EXPECT_TRUE(QFileInfo(current + QStringLiteral("/ZuriVedizoduvu_link")).isSymLink());
    // The file behind the link still has its old prefix, which shows that renaming stopped at the
    // link itself.
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("outside/Plimvo_deep.png"))));
}

TEST_F(LegacyBrandingMigrationTest, RunsOffTheMainThread) {
    writeTestFile(current + QStringLiteral("/Plimvo_a.png"), "a");
    defaults.set(QStringLiteral("exportLocation"), current);
    auto future = LegacyBrandingMigration::runInBackground(defaults, desktop);
    // Waiting before the checks lets the file changes finish, and keeps the fixture's settings and
    // folders alive while the job uses them.
    future.waitForFinished();
    EXPECT_TRUE(future.result().changed);
    EXPECT_TRUE(QFileInfo::exists(current + QStringLiteral("/ZuriVedizoduvu_a.png")));
}

} // namespace
