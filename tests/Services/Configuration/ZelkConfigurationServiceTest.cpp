/*
 * Checks how the config file's path is found and how the service keeps that file and the settings
 * in step. Decisions rest on comparing three content signatures: of the text the settings would
 * export now, of the file as found on disk, and of the text last marked as applied. A file that
 * still matches the applied mark may be rewritten, while one that has moved away from it is left
 * for the user to confirm. Exports, imports and restores that reach the managed path move the
 * mark, and refused or failed ones leave it alone. The tests therefore tend to check the file text
 * and the mark together.
 */
#include "Services/Configuration/ZelkConfigurationService.h"
#include "ConfigurationServiceFixture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationAutoImporter.h"
#include "Services/Configuration/ZelkConfigurationPaths.h"
#include "support/FakeConfigurationStores.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using Status = ZelkConfigurationSyncStatus;
using ZelkConfigurationAutoImporter::contentSignature;

namespace {

struct ServiceFixture : ConfigurationServiceFixture {
    QString fileText() const { return QString::fromUtf8(readTestFile(configPath())); }
    void writeFile(const QString& text) const { writeTestFile(configPath(), text.toUtf8()); }
    // Empty until an operation has marked a text as applied, so an empty value shows that nothing
    // has been marked so far in the test.
    std::optional<QString> applied() const { return service.lastAppliedSignature(); }
};

} // namespace

// The home folder is passed in as an argument, so these cases do not depend on the environment of
// the machine that runs them.
TEST(ZelkConfigurationPathsTest, CollapsesAndExpandsAroundTheHomeFolder) {
    const QString h = QStringLiteral("/home/ana");
    struct Case {
        const char* path;
        const char* collapsed;
    } cases[] = {
        {"/home/ana", "~"},
        {"/home/ana/Pictures/Shots", "~/Pictures/Shots"},
        {"/home/anabel/Shots", "/home/anabel/Shots"}, // a sibling whose name extends the home folder's
        {"/srv/shots", "/srv/shots"},
        {"Shots", "Shots"},
    };
    // The match has to end at a path separator: /home/ana is a plain string prefix of
    // /home/anabel/Shots, yet that path must come back unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(ZelkConfigurationPaths::collapsingHomePath(QString::fromUtf8(c.path), h),
                  QString::fromUtf8(c.collapsed))
            << c.path;
    struct Expand {
        const char* path;
        const char* expanded;
    } expansions[] = {
        {"~/Pictures/Shots", "/home/ana/Pictures/Shots"},
        {"~", "~"},
        {"~ana/x", "~ana/x"},
        {"Shots", "Shots"},
        {"/abs", "/abs"},
    };
    // Only a leading "~/" is expanded. A bare "~" stays as it is, so collapsing /home/ana to "~"
    // is not undone by expanding it again, and "~ana/x" is not looked up as another user's home.
    for (const Expand& e : expansions)
        EXPECT_EQ(ZelkConfigurationPaths::expandedUserPath(QString::fromUtf8(e.path), h),
                  QString::fromUtf8(e.expanded))
            << e.path;
}

TEST(ZelkConfigurationPathsTest, FollowsXdgConfigHomeAndHome) {
    TempHome home;
    EXPECT_EQ(ZelkConfigurationPaths::suggestedConfigURL().toLocalFile(),
              home.filePath(QStringLiteral(".config/zelk-screenshot/config.toml")));
    // The variable is set anew between calls and the next call must see the change, so the paths
    // may not be cached on first use.
    qputenv("XDG_CONFIG_HOME", "relative/dir"); // ignored, as XDG says
    EXPECT_EQ(ZelkConfigurationPaths::configHomeDirectory(), home.filePath(QStringLiteral(".config")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("elsewhere"))));
    EXPECT_EQ(ZelkConfigurationPaths::suggestedConfigDirectoryURL().toLocalFile(),
              home.filePath(QStringLiteral("elsewhere/zelk-screenshot")));
    EXPECT_EQ(ZelkConfigurationPaths::userHomeDirectory(), home.path());
    // Asking for the paths must not create them: the folder named by XDG_CONFIG_HOME is still
    // missing after the calls above.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("elsewhere"))));
}

