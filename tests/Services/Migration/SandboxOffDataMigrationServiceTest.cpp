/*
 * Runs the sandbox data migration against a throwaway home folder and checks what lands on disk,
 * in the defaults store and in the log. A fixture lays out two sides: a legacy container below the
 * sandbox data directory, and the current support, logs and preferences locations. Tests fill
 * either side, call runIfNeeded or skipMigration, then compare counts, file contents and the two
 * done signs, a marker file and a stored flag. Both signs matter for order, because one of them is
 * enough to turn a later run into one with didMigrate false.
 */
#include "Services/Migration/SandboxOffDataMigrationService.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Migration/PropertyListReader.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Service = SandboxOffDataMigrationService;

// The members are built in the order they are declared, and each later one leans on an earlier
// one: defaults needs a path from home, configuration needs home and the address of defaults, and
// service reads configuration. Moving a declaration up would make an initializer use a member that
// does not exist yet.
class SandboxOffDataMigrationTest : public ::testing::Test {
protected:
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath(QStringLiteral("config/defaults.json"))};
    // The preferences path is the same file that backs defaults. That matters to the import tests,
    // where the existence of this file decides whether stored values are overwritten or kept.
    Service::Configuration configuration = [this] {
        Service::Configuration c;
        c.bundleIdentifier = QStringLiteral("com.zelk.screenshot");
        c.homeDirectory = home.path();
        c.applicationSupportDirectory = home.filePath(QStringLiteral("data"));
        c.logsDirectory = home.filePath(QStringLiteral("state/ZuriVedizoduvu"));
        c.preferencesFilePath = home.filePath(QStringLiteral("config/defaults.json"));
        c.userDefaults = &defaults;
        return c;
    }();
    // The provider returns a copy of the fixture's configuration as it stands when the provider is
    // called. Tests can therefore change a field after the service exists, such as
    // isRunningSandboxed or bundleIdentifier, and the next call on the service sees the change.
    Service service{[this] { return std::optional<Service::Configuration>(configuration); }};

    QString data() const {
        return Service::sandboxDataDirectory(home.path(), QStringLiteral("com.zelk.screenshot"));
    }
    QString legacySupport() const {
        return data() + QStringLiteral("/Library/Application Support/Zelk Rovozizoro");
    }
    QString legacyLogs() const { return data() + QStringLiteral("/Library/Logs/ZuriVedizoduvu"); }
    QString legacyPreferences() const {
        return data() + QStringLiteral("/Library/Preferences/com.zelk.screenshot.plist");
    }
    QString support() const { return home.filePath(QStringLiteral("data/Zelk Rovozizoro")); }
    // The marker lives inside the support folder, so a plain file at the support path blocks the
    // marker as well as the merge. Two tests below use this to provoke failures.
    QString marker() const { return support() + QStringLiteral("/.sandbox-off-migration-completed"); }

    // Wraps key and value elements in a single root dictionary. The body must be well-formed XML
    // by itself, since nothing is escaped here.
    static QByteArray plist(const QByteArray& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
               "</dict></plist>";
    }
};

TEST_F(SandboxOffDataMigrationTest, ASandboxedProcessTouchesNothing) {
    configuration.isRunningSandboxed = true;
    writeTestFile(legacySupport() + QStringLiteral("/a.png"), "a");
    const auto result = service.runIfNeeded();
    ASSERT_TRUE(result);
    // Comparing with a default result covers all its fields at once, so a count raised by mistake
    // fails here too. Neither done sign may be set, or a later run outside the sandbox would take
    // the work for finished and leave a.png behind.
    EXPECT_EQ(*result, SandboxOffDataMigrationResult{});
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_FALSE(defaults.hasStoredValue(Service::completedKey));
}

TEST_F(SandboxOffDataMigrationTest, WithoutAContainerItOnlyMarksItselfDone) {
    const auto result = service.runIfNeeded();
    ASSERT_TRUE(result);
    // The designated initializer leaves the other fields at their defaults: the run counts as a
    // migration although nothing was copied, skipped or imported.
    EXPECT_EQ(*result, SandboxOffDataMigrationResult{.didMigrate = true});
    const QString text = QString::fromUtf8(readTestFile(marker()));
    // The marker holds two lines, for example completedAt=2024-01-31T09:05:07Z and then source=
    // with the container's path. The pattern alone would accept a final newline, because $ also
    // matches just before one; the endsWith check below rules that out.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^completedAt=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\nsource=.+/Data$"))
            .match(text)
            .hasMatch())
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(data()));
    EXPECT_TRUE(defaults.boolValue(Service::completedKey));
    // A second run finds the done signs of the first and reports that it did nothing, still as a
    // success rather than an error.
    EXPECT_FALSE(service.runIfNeeded()->didMigrate);
}

