/*
 * Runs the temp capture manager against a throwaway home and directory, then checks the store that
 * remembers the last screenshot area. Every manager test builds its own fixture, sets the fakes'
 * public fields to choose the situation, and judges the outcome by the files left on disk and by
 * logged lines. The manager keeps pointers to those fakes, so changing a field midway alters its
 * next decision. The area store needs no fixture, only a settings file and lists of displays.
 */
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Capture/ScreenshotLastAreaStore.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Matrix : PreferencesProviding {
    // Left empty, the fake enables saving for both screenshots and recordings; a value overrides
    // screenshots alone.
    std::optional<bool> saveScreenshots;
    bool isActionEnabled(AfterCaptureAction action, CaptureType type) const override {
        if (action == AfterCaptureAction::save && type == CaptureType::screenshot && saveScreenshots)
            return *saveScreenshots;
        return action == AfterCaptureAction::save;
    }
    void setAction(AfterCaptureAction, CaptureType, bool) override {}
};

struct ExportFolder : SandboxFileAccessing {
    QUrl url;
    QUrl resolvedExportDirectoryURL() override { return url; }
    ScopedAccess beginAccessingURL(const QUrl& u) override { return ScopedAccess{u, u, false}; }
};

struct History : CaptureHistoryLookup {
    bool available = true;
    // Looked up as exact strings, so a test must enter a path in the same spelling the manager
    // asks with.
    QSet<QString> records;
    bool isDatabaseAvailable() override { return available; }
    bool hasRecord(const QString& path) override { return records.contains(path); }
};

struct TempFixture {
    // Members are built in this order and destroyed in reverse: the directory must exist before
    // the settings file is named inside it, and the manager comes last so that it goes before the
    // fakes it points to.
    TempHome home;
    RecordingLogger logger;
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("d.json")};
    Matrix matrix;
    ExportFolder exportFolder;
    History history;
    std::unique_ptr<TempCaptureManager> manager;
    TempFixture() {
        // Only a name at this point: the folder is not created here, so a successful export shows
        // that missing target folders get made.
        exportFolder.url = QUrl::fromLocalFile(dir.filePath("export"));
        manager = std::make_unique<TempCaptureManager>(TempCaptureManager::Dependencies{
            &matrix, &exportFolder, &defaults, &history, nullptr, dir.filePath("support")});
    }
    QString temp(const QString& rel) const {
        return QDir(manager->tempCaptureDirectory().toLocalFile()).filePath(rel);
    }
};

} // namespace

TEST(TempCaptureManager, FoldersAndSaveDirectory) {
    TempFixture f;
    EXPECT_TRUE(f.manager->tempCaptureDirectory().toLocalFile().endsWith("support/Captures"));
    EXPECT_TRUE(QFileInfo(f.manager->recordingProcessingDirectory().toLocalFile()).isDir());
    EXPECT_EQ(f.manager->resolveSaveDirectory(CaptureType::screenshot, f.exportFolder.url),
              f.exportFolder.url);
    // The manager holds the address of this fake, so the change takes effect on the next call
    // without rebuilding anything.
    f.matrix.saveScreenshots = false;
    EXPECT_EQ(f.manager->resolveSaveDirectory(CaptureType::screenshot, f.exportFolder.url),
              f.manager->tempCaptureDirectory());
    EXPECT_EQ(f.logger.entries("Temp capture resolved to temp directory").at(0).context->value("autoSave"),
              "false");
    EXPECT_TRUE(f.manager->isTempFile(f.manager->tempCaptureDirectory()));
    // The sibling folder "Captures2" begins with the same characters as "Captures"; comparing bare
    // string prefixes would wrongly count its files as temporary.
    EXPECT_FALSE(f.manager->isTempFile(
        QUrl::fromLocalFile(f.manager->tempCaptureDirectory().toLocalFile() + "2/x.png")));
}