// The steps build on one another: the file and the applied mark left by one step are the starting
// point of the next, so they cannot be reordered or run alone.
TEST_F(ServiceFixture, SyncFileStepOutcomes) {
    // No file: written, no observed signature.
    auto first = service.syncManagedConfigIfSafe();
    ASSERT_TRUE(first) << first.error().localizedDescription().toStdString();
    EXPECT_EQ(first->status, Status::synced);
    // The observed signature describes the file as it was before the sync, and here there was
    // none.
    EXPECT_FALSE(first->observedFileSignature);
    const QString exported = service.exportTOML();
    EXPECT_EQ(fileText(), exported);
    EXPECT_EQ(first->exportedSettingsSignature, contentSignature(exported));
    EXPECT_EQ(applied(), contentSignature(exported));

    // Same text: nothing written.
    auto second = service.syncManagedConfigIfSafe();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, Status::alreadyCurrent);
    EXPECT_EQ(second->observedFileSignature, contentSignature(exported));

    // Settings changed, file untouched since: rewritten.
    stores.checks = false;
    auto third = service.syncManagedConfigIfSafe();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, Status::synced);
    // Still the signature of the old text: it is taken from the file before the rewrite. It equals
    // the applied mark, which is what makes the rewrite allowed.
    EXPECT_EQ(third->observedFileSignature, contentSignature(exported));
    EXPECT_TRUE(fileText().contains(QStringLiteral("check_automatically = false")));

    // The user edited it: left alone, reported.
    const QString edited = fileText() + QStringLiteral("# mine\n");
    writeFile(edited);
    // Now both sides have changed, the file by the added line and the settings by this switch, so
    // the service cannot choose a winner by itself.
    stores.downloads = true;
    auto fourth = service.syncManagedConfigIfSafe();
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->status, Status::needsConfirmation);
    EXPECT_EQ(fourth->observedFileSignature, contentSignature(edited));
    EXPECT_EQ(fileText(), edited);

    // The confirmed overwrite with what the user saw writes; a second edit in between refuses.
    writeFile(edited + QStringLiteral("# again\n"));
    // The signature from the fourth step works like the expected value of a compare-and-swap: the
    // overwrite goes ahead only if the file still has the content the user was shown.
    auto refused =
        service.syncManagedConfigToCurrentSettingsIfUnchanged(std::nullopt, fourth->observedFileSignature);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().localizedDescription(),
              QStringLiteral("config.toml changed. Review it and try again."));
    // Putting the earlier text back is enough for the same signature to be accepted, since the
    // check is on content and not on the time of the last write.
    writeFile(edited);
    auto confirmed =
        service.syncManagedConfigToCurrentSettingsIfUnchanged(std::nullopt, fourth->observedFileSignature);
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(fileText(), service.exportTOML());
    EXPECT_EQ(applied(), contentSignature(fileText()));
}

// With no applied mark there is nothing to show that the text came from the service, so it is
// treated as the user's own, even though it is valid TOML.
TEST_F(ServiceFixture, ExistingFileWithoutAppliedSignatureIsAConflict) {
    writeFile(QStringLiteral("[general]\nplay_sounds = true\n"));
    auto result = service.syncManagedConfigIfSafe();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, Status::needsConfirmation);
    EXPECT_FALSE(applied());
}

TEST_F(ServiceFixture, FileFailuresArePassedOnAndMarkNothing) {
    // The bytes are kept so the file can be compared afterwards. The large case is one byte over
    // the limit and consists of '#' alone, a single TOML comment, so its size is the reason for
    // the refusal.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"not UTF-8", QByteArray("schema_version = 1\n\xff\xfe\n"), "is not valid UTF-8 text."},
        {"over 1 MiB", QByteArray(ZelkConfigurationService::maximumFileSize + 1, '#'),
         "config.toml is larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        writeTestFile(configPath(), c.bytes);
        auto result = service.syncManagedConfigIfSafe();
        // Unlike needsConfirmation, which is a successful result with a status, an unreadable file
        // comes back as an error.
        ASSERT_FALSE(result) << c.name;
        EXPECT_TRUE(result.error().localizedDescription().contains(QString::fromUtf8(c.message))) << c.name;
        EXPECT_FALSE(applied()) << c.name;
        EXPECT_EQ(readTestFile(configPath()), c.bytes) << c.name;
    }
    // A named pipe where the file should be: refused at once, never waited on for a writer.
    QFile::remove(configPath());
    // mkfifo fails if the path is taken, hence the removal above. The parent folder is there from
    // the loop's writes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(configPath()).constData(), 0600), 0);
    // A plain blocking open of a pipe for reading waits until someone opens it for writing, so a
    // regression here would show up as a hanging test.
    const auto piped = service.readConfigFile(configURL());
    ASSERT_FALSE(piped);
    EXPECT_TRUE(piped.error().localizedDescription().contains(QStringLiteral("a named pipe")))
        << piped.error().localizedDescription().toStdString();
    EXPECT_FALSE(service.syncManagedConfigIfSafe());
    // A folder where the file should be.
    QFile::remove(configPath());
    // This makes config.toml itself a directory. Both ways of writing have to report it as an
    // error.
    QDir().mkpath(configPath());
    EXPECT_FALSE(service.syncManagedConfigIfSafe());
    EXPECT_FALSE(service.exportTo(configURL()));
}