TEST_F(SandboxOffDataMigrationTest, ErrorsOfTheConfiguration) {
    // A provider that yields no configuration must surface as an error value from both entry
    // points, not as a run with empty paths.
    Service none{[] { return std::optional<Service::Configuration>(); }};
    EXPECT_EQ(none.runIfNeeded().error().kind, Service::MigrationError::Kind::configurationUnavailable);
    EXPECT_EQ(none.skipMigration().error().localizedDescription(),
              QStringLiteral("Could not resolve user Library paths for sandbox data migration."));
    // Clearing the identifier on the fixture is enough, as the service asks its provider again.
    // Here a configuration does exist, so this error has a kind and a text of its own.
    configuration.bundleIdentifier = QString();
    EXPECT_EQ(service.runIfNeeded().error().kind, Service::MigrationError::Kind::missingBundleIdentifier);
    EXPECT_EQ(
        service.skipMigration().error().localizedDescription(),
        QStringLiteral("Could not resolve Zelk Rovozizoro bundle identifier for sandbox data migration."));
}

// Sets up each way an entry can meet its destination: free, taken by a file, a folder blocked by a
// file, a nested folder and a symbolic link. What is already at the destination wins, and a skip
// of this kind does not stop the legacy tree from being removed.
TEST_F(SandboxOffDataMigrationTest, MergesWithoutReplacingAndCleansUp) {
    writeTestFile(support() + QStringLiteral("/a.png"), "current a");
    writeTestFile(legacySupport() + QStringLiteral("/a.png"), "legacy a");
    writeTestFile(legacySupport() + QStringLiteral("/b.png"), "legacy b");
    writeTestFile(legacySupport() + QStringLiteral("/.hidden"), "hidden");
    writeTestFile(legacySupport() + QStringLiteral("/X/inner.txt"), "never looked at");
    // A file stands where the legacy folder X would go. The folder is skipped as one entry without
    // being entered, so X adds one to the skipped count and inner.txt adds nothing.
    writeTestFile(support() + QStringLiteral("/X"), "a file named X");
    writeTestFile(legacySupport() + QStringLiteral("/deep/er/c.txt"), "c");
    writeTestFile(home.filePath(QStringLiteral("target/t.txt")), "t");
    // The link points at a folder outside the container. It must be copied as a link, counted
    // once, and not followed: otherwise t.txt would be duplicated, and removing the legacy tree
    // could reach into the target folder.
    QFile::link(home.filePath(QStringLiteral("target")), legacySupport() + QStringLiteral("/link"));
    writeTestFile(legacyLogs() + QStringLiteral("/zelk_2024-01-01.txt"), "log");

    const auto result = service.runIfNeeded();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->didMigrate);
    EXPECT_EQ(result->appSupportCopied, 4);  // b.png, .hidden, deep/er/c.txt, link
    EXPECT_EQ(result->appSupportSkipped, 2); // a.png, X
    EXPECT_EQ(result->appSupportErrorSkipped, 0);
    EXPECT_EQ(result->logsCopied, 1);
    EXPECT_EQ(readTestFile(support() + QStringLiteral("/a.png")), "current a");
    EXPECT_EQ(readTestFile(support() + QStringLiteral("/b.png")), "legacy b");
    EXPECT_EQ(readTestFile(support() + QStringLiteral("/.hidden")), "hidden");
    EXPECT_EQ(readTestFile(support() + QStringLiteral("/deep/er/c.txt")), "c");
    EXPECT_EQ(QFileInfo(support() + QStringLiteral("/link")).symLinkTarget(),
              home.filePath(QStringLiteral("target")));
    EXPECT_EQ(readTestFile(configuration.logsDirectory + QStringLiteral("/zelk_2024-01-01.txt")), "log");
    // The trees go although a.png and X were skipped, since skipped is not the same as failed.
    // Just the two migrated folders are removed; the container's data directory around them stays.
    EXPECT_FALSE(QFileInfo::exists(legacySupport()));
    EXPECT_FALSE(QFileInfo::exists(legacyLogs()));
    EXPECT_TRUE(QFileInfo::exists(data()));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("target/t.txt"))));
    // No temporary copy is left behind.
    EXPECT_TRUE(QDir(support())
                    .entryList({QStringLiteral(".sandbox-migration-*")}, QDir::Hidden | QDir::AllEntries)
                    .isEmpty());
}

