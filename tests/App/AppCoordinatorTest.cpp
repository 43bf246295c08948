/*
 * Runs the coordinator's launch and quit sequences with its outside work replaced by hooks that
 * append short words to `calls`. The tests compare those words with the expected order of steps
 * and search the recorded log for the matching messages. The results the hooks hand back come from
 * fixture fields, so a test picks an outcome by setting a field before the coordinator asks for
 * it. Launches inside one test share the same `UserDefaults`, which lets a later launch see what
 * an earlier one stored.
 */
#include "App/AppCoordinator.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using Status = ConfigurationAutoImportResult::Status;

class AppCoordinatorTest : public ::testing::Test {
protected:
    TempHome home;
    RecordingLogger log;
    UserDefaults defaults{home.filePath("d.json")};
    QStringList calls;
    // The three numbers come back in the logged context of the launch test as 4 changes, 1 warning
    // and 0 errors.
    ConfigurationAutoImportResult importResult{
        Status::applied, "/home/u/.config/zelk-screenshot/config.toml", 4, 1, 0, std::nullopt};
    BrandingMigrationResult branding;
    bool pendingSync = false;
    std::expected<void, DiagnosticError> syncOutcome;

    // The lambdas hold the fixture by `this` and read `importResult`, `branding`, `pendingSync`
    // and `syncOutcome` only when they run. A test can therefore change an outcome after it has
    // built the coordinator, as the quit test does with `pendingSync`.
    LaunchHooks hooks() {
        LaunchHooks h;
        h.applyConfigurationOnLaunch = [this] {
            calls << "import";
            return importResult;
        };
        // `done` is called before the hook returns, so whatever the coordinator does on completion
        // runs in the same call and lands in `calls` right after "branding".
        h.runBrandingMigration = [this](std::function<void(const BrandingMigrationResult&)> done) {
            calls << "branding";
            done(branding);
        };
        h.startConfigurationSync = [this] { calls << "syncStart"; };
        h.scheduleConfigurationSyncAtLaunch = [this] { calls << "syncSchedule"; };
        h.hasPendingConfigurationSync = [this] { return pendingSync; };
        h.syncConfigurationNowForTermination = [this] {
            calls << "syncNow";
            return syncOutcome;
        };
        h.stopConfigurationSync = [this] { calls << "syncStop"; };
        h.startRecordingMetadataCleanup = [this] { calls << "metadataStart"; };
        h.stopRecordingMetadataCleanup = [this] { calls << "metadataStop"; };
        h.startHistoryRetention = [this] { calls << "retention"; };
        h.setupStatusItem = [this] { calls << "statusItem"; };
        h.showConfigurationAccess = [this] { calls << "configAccess"; };
        // The same hook serves the normal splash and the forced one; the recorded word tells them
        // apart.
        h.showSplash = [this](bool force) { calls << (force ? "onboarding" : "splash"); };
        h.showPendingFeatureIntroduction = [this] { calls << "featureIntro"; };
        return h;
    }
    QStringList messages() const {
        QStringList out;
        for (const auto& e : log.entries())
            out << e.message;
        return out;
    }
};

// With both delays at zero the eight steps need only a running event loop. The wait gives up after
// 200 rounds of 50 ms, about 10 seconds, and the comparison then shows which steps are absent.
TEST_F(AppCoordinatorTest, LaunchRunsItsStepsInOrder) {
    AppCoordinator c(defaults, hooks());
    c.splashDelayMs = 0;
    c.featureIntroDelayMs = 0;
    c.applicationDidFinishLaunching();
    // The last two steps run from zero-delay timers: wait for them, however busy the machine is.
    for (int i = 0; i < 200 && calls.size() < 8; ++i)
        QTest::qWait(50);
    // An applied import with nothing migrated schedules no sync.
    EXPECT_EQ(calls, (QStringList{"import", "branding", "syncStart", "metadataStart", "retention",
                                  "statusItem", "splash", "featureIntro"}));
    const QStringList m = messages();
    const QStringList expected{"App launch sequence started",   "TOML configuration auto-applied",
                               "Background schedulers started", "Status bar controller configured",
                               "App notifications observed",    "Splash presentation scheduled"};
    // Each search starts just past the previous match, so other messages may stand in between but
    // the order must hold. A missing line gives -1, which is below `at` and fails; `at` then
    // becomes 0 and the remaining lines are looked up from the top.
    qsizetype at = 0;
    for (const QString& line : expected) {
        const qsizetype found = m.indexOf(line, at);
        EXPECT_GE(found, at) << line.toStdString();
        at = found + 1;
    }
    EXPECT_EQ(
        *log.entries("TOML configuration auto-applied")[0].context,
        (LogContext{{"changes", "4"}, {"errors", "0"}, {"file", importResult.filePath}, {"warnings", "1"}}));
}