// Covers a config.toml that is a symbolic link into another folder. Replacing the file at the
// link's own path would turn the link into a regular file and leave the target stale, so the write
// has to go to the resolved path.
TEST_F(ServiceFixture, LinkedConfigKeepsItsLinkAndTheTargetIsReplaced) {
    const QString target = home.filePath(QStringLiteral("dotfiles/zelk/config.toml"));
    writeTestFile(target, "[general]\n");
    // QFile::link does not create missing parent folders.
    QDir().mkpath(QFileInfo(configPath()).absolutePath());
    ASSERT_TRUE(QFile::link(target, configPath()));
    ASSERT_TRUE(service.exportTo(configURL()));
    EXPECT_TRUE(QFileInfo(configPath()).isSymLink());
    EXPECT_EQ(QString::fromUtf8(readTestFile(target)), service.exportTOML());
    EXPECT_EQ(applied(), contentSignature(service.exportTOML()));
    // The target's own path also counts as the managed file, so choosing it directly is treated
    // like choosing the link.
    EXPECT_TRUE(service.isSuggestedConfigFile(QUrl::fromLocalFile(target)));

    stores.checks = false;
    // The file read through the link still matches the mark set by the export, so the changed
    // setting may be written without asking.
    auto synced = service.syncManagedConfigIfSafe();
    ASSERT_TRUE(synced);
    EXPECT_EQ(synced->status, Status::synced);
    EXPECT_TRUE(QFileInfo(configPath()).isSymLink());
    EXPECT_TRUE(readTestFile(target).contains("check_automatically = false"));
}

// The mark describes the managed file alone. Were a backup to move it, the next sync would compare
// config.toml with a text that was never written there.
TEST_F(ServiceFixture, ExportElsewhereLeavesTheAppliedSignature) {
    const QUrl other = QUrl::fromLocalFile(home.filePath(QStringLiteral("backups/a/b/backup.toml")));
    // None of the folders backups/a/b exist yet; the export has to create them.
    ASSERT_TRUE(service.exportTo(other));
    EXPECT_EQ(QString::fromUtf8(readTestFile(other.toLocalFile())), service.exportTOML());
    EXPECT_FALSE(applied());
    ASSERT_TRUE(service.exportTo(configURL()));
    EXPECT_EQ(applied(), contentSignature(service.exportTOML()));
}

TEST_F(ServiceFixture, EnsureConfigExistsNeverTouchesAnExistingFile) {
    writeFile(QStringLiteral("# mine\n"));
    ASSERT_TRUE(service.ensureConfigExists(configURL()));
    EXPECT_EQ(fileText(), QStringLiteral("# mine\n"));
    // Finding a file is not the same as having applied it. A mark set here would let the next sync
    // overwrite the user's text as if the service had written it.
    EXPECT_FALSE(applied());
    QFile::remove(configPath());
    ASSERT_TRUE(service.ensureConfigExists(configURL()));
    EXPECT_EQ(fileText(), service.exportTOML());
    EXPECT_EQ(applied(), contentSignature(fileText()));
}