TEST_F(SandboxOffDataMigrationTest, KeepsALegacyTreeWhoseItemCouldNotBeCopied) {
    writeTestFile(legacySupport() + QStringLiteral("/ok.txt"), "ok");
    // A socket cannot be copied: its tree must keep the only copy. Bound by a relative name,
    // since the full path is longer than a socket address holds.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const QString cwd = QDir::currentPath();
    // This needs the folder that writing ok.txt created above. The working directory belongs to
    // the whole process, so it is put back right after bind and before the assertion on its
    // result; an early return there would otherwise leave later tests in the wrong folder.
    ASSERT_TRUE(QDir::setCurrent(legacySupport()));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "s");
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    QDir::setCurrent(cwd);
    ASSERT_EQ(bound, 0);

    const auto result = service.runIfNeeded();
    ASSERT_TRUE(result);
    // One failed item does not fail the run: ok.txt is copied, the socket is counted as an error,
    // and the result is still a success.
    EXPECT_EQ(result->appSupportCopied, 1);
    EXPECT_EQ(result->appSupportErrorSkipped, 1);
    EXPECT_TRUE(QFileInfo::exists(legacySupport() + QStringLiteral("/s")));
    // The legacy tree is kept whole, including files that did get copied. Removal depends on the
    // tree having no errors, not on each single file.
    EXPECT_TRUE(QFileInfo::exists(legacySupport() + QStringLiteral("/ok.txt")));
    EXPECT_TRUE(logger.contains(QStringLiteral("Skipping item (unexpected error)")));
    EXPECT_TRUE(logger.contains(QStringLiteral("Legacy sandbox data kept: not everything was carried over")));
    ::close(fd);
}

TEST_F(SandboxOffDataMigrationTest, ImportsPreferencesByTheCurrentFileRule) {
    writeTestFile(
        legacyPreferences(),
        plist("<key>playSounds</key><true/><key>exportLocation</key><string>/old</string>"
              "<key>migration.sandboxOff.completed</key><true/><key>count</key><integer>7</integer>"));
    // This value is set in memory and not synchronized, so the preferences file is not on disk
    // when the migration starts.
    defaults.set(QStringLiteral("exportLocation"), QStringLiteral("/mine"));
    // No current preferences file yet: everything but the done flag is imported, over what is there.
    const auto first = service.runIfNeeded();
    ASSERT_TRUE(first);
    // The property list has four keys. The migration's own done flag is left out without being
    // counted as skipped, which leaves playSounds, exportLocation and count: three imported, none
    // skipped.
    EXPECT_EQ(first->preferencesImported, 3);
    EXPECT_EQ(first->preferencesSkipped, 0);
    EXPECT_EQ(defaults.string(QStringLiteral("exportLocation")), QStringLiteral("/old"));
    EXPECT_EQ(defaults.integer(QStringLiteral("count")), 7);
    // Once imported, the legacy file is deleted, in contrast to the unreadable files further down,
    // which stay.
    EXPECT_FALSE(QFileInfo::exists(legacyPreferences()));
}

TEST_F(SandboxOffDataMigrationTest, KeysWithAValueAnywhereAreSkippedOnceThePreferencesFileExists) {
    // A registered default is a fallback, not a stored value, yet it is enough to make the import
    // pass over playSounds.
    defaults.registerDefaults({{QStringLiteral("playSounds"), false}});
    defaults.set(QStringLiteral("exportLocation"), QStringLiteral("/mine"));
    // Synchronizing writes the preferences file, and this is what switches the import from
    // overwriting to keeping existing values. Without this step the result would follow the
    // previous test instead.
    ASSERT_TRUE(defaults.synchronize());
    writeTestFile(legacyPreferences(),
                  plist("<key>playSounds</key><true/><key>exportLocation</key><string>/old</string>"
                        "<key>fresh</key><string>yes</string>"));
    const auto result = service.runIfNeeded();
    ASSERT_TRUE(result);
    // Of the three legacy keys, fresh has no value anywhere and is imported; playSounds has a
    // registered default and exportLocation a stored value, so both count as skipped.
    EXPECT_EQ(result->preferencesImported, 1);
    EXPECT_EQ(result->preferencesSkipped, 2);
    EXPECT_EQ(defaults.string(QStringLiteral("exportLocation")), QStringLiteral("/mine"));
    EXPECT_EQ(defaults.string(QStringLiteral("fresh")), QStringLiteral("yes"));
}

