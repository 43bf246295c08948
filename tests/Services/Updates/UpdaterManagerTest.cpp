#include "Services/Updates/UpdaterManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdaterManager, ChannelAndAllowedChannels) {
    TempHome home;
    RecordingLogger log;
    UserDefaults d(home.filePath("d.json"));
    UpdaterManager manager(d, std::make_unique<InertSoftwareUpdater>(d));
    EXPECT_TRUE(log.contains("Updater initialized (disabled for standalone build)"));
    for (const QVariant& v : {QVariant(), QVariant("Stable"), QVariant("BETA"), QVariant(qlonglong(1))}) {
        d.set("updates.channel", v);
        EXPECT_EQ(manager.channel(), UpdateChannel::stable);
        EXPECT_TRUE(manager.allowedChannels().isEmpty());
    }
    EXPECT_TRUE(log.contains("Allowed channels: [] (stable)"));
    d.set("updates.channel", "beta");
    EXPECT_EQ(manager.allowedChannels(), QSet<QString>{"beta"});
    EXPECT_TRUE(log.contains("Allowed channels: [beta]"));
}

TEST(UpdaterManager, EventsOnlyLog) {
    TempHome home;
    RecordingLogger log;
    UserDefaults d(home.filePath("d.json"));
    UpdaterManager manager(d, std::make_unique<InertSoftwareUpdater>(d));
    log.clear();
    manager.checkForUpdates();
    manager.didLoadAppcast(3);
    manager.didFindValidUpdate("2.1", "210");
    manager.didNotFindUpdate("No update", 1001, "SUSparkleErrorDomain");
    QStringList messages;
    for (const auto& e : log.entries())
        messages << e.message;
    EXPECT_EQ(messages, (QStringList{"Manual check for updates disabled (standalone build)",
                                     "Appcast loaded: 3 item(s)", "Update available: v2.1 (210)",
                                     "No update found: No update [code=1001, domain=SUSparkleErrorDomain]"}));
    EXPECT_EQ(log.entries().back().level, DiagnosticLogLevel::warning);
}

TEST(InertSoftwareUpdater, SwitchesOutliveTheProcessWithFreshInstallationDefaults) {
    TempHome home;
    {
        UserDefaults d(home.filePath("d.json"));
        InertSoftwareUpdater updater(d);
        EXPECT_TRUE(updater.automaticallyChecksForUpdates());
        EXPECT_FALSE(updater.automaticallyDownloadsUpdates());
        updater.setAutomaticallyChecksForUpdates(false);
        updater.setAutomaticallyDownloadsUpdates(true);
        ASSERT_TRUE(d.synchronize());
    }
    UserDefaults again(home.filePath("d.json"));
    InertSoftwareUpdater restarted(again);
    EXPECT_FALSE(restarted.automaticallyChecksForUpdates());
    EXPECT_TRUE(restarted.automaticallyDownloadsUpdates());
}

} // namespace
