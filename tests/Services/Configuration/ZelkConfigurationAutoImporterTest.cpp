/*
 * Follows the import that runs at launch, where a content signature decides whether the file needs
 * importing again. The launch test is one sequence on a single service: each step rewrites
 * config.toml and relies on the settings and signature left by the steps before it, so its order
 * matters.
 */
#include "Services/Configuration/ZelkConfigurationAutoImporter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationService.h"
#include "support/FakeConfigurationStores.h"
#include "support/TempHome.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using S = ZelkConfigurationAutoImportStatus;
using ZelkConfigurationAutoImporter::contentSignature;

TEST(ZelkConfigurationAutoImporterTest, SignaturesAreLowercaseSha256OfTheBytes) {
    EXPECT_EQ(contentSignature(QString()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    EXPECT_TRUE(hex.match(contentSignature(QStringLiteral("ä\n"))).hasMatch());
    // Line endings count: the same setting with LF and with CRLF gives two signatures.
    EXPECT_NE(contentSignature(QStringLiteral("a = 1\n")), contentSignature(QStringLiteral("a = 1\r\n")));
}

TEST(ZelkConfigurationAutoImporterTest, LaunchesImportOnlyWhatChanged) {
    TempHome home;
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    FakeConfigurationStores stores;
    ZelkConfigurationService service(defaults, {home.path(), home.filePath(QStringLiteral(".config"))},
                                     &stores);
    const QString path = home.filePath(QStringLiteral(".config/zelk-screenshot/config.toml"));
    auto launch = [&] { return ZelkConfigurationAutoImporter::applyIfNeededOnLaunch(service); };

    EXPECT_EQ(launch().status, S::skippedMissingFile);

    const QByteArray valid = "[general]\nplay_sounds = true\n[diagnostics]\nretention_days = 5\n";
    writeTestFile(path, valid);
    auto first = launch();
    EXPECT_EQ(first.status, S::applied);
    // One change for each of the two keys in the file.
    EXPECT_EQ(first.appliedChangeCount(), 2);
    EXPECT_EQ(service.lastAppliedSignature(), contentSignature(QString::fromUtf8(valid)));
    EXPECT_EQ(launch().status, S::skippedUnchanged);

    // The added comment changes the bytes and so the signature. The import runs again and counts
    // both settings, although their values are the same as before.
    writeTestFile(path, "# only a comment more\n" + valid);
    EXPECT_EQ(launch().appliedChangeCount(), 2);

    // Only retention_days is refused, but play_sounds = false is held back with it: playSounds
    // keeps the true from the earlier import.
    writeTestFile(path, "[general]\nplay_sounds = false\n[diagnostics]\nretention_days = 0\n");
    for (int i = 0; i < 2; ++i) { // tried again at every launch
        auto refused = launch();
        EXPECT_EQ(refused.status, S::failed);
        EXPECT_EQ(refused.errorCount(), 1);
        EXPECT_TRUE(defaults.boolValue(QStringLiteral("playSounds")));
    }

    // The byte 0xFF never occurs in UTF-8, so the launch fails without an import result and only
    // the message explains why.
    writeTestFile(path, "a = \"\xff\"\n");
    auto unreadable = launch();
    EXPECT_EQ(unreadable.status, S::failed);
    EXPECT_FALSE(unreadable.importResult);
    EXPECT_TRUE(unreadable.errorMessage && unreadable.errorMessage->contains(QStringLiteral("UTF-8")));

    // One byte over the limit. Blank lines are valid TOML, so the size alone can cause the
    // refusal.
    writeTestFile(path, QByteArray(ZelkConfigurationService::maximumFileSize + 1, '\n'));
    EXPECT_EQ(launch().errorMessage, QStringLiteral("config.toml is larger than 1 MiB"));

    // With this variable set and no folder granted, even a valid file is skipped. It is unset
    // afterwards because the environment is shared by every test in the process.
    qputenv("APP_SANDBOX_CONTAINER_ID", "com.zelk.screenshot");
    writeTestFile(path, valid);
    EXPECT_EQ(launch().status, S::skippedPermissionRequired);
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
}
