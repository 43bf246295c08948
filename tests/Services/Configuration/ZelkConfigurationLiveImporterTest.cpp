/*
 * Drives the live import of config.toml with real files, a real settings store and short delays.
 * An edit on disk travels from the importer through the service into the settings, while the
 * coordinator carries settings changes the other way and publishes its status. Both work on the
 * same file, so the tests check that neither mistakes the other's work for a new change. They also
 * cover a refused edit, which must not be overwritten, and a file reached through a link. The file
 * has to be exported before the two are started.
 */
#include "Services/Configuration/ZelkConfigurationLiveImporter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationService.h"
#include "Services/Configuration/ZelkConfigurationSyncCoordinator.h"
#include "support/FakeConfigurationStores.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTest>
#include <gtest/gtest.h>

using Kind = ZelkConfigurationSyncCoordinator::Status::Kind;

namespace {

// The service is built on the defaults and the stores, the coordinator on the service, and the
// importer on both, so the declaration order has to stay. The two delays are short to keep the
// waits brief.
struct LiveFixture : ::testing::Test {
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    FakeConfigurationStores stores;
    ZelkConfigurationService service{
        defaults, {home.path(), home.filePath(QStringLiteral(".config"))}, &stores};
    ZelkConfigurationSyncCoordinator coordinator{service, std::chrono::milliseconds(100)};
    ZelkConfigurationLiveImporter importer{service, coordinator, std::chrono::milliseconds(50)};
    int applied = 0;
    int refused = 0;
    QList<Kind> seen; // every status the coordinator went through

    // The file is exported first, so the coordinator and the importer start on one that matches
    // the settings. The status recorder is connected last, which keeps anything emitted during the
    // start calls out of the list.
    void SetUp() override {
        stores.defaults = &defaults;
        QObject::connect(&importer, &ZelkConfigurationLiveImporter::applied, [this] { ++applied; });
        QObject::connect(&importer, &ZelkConfigurationLiveImporter::refused, [this] { ++refused; });
        ASSERT_TRUE(service.exportTo(QUrl::fromLocalFile(path())));
        coordinator.start();
        importer.start();
        QObject::connect(&coordinator, &ZelkConfigurationSyncCoordinator::statusChanged,
                         [this](const auto& status) { seen << status.kind; });
    }
    QString path() const { return home.filePath(QStringLiteral(".config/zelk-screenshot/config.toml")); }
    // QSaveFile writes a temporary file and renames it over the old one on commit, as many editors
    // do. The path then names a new file, and a watch on the old one no longer helps.
    void saveRenaming(const QByteArray& text) {
        QSaveFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        ASSERT_TRUE(file.commit());
    }
    // Truncates and rewrites the same file, without a rename. The text is flushed at the latest
    // when the QFile is destroyed at the end of the method.
    void writeInPlace(const QByteArray& text) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray text() const { return readTestFile(path()); }
};

} // namespace

TEST_F(LiveFixture, EditsSavedEitherWayAreAppliedAndTheFileKeepsItsComments) {
    // The exporter never writes this comment line, so its presence later tells the user's text
    // from a rewritten file.
    QByteArray edited = "# mine\n" + text();
    edited.replace("play_sounds = false", "play_sounds = true");
    saveRenaming(edited);
    ASSERT_TRUE(waitUntil([&] { return applied == 1; }));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("playSounds")));

    // The newline is part of the pattern so that only the exact value 3 matches, not the start of
    // a longer number such as 30.
    edited.replace("retention_days = 3\n", "retention_days = 9\n");
    writeInPlace(edited); // the rename above dropped the file's watch; it is taken up again
    ASSERT_TRUE(waitUntil([&] { return applied == 2; }));
    EXPECT_EQ(defaults.integer(QStringLiteral("diagnostics.retentionDays")), 9);

    // The import's own defaults changes do not rewrite the user's file.
    QTest::qWait(400);
    // The wait before this is longer than the 100 ms and 50 ms delays together, so a rewrite set
    // off by the import would have shown up by now.
    EXPECT_EQ(text(), edited);
    EXPECT_FALSE(seen.contains(Kind::syncing));

    // A real change afterwards rewrites it from the settings.
    defaults.set(QStringLiteral("playSounds"), false);
    // No synced status can be left over from before only if the import caused no sync, which the
    // check on syncing above has just covered.
    ASSERT_TRUE(waitUntil([&] { return seen.contains(Kind::synced); }));
    EXPECT_FALSE(text().contains("# mine"));
    EXPECT_EQ(applied, 2); // our own write is not imported back
}

// One value out of range refuses the whole file: retention_days = 99 lies outside 1...30, so the
// valid play_sounds = true beside it must not get through either.
TEST_F(LiveFixture, ARefusedEditAppliesNothingAndTheNextChangeIsAConflict) {
    QByteArray edited = text();
    edited.replace("retention_days = 3\n", "retention_days = 99\n");
    edited.replace("play_sounds = false", "play_sounds = true");
    saveRenaming(edited);
    ASSERT_TRUE(waitUntil([&] { return refused == 1; }));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("playSounds")));
    EXPECT_EQ(coordinator.status(),
              (ZelkConfigurationSyncCoordinator::Status{
                  Kind::failed, {}, {}, QStringLiteral("diagnostics.retention_days must be in 1...30")}));
    const auto logged = logger.entries(QStringLiteral("TOML configuration live import failed"));
    ASSERT_EQ(logged.size(), 1u);
    // The log entry carries the number of errors as text, here for the single bad value.
    EXPECT_EQ(logged[0].context->value(QStringLiteral("errors")), QStringLiteral("1"));

    stores.checks = false;
    coordinator.scheduleSync(ZelkConfigurationSyncCoordinator::Reason::explicitChange);
    // The file still holds the refused edit, so writing the settings now would destroy it. The
    // coordinator reports a conflict instead and leaves the text alone.
    ASSERT_TRUE(waitUntil([&] { return seen.contains(Kind::conflict); }));
    EXPECT_EQ(text(), edited);
}

TEST_F(LiveFixture, ALinkedFileIsFollowedToItsTarget) {
    // Watching stops while the file is swapped for a link; otherwise the removal and the new link
    // could themselves be taken for edits.
    importer.stop();
    const QString target = home.filePath(QStringLiteral("dotfiles/config.toml"));
    writeTestFile(target, text());
    QFile::remove(path());
    ASSERT_TRUE(QFile::link(target, path()));
    importer.start();
    // A write to the target changes nothing in the folder that holds the link, so the target's own
    // path has to be watched.
    EXPECT_TRUE(importer.watchedPaths().contains(target));
    QByteArray edited = readTestFile(target);
    edited.replace("play_sounds = false", "play_sounds = true");
    writeTestFile(target, edited);
    ASSERT_TRUE(waitUntil([&] { return applied == 1; }));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("playSounds")));
}