// Of the outcomes in the table, only an applied import without a branding change leaves the sync
// unscheduled. A migration that changed something turns the same applied status into one that
// schedules it.
TEST_F(AppCoordinatorTest, ImportOutcomesDecideTheLaunchSync) {
    struct Case {
        Status status;
        bool brandingChanged;
        const char* line;
        bool schedules;
    };
    const Case cases[] = {
        {Status::applied, false, "TOML configuration auto-applied", false},
        {Status::applied, true, "TOML configuration auto-applied", true},
        {Status::failed, false, "TOML configuration auto-apply failed", true},
        {Status::skippedMissingFile, false, "TOML configuration auto-apply skipped; file missing", true},
        {Status::skippedUnchanged, false, "TOML configuration auto-apply skipped; file unchanged", true},
        {Status::skippedPermissionRequired, false,
         "TOML configuration auto-apply skipped; folder access required", true},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so words and log lines of the previous case must go first,
        // or the count of exactly one line and the "syncSchedule" check would see old entries.
        calls.clear();
        log.clear();
        importResult.status = c.status;
        importResult.error = c.status == Status::failed ? std::optional<QString>("bad key") : std::nullopt;
        branding.changed = c.brandingChanged;
        AppCoordinator coordinator(defaults, hooks());
        // A delay of 100 seconds keeps the splash out of the case, which ends long before.
        coordinator.splashDelayMs = 100000;
        coordinator.applicationDidFinishLaunching();
        EXPECT_EQ(log.entries(c.line).size(), 1u) << c.line;
        EXPECT_EQ(calls.contains("syncSchedule"), c.schedules) << c.line;
        if (c.status == Status::failed) {
            EXPECT_EQ(log.entries(c.line)[0].context->value("error"), "bad key");
        }
        EXPECT_EQ(log.contains("Legacy capture folder and filename defaults migrated"), c.brandingChanged);
    }
}

// Both launches report that folder access is required. The first shows the access screen in place
// of the introduction; the second finds in the shared defaults that the user was prompted and
// shows the introduction instead.
TEST_F(AppCoordinatorTest, ConfigurationAccessScreenReplacesTheFeatureIntroductionOnce) {
    importResult.status = Status::skippedPermissionRequired;
    defaults.set("onboardingCompleted", true);
    defaults.set("hasSeenSmartElementIntro", true);
    for (int launch = 0; launch < 2; ++launch) {
        calls.clear();
        AppCoordinator c(defaults, hooks());
        c.splashDelayMs = 0;
        c.featureIntroDelayMs = 0;
        c.applicationDidFinishLaunching();
        // The last step of the launch is the one or the other, from a zero-delay timer.
        ASSERT_TRUE(waitUntil(
            [&] { return calls.contains("configAccess") || calls.contains("featureIntro"); }, 10000));
        if (launch == 0) {
            EXPECT_TRUE(calls.contains("configAccess"));
            EXPECT_FALSE(calls.contains("featureIntro"));
            // The stored mark outlives the launch that showed the access screen and is gone only
            // after the launch that reached the introduction.
            EXPECT_TRUE(defaults.hasStoredValue("hasSeenSmartElementIntro"));
        } else {
            EXPECT_FALSE(calls.contains("configAccess")); // already prompted
            EXPECT_TRUE(calls.contains("splash") && calls.contains("featureIntro"));
            EXPECT_FALSE(defaults.hasStoredValue("hasSeenSmartElementIntro"));
        }
        c.applicationWillTerminate();
    }
}

TEST_F(AppCoordinatorTest, ShowOnboardingNotificationForcesTheOnboarding) {
    AppCoordinator c(defaults, hooks());
    c.splashDelayMs = 100000;
    c.applicationDidFinishLaunching();
    NotificationCenter::defaultCenter().post(AppCoordinator::showOnboardingNotification);
    // The notification reaches the splash hook with `force` set, which is recorded as
    // "onboarding", well ahead of the 100-second splash.
    EXPECT_TRUE(waitUntil([&] { return calls.contains("onboarding"); }, 5000));
    EXPECT_TRUE(log.contains("Onboarding requested from notification"));
    c.applicationWillTerminate();
    calls.clear();
    NotificationCenter::defaultCenter().post(AppCoordinator::showOnboardingNotification);
    // Running the event loop for a moment gives an observer that was still registered the chance
    // to deliver, so the absence that follows means something.
    QTest::qWait(20);
    EXPECT_FALSE(calls.contains("onboarding")); // observer removed at quit
}

TEST_F(AppCoordinatorTest, QuitFlushesAPendingSyncAndGoesOnWhenItFails) {
    AppCoordinator c(defaults, hooks());
    c.splashDelayMs = 100000;
    c.applicationDidFinishLaunching();
    calls.clear();
    // Set after the launch and after `calls` was cleared, so the comparison below holds nothing
    // but the steps of quitting.
    pendingSync = true;
    syncOutcome =
        std::unexpected(DiagnosticError("ZelkConfigurationSyncError", 2, "The folder is read-only."));
    c.applicationWillTerminate();
    // The failed sync comes first and does not cut the sequence short: both stop steps still
    // follow.
    EXPECT_EQ(calls, (QStringList{"syncNow", "metadataStop", "syncStop"}));
    const QStringList m = messages();
    const qsizetype failed =
        m.indexOf("TOML configuration sync before termination failed: The folder is read-only.");
    // This check has to accompany the next one: a missing failure line would be -1, and the
    // termination line would come after that in any case.
    EXPECT_GE(failed, 0);
    EXPECT_GT(m.indexOf("App terminated normally"), failed);
}

TEST_F(AppCoordinatorTest, QuitWithoutPendingSyncRunsNone) {
    AppCoordinator c(defaults, hooks());
    c.splashDelayMs = 100000;
    c.applicationDidFinishLaunching();
    calls.clear();
    c.applicationWillTerminate();
    EXPECT_FALSE(calls.contains("syncNow"));
}

} // namespace