TEST(TempCaptureManager, SaveToExportMovesAndPrunes) {
    TempFixture f;
    writeTestFile(f.temp("2026/12/shot.png"), "png");
    auto moved = f.manager->saveToExportLocation(QUrl::fromLocalFile(f.temp("2026/12/shot.png")));
    ASSERT_TRUE(moved);
    EXPECT_EQ(readTestFile(moved->toLocalFile()), "png");
    EXPECT_TRUE(moved->toLocalFile().endsWith("export/2026/12/shot.png"));
    // Both emptied parents, "12" and then "2026", are removed after the move.
    EXPECT_FALSE(QFileInfo::exists(f.temp("2026")));

    // The same relative path again, while the first export still occupies the target: the move
    // must fail without replacing either file.
    writeTestFile(f.temp("2026/12/shot.png"), "second");
    EXPECT_FALSE(f.manager->saveToExportLocation(QUrl::fromLocalFile(f.temp("2026/12/shot.png"))));
    EXPECT_TRUE(f.logger.contains("Temp capture save to export failed"));
    EXPECT_EQ(readTestFile(f.temp("2026/12/shot.png")), "second");
    EXPECT_EQ(readTestFile(moved->toLocalFile()), "png");
}

TEST(TempCaptureManager, ProcessingFoldersAndRecoveredNames) {
    TempFixture f;
    auto plan = f.manager->makeRecordingSavePlan(f.exportFolder.url);
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->autoSaveEnabled);
    EXPECT_TRUE(QFileInfo(plan->processingDirectory.toLocalFile()).isDir());
    // This passes the processing root itself, which must be refused: deleting it would take the
    // folders of running recordings along. Only a folder beneath it, such as the plan's, may go.
    f.manager->deleteRecordingProcessingDirectory(f.manager->recordingProcessingDirectory());
    EXPECT_TRUE(
        f.logger.contains("Recording processing directory cleanup skipped; path outside processing root"));
    f.manager->deleteRecordingProcessingDirectory(plan->processingDirectory);
    EXPECT_FALSE(QFileInfo::exists(plan->processingDirectory.toLocalFile()));

    EXPECT_EQ(f.manager->makeRecoveredRecordingURL(QUrl::fromLocalFile("/x/take")).fileName(), "take.mov");
    // The clash is looked for in the captures folder, not in "/x" where the source lies, and the
    // counter starts at 2.
    writeTestFile(f.temp("take.mov"), "m");
    EXPECT_EQ(f.manager->makeRecoveredRecordingURL(QUrl::fromLocalFile("/x/take")).fileName(), "take_2.mov");
}