TEST_F(SandboxOffDataMigrationTest, UnreadablePreferencesAreKept) {
    // The content starts like a binary property list and is not XML. The failure to read it stays
    // local: the run succeeds, imports nothing and leaves the file, which may be the last copy of
    // these settings.
    writeTestFile(legacyPreferences(), "bplist00 binary");
    const auto result = service.runIfNeeded();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->preferencesImported, 0);
    EXPECT_TRUE(QFileInfo::exists(legacyPreferences()));
    EXPECT_TRUE(logger.contains(QStringLiteral("Legacy preferences unreadable; file kept")));
}

TEST_F(SandboxOffDataMigrationTest, DeeplyNestedPreferencesAreRefusedAndKept) {
    // 50,000 nested arrays (750 KB) would exhaust the stack of a reader without a depth limit.
    writeTestFile(legacyPreferences(), plist("<key>deep</key>" + QByteArray("<array>").repeated(50'000) +
                                             QByteArray("</array>").repeated(50'000)));
    const auto result = service.runIfNeeded();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->preferencesImported, 0);
    EXPECT_TRUE(QFileInfo::exists(legacyPreferences()));
    const auto refused = logger.entries(QStringLiteral("Legacy preferences unreadable; file kept"));
    // The size is asserted before the entry is indexed, and it also pins that the refusal is
    // logged once rather than for each level of nesting.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(
        refused[0].context->value(QStringLiteral("reason")).contains(QStringLiteral("nested deeper")));
}

TEST_F(SandboxOffDataMigrationTest, NestingUpToTheLimitIsRead) {
    // With a limit of 10, for instance, this would give 9 arrays, which together with the root
    // dictionary reach exactly level 10. The pair with the test above fixes the boundary from both
    // sides.
    const int inner = PropertyListReader::maximumDepth - 1; // the root dictionary is one level
    writeTestFile(legacyPreferences(),
                  plist("<key>deep</key>" + QByteArray("<array>").repeated(inner) + "<integer>1</integer>" +
                        QByteArray("</array>").repeated(inner) + "<key>after</key><string>yes</string>"));
    const auto result = service.runIfNeeded();
    ASSERT_TRUE(result);
    // Both keys must arrive. The one after the nested value shows that the reader comes back out
    // to the root dictionary with its depth count intact.
    EXPECT_EQ(result->preferencesImported, 2);
    EXPECT_EQ(defaults.string(QStringLiteral("after")), QStringLiteral("yes"));
}

TEST_F(SandboxOffDataMigrationTest, AThrownRunMergesAgainAndCountsWhatIsThereAsSkipped) {
    writeTestFile(legacySupport() + QStringLiteral("/a.txt"), "a");
    // The destination cannot be a folder: the top-level merge fails and nothing is marked.
    writeTestFile(support(), "in the way");
    const auto failed = service.runIfNeeded();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, Service::MigrationError::Kind::fileSystem);
    // The flag must stay unset after a failure, as it would make the retry below return at once
    // and strand the legacy files.
    EXPECT_FALSE(defaults.hasStoredValue(Service::completedKey));

    QFile::remove(support());
    // Stands for a file that an earlier, interrupted run had already carried over. The retry
    // leaves it alone and counts it as skipped, while b.txt, which has no counterpart yet, is the
    // one copy.
    writeTestFile(support() + QStringLiteral("/a.txt"), "copied before");
    writeTestFile(legacySupport() + QStringLiteral("/b.txt"), "b");
    const auto second = service.runIfNeeded();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->appSupportCopied, 1);
    EXPECT_EQ(second->appSupportSkipped, 1);
}

TEST_F(SandboxOffDataMigrationTest, DoneSignsAreIndependent) {
    // The marker cannot be written (a file is where its folder goes): the flag still counts.
    QDir().mkpath(home.filePath(QStringLiteral("data")));
    writeTestFile(support(), "not a folder");
    // Skipping succeeds although the marker could not be written; the problem is logged and the
    // stored flag alone carries the done state.
    ASSERT_TRUE(service.skipMigration());
    EXPECT_TRUE(defaults.boolValue(Service::completedKey));
    EXPECT_TRUE(logger.contains(QStringLiteral("Sandbox migration marker write failed")));
    EXPECT_FALSE(service.runIfNeeded()->didMigrate);

    // The flag gone while the marker exists: still done.
    QFile::remove(support());
    defaults.remove(Service::completedKey);
    // With the path free again, this call writes both signs. Removing the flag straight afterwards
    // leaves the marker as the single sign for the last check.
    ASSERT_TRUE(service.skipMigration());
    defaults.remove(Service::completedKey);
    EXPECT_TRUE(QFileInfo::exists(marker()));
    EXPECT_FALSE(service.runIfNeeded()->didMigrate);
}

} // namespace