TEST_F(ServiceFixture, AnOlderOperationNeverOverwritesANewerMark) {
    // The background sync takes its number first and finishes last.
    auto background = service.syncManagedConfigIfSafeInBackground();
    // Changing a setting in between makes the two exported texts differ, and with them the
    // signatures, so the last check can tell which mark survived.
    stores.checks = false;
    ASSERT_TRUE(service.exportTo(configURL()));
    const QString newer = contentSignature(service.exportTOML());
    bool done = false;
    // The completion arrives through the event loop, so the test has to wait for it before it
    // looks at the mark.
    QCoro::connect(std::move(background), &service.defaults(), [&](const auto&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(applied(), newer);
}

// A remembered folder takes precedence over the suggested path for as long as it exists.
TEST_F(ServiceFixture, RememberedPathsResolveWhileTheyExist) {
    EXPECT_EQ(service.resolvedConfigFileURL(), configURL());
    const QString folder = home.filePath(QStringLiteral("granted"));
    QDir().mkpath(folder);
    ASSERT_TRUE(service.rememberConfigDirectoryAccess(QUrl::fromLocalFile(folder)));
    EXPECT_EQ(service.resolvedConfigFileURL().toLocalFile(), folder + QStringLiteral("/config.toml"));
    QDir(folder).removeRecursively();
    // Resolving is not a pure read: on finding the folder gone it falls back to the suggested path
    // and also removes the stored entry, as the next line checks.
    EXPECT_EQ(service.resolvedConfigFileURL(), configURL());
    EXPECT_FALSE(defaults.storedObject(ZelkConfigurationService::directoryBookmarkKey).isValid());

    // Only the managed file itself is remembered.
    writeFile(QStringLiteral("x = 1\n"));
    // Another file is no error: the call succeeds and simply stores nothing, so the defaults have
    // to be checked as well as the result.
    ASSERT_TRUE(
        service.rememberConfigFileAccess(QUrl::fromLocalFile(home.filePath(QStringLiteral("other.toml")))));
    EXPECT_FALSE(defaults.storedObject(ZelkConfigurationService::fileBookmarkKey).isValid());
    ASSERT_TRUE(service.rememberConfigFileAccess(configURL()));
    EXPECT_EQ(defaults.string(ZelkConfigurationService::fileBookmarkKey), configPath());
}

TEST_F(ServiceFixture, SandboxWithoutRememberedFolderNeedsPermission) {
    EXPECT_FALSE(service.needsUserSelectedConfigAccess());
    // The sandbox is recognised by this variable when the question is asked, so setting it in the
    // middle of a test takes effect at once.
    qputenv("FLATPAK_ID", "com.zelk.screenshot");
    EXPECT_TRUE(service.needsUserSelectedConfigAccess());
    auto result = service.syncManagedConfigIfSafe();
    ASSERT_TRUE(result);
    // Missing access is a status and not an error, and it is reported before anything is created
    // on disk.
    EXPECT_EQ(result->status, Status::permissionRequired);
    EXPECT_FALSE(QFileInfo::exists(configPath()));
    QDir().mkpath(QFileInfo(configPath()).absolutePath());
    // Remembering the folder lifts the need for permission while the sandbox variable is still
    // set.
    ASSERT_TRUE(
        service.rememberConfigDirectoryAccess(QUrl::fromLocalFile(QFileInfo(configPath()).absolutePath())));
    EXPECT_FALSE(service.needsUserSelectedConfigAccess());
    qunsetenv("FLATPAK_ID");
}

// The file to import is checked as a whole before anything changes, so neither the settings nor
// config.toml can end up half replaced.
TEST_F(ServiceFixture, BackupImportValidatesBeforeReplacing) {
    ASSERT_TRUE(service.exportTo(configURL()));
    const QString before = fileText();
    const QString bad = home.filePath(QStringLiteral("bad.toml"));
    // play_sounds is valid by itself but must not be applied, because 99 lies outside 1...30 for
    // the other key.
    writeTestFile(bad, "[general]\nplay_sounds = true\n[diagnostics]\nretention_days = 99\n");
    auto refused = service.importBackupReplacingManagedConfig(QUrl::fromLocalFile(bad));
    // Invalid content gives a result with issues and a change count of 0; a file that cannot be
    // read, as at the end of this test, gives an error.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->appliedChangeCount, 0);
    ASSERT_EQ(refused->issues.size(), 1);
    EXPECT_EQ(refused->issues[0].message, QStringLiteral("diagnostics.retention_days must be in 1...30"));
    EXPECT_EQ(fileText(), before);
    EXPECT_FALSE(defaults.storedObject(QStringLiteral("playSounds")).isValid());

    const QString good = home.filePath(QStringLiteral("good.toml"));
    writeTestFile(good, "# kept as read\n[general]\nplay_sounds = true\n");
    auto imported = service.importBackupReplacingManagedConfig(QUrl::fromLocalFile(good));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->appliedChangeCount, 1);
    // The text is taken over as read, comment included, and not generated anew from the settings.
    // The mark has to be the signature of this very text, or the next sync would see a conflict.
    EXPECT_EQ(fileText(), QStringLiteral("# kept as read\n[general]\nplay_sounds = true\n"));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("playSounds")));
    EXPECT_EQ(applied(), contentSignature(fileText()));

    EXPECT_FALSE(service.importBackupReplacingManagedConfig(
        QUrl::fromLocalFile(home.filePath(QStringLiteral("none")))));
}

TEST_F(ServiceFixture, RestoreDefaultsWritesAppliesAndClearsTheCloud) {
    defaults.set(QStringLiteral("playSounds"), true);
    defaults.set(QStringLiteral("updates.channel"), QStringLiteral("beta"));
    auto restored = service.restoreDefaultsReplacingManagedConfig();
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->hasErrors());
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("playSounds")));
    // Restoring does not wipe the store: the update channel keeps its value while playSounds goes
    // back to false.
    EXPECT_EQ(defaults.string(QStringLiteral("updates.channel")), QStringLiteral("beta"));
    EXPECT_TRUE(stores.calls.contains(QStringLiteral("clearCloudConfiguration")));
    EXPECT_FALSE(fileText().contains(QStringLiteral("[menu_bar]")));
    EXPECT_EQ(applied(), contentSignature(fileText()));
}