TEST(TempCaptureManager, LaunchSweep) {
    TempFixture f;
    // Even with history switched off, a file that has a record is kept, as sub/kept.png shows
    // below.
    f.defaults.set("history.enabled", false);
    writeTestFile(f.temp("orphan.png"), "o");
    writeTestFile(f.temp("sub/kept.png"), "k");
    writeTestFile(f.temp("RecordingMetadata/index.json"), "{}");
    writeTestFile(f.temp(".hidden"), "h");
    auto plan = f.manager->makeRecordingSavePlan(f.exportFolder.url);
    // The plan's folder belongs to a recording of this run, so its movie stays, while the OLD
    // folder beside it is swept as a leftover.
    writeTestFile(QDir(plan->processingDirectory.toLocalFile()).filePath("movie.mov"), "running");
    writeTestFile(f.temp("RecordingProcessing/OLD/stale.mov"), "s");
    f.history.records = {QDir::cleanPath(f.temp("sub/kept.png"))};

    f.manager->cleanupOrphanedFiles();
    EXPECT_FALSE(QFileInfo::exists(f.temp("orphan.png")));
    EXPECT_FALSE(QFileInfo::exists(f.temp("RecordingProcessing/OLD")));
    EXPECT_TRUE(QFileInfo::exists(f.temp("sub/kept.png")));
    EXPECT_TRUE(QFileInfo::exists(f.temp("RecordingMetadata/index.json")));
    EXPECT_TRUE(QFileInfo::exists(f.temp(".hidden")));
    EXPECT_TRUE(QFileInfo::exists(QDir(plan->processingDirectory.toLocalFile()).filePath("movie.mov")));
    // The two are orphan.png and OLD/stale.mov; files passed over do not count.
    EXPECT_EQ(f.logger.entries("Temp capture startup cleanup removed orphaned files")
                  .at(0)
                  .context->value("fileCount"),
              "2");
    EXPECT_EQ(f.logger.entries("Temp capture startup cleanup preserved files with history records").size(),
              1u);

    // A sweep that waited for an earlier run's rows leaves what this run wrote since it started.
    writeTestFile(f.temp("old.png"), "o");
    {
        // Qt changes a file's time only while the file is open, and the enclosing block closes it
        // again before the sweep.
        QFile old(f.temp("old.png"));
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            old.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    writeTestFile(f.temp("new.png"), "n");
    // The cutoff of 30 seconds ago falls between the two files: old.png is dated 60 seconds back
    // and goes, new.png was written just now and stays.
    f.manager->cleanupOrphanedFiles(QDateTime::currentDateTime().addSecs(-30));
    EXPECT_FALSE(QFileInfo::exists(f.temp("old.png")));
    EXPECT_TRUE(QFileInfo::exists(f.temp("new.png")));
    QFile::remove(f.temp("new.png"));

    // History on but its database unreadable: nothing is deleted.
    f.defaults.set("history.enabled", true);
    f.history.available = false;
    writeTestFile(f.temp("maybe.png"), "m");
    f.manager->cleanupOrphanedFiles();
    EXPECT_TRUE(QFileInfo::exists(f.temp("maybe.png")));
    // Retention 0 with history on keeps every file.
    f.history.available = true;
    f.manager->cleanupOrphanedFiles();
    EXPECT_TRUE(QFileInfo::exists(f.temp("maybe.png")));
}

TEST(ScreenshotLastAreaStore, SaveLoadAndVisibility) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    const std::vector<CaptureScreen> one{{1, QRectF(0, 0, 1000, 800), 1, std::nullopt}};
    std::vector<CaptureScreen> two = one;
    two.push_back({2, QRectF(1000, 0, 500, 500), 1, std::nullopt});
    EXPECT_FALSE(ScreenshotLastAreaStore::load(defaults, one));
    // The rectangle lies wholly on the second display, which spans x from 1000 to 1500. With one
    // display it is withheld but not erased, so the load with both still finds it.
    ScreenshotLastAreaStore::save(QRectF(1100, 10, 50, 40), defaults);
    EXPECT_FALSE(ScreenshotLastAreaStore::load(defaults, one));
    EXPECT_EQ(ScreenshotLastAreaStore::load(defaults, two), QRectF(1100, 10, 50, 40));
    // It spans x from 990 to 1040, so only 10 of its 50 points are on the display; partial overlap
    // is enough.
    ScreenshotLastAreaStore::save(QRectF(990, 10, 50, 40), defaults);
    EXPECT_EQ(ScreenshotLastAreaStore::load(defaults, one), QRectF(990, 10, 50, 40)); // not clipped
    // A value of the wrong kind rejects the whole rectangle instead of being read as zero; a
    // missing height, below, does the same.
    defaults.set(ScreenshotLastAreaStore::key,
                 QVariantMap{{"x", 1}, {"y", 1}, {"width", "wide"}, {"height", 5}});
    EXPECT_FALSE(ScreenshotLastAreaStore::load(defaults, one));
    defaults.set(ScreenshotLastAreaStore::key, QVariantMap{{"x", 1}, {"y", 1}, {"width", 5}});
    EXPECT_FALSE(ScreenshotLastAreaStore::load(defaults, one));
}
