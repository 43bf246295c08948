/*
 * Takes the application delegate from its first requests through the launch policy, the storage
 * migration and the database preparation to a coordinator. Service results and dialog answers are
 * queued beforehand, so a test scripts a whole recovery conversation and then reads what was
 * called, shown and logged. Requests that reach the coordinator end up in `routed`, while
 * `services.calls` holds the startup steps. A delegate without a coordinator after the launch
 * means that it was headless or that the user had to quit.
 */
#include "App/AppDelegate.h"
#include "App/AppCoordinator.h"
#include "App/DeepLinkTargets.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include "App/LaunchArguments.h"
#include "ScriptedLaunchDialogs.h"
#include <QFile>
#include <deque>

#include <gtest/gtest.h>

namespace {

// Each scripted call takes the front result of its queue, and an empty queue means success. A test
// thus lists only the failures: with one entry in `prepares` the first preparation fails and a
// second would succeed.
class ScriptedServices : public PassingLaunchServices {
public:
    std::deque<std::expected<std::optional<SandboxMigrationOutcome>, QString>> migrations;
    std::deque<std::expected<void, QString>> prepares, repairs, retries;
    // What a reset hands back as the place of the archived files; empty stands for a reset that
    // archived nothing.
    std::optional<QString> archive;
    QStringList calls;

    std::expected<std::optional<SandboxMigrationOutcome>, QString> runStorageMigration() override {
        calls << "migrate";
        // Success holding an empty optional: the migration ran without an error and has no outcome
        // to report.
        if (migrations.empty())
            return std::optional<SandboxMigrationOutcome>{};
        auto r = migrations.front();
        migrations.pop_front();
        return r;
    }
    std::expected<void, QString> skipStorageMigration() override {
        calls << "skip";
        return {};
    }
    std::expected<void, QString> prepareDatabase() override { return next(prepares, "prepare"); }
    std::expected<void, QString> attemptDatabaseRepair() override { return next(repairs, "repair"); }
    std::expected<std::optional<QString>, QString> resetDatabaseFiles() override {
        calls << "reset";
        return archive;
    }
    std::expected<void, QString> retryDatabaseInitialization() override { return next(retries, "retry"); }
    // The recovery alert quotes this path, and the repair test compares the text literally.
    QString databasePath() const override { return QStringLiteral("/data/zurivedizoduvu.db"); }
    bool databaseModuleUnavailable() const override { return moduleUnavailable; }
    void cleanupOrphanedTemporaryCaptures() override { calls << "cleanup"; }
    bool moduleUnavailable = false;

private:
    std::expected<void, QString> next(std::deque<std::expected<void, QString>>& q, const char* name) {
        // Recorded before the queue is looked at, so calls that succeed by default are listed as
        // well.
        calls << name;
        if (q.empty())
            return {};
        // `auto` makes a copy here; a reference to the front element would dangle after the pop.
        auto r = q.front();
        q.pop_front();
        return r;
    }
};

class DelegateRecordingTargets : public UnbuiltDeepLinkTargets {
public:
    // Points at the fixture's `routed`. The coordinator owns this object, so the list has to
    // outlive the coordinator.
    QStringList* calls;
    explicit DelegateRecordingTargets(QStringList* c) : calls(c) {}
    void toggleHistory() override { *calls << "history"; }
    void captureArea() override { *calls << "area"; }
    void captureScrolling() override { *calls << "scrolling"; }
    void startRecordingFlow() override { *calls << "record"; }
    void captureOCR() override { *calls << "ocr"; }
    void openFileInAnnotation(const QString& p) override { *calls << "open:" + p; }
    void openFileInVideoEditor(const QString& p) override { *calls << "video:" + p; }
    void openPreferencesWindow(std::optional<PreferencesTab> t) override {
        *calls << "settings:" + toRaw(*t);
    }
};

class AppDelegateTest : public ::testing::Test {
protected:
    TempHome home;
    RecordingLogger log;
    // Must stay below `home`: members are constructed in the order of declaration, and the path is
    // taken from `home`.
    UserDefaults defaults{home.filePath("d.json")};
    ScriptedServices services;
    ScriptedLaunchDialogs dialogs;
    QStringList routed;
    bool terminated = false;
    std::optional<bool> dockShown;
    bool visibleWindows = false;

    // The callbacks capture the fixture, so a delegate must not outlive it. `screens` feeds the
    // launch policy, where 0 makes the launch headless.
    AppDelegate makeDelegate(int screens = 1) {
        return AppDelegate(
            AppDelegate::Dependencies{&defaults, &services, &dialogs,
                                      [screens] {
                                          // Both lambdas copy `screens`, because the policy is
                                          // made after `makeDelegate` has returned and its
                                          // parameter is gone.
                                          return AppLaunchPolicy{{}, [screens] { return screens; }};
                                      },
                                      [this] {
                                          auto c = std::make_unique<AppCoordinator>(defaults);
                                          // The targets are in place before the delegate receives
                                          // the coordinator, so requests replayed during the
                                          // launch are recorded too.
                                          c->setTargets(std::make_unique<DelegateRecordingTargets>(&routed));
                                          return c;
                                      },
                                      [this] { terminated = true; }, [this](bool v) { dockShown = v; },
                                      [this] { return visibleWindows; }, [] { return QString(); }});
    }
};

// By content first: a movie goes to the video editor even under another name, a picture named
// as a movie to the annotation editor.
TEST_F(AppDelegateTest, OpenedFilesGoToTheEditorOfTheirKind) {
    // The explicit length is needed because the data contains null bytes: 4 + 8 + 4 + 8 = 24,
    // which is also the 0x18 in the size field. The literal is split after `\x18` because the `f`
    // of "ftyp" is a hexadecimal digit and would be read as part of the escape.
    const QByteArray mp4("\x00\x00\x00\x18"
                         "ftypisom\x00\x00\x02\x00isomiso2",
                         24);
    // An 8-byte signature, 4 length bytes and the 4 letters of the chunk name make 16.
    const QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    writeTestFile(home.filePath("clip.mp4"), mp4);
    writeTestFile(home.filePath("clip.bin"), mp4);
    writeTestFile(home.filePath("anim.gif"), "GIF89a\x01\x00\x01\x00");
    writeTestFile(home.filePath("shot.mp4"), png);
    writeTestFile(home.filePath("shot.png"), png);
    AppDelegate d = makeDelegate();
    d.applicationDidFinishLaunching();
    routed.clear();
    for (const char* name : {"clip.mp4", "clip.bin", "anim.gif", "shot.mp4", "shot.png"})
        d.openUrls({QUrl::fromLocalFile(home.filePath(name))});
    EXPECT_EQ(routed, (QStringList{"video:" + home.filePath("clip.mp4"), "video:" + home.filePath("clip.bin"),
                                   "video:" + home.filePath("anim.gif"), "open:" + home.filePath("shot.mp4"),
                                   "open:" + home.filePath("shot.png")}));
}

// Links and files that arrive before the launch are held back. On replay the links come first, in
// their own order, and the file follows, although it was requested between them.
TEST_F(AppDelegateTest, EarlyRequestsAreReplayedInOrderAfterTheLaunch) {
    AppDelegate d = makeDelegate();
    d.handleUrl("zurivedizoduvu://history");
    d.openUrls({QUrl("https://example.com/x.png"), QUrl::fromLocalFile("/tmp/a.png")});
    d.openUrls({QUrl("https://example.com/only-web")});
    d.handleUrl("zurivedizoduvu://open/history");
    EXPECT_TRUE(routed.isEmpty());
    EXPECT_EQ(log.entries("Received open-file request").size(), 1u);
    // Only the local file counts; the web address beside it is dropped, and the call with nothing
    // but a web address logs no request at all.
    EXPECT_EQ(log.entries("Received open-file request")[0].context->value("count"), "1");
    d.applicationDidFinishLaunching();
    EXPECT_EQ(routed, (QStringList{"history", "history", "open:/tmp/a.png"}));
    d.handleUrl("zurivedizoduvu://history");
    // After the launch a link is no longer queued: it is routed within the call, as the fourth
    // entry after the three replayed ones.
    EXPECT_EQ(routed.size(), 4);
    d.handleUrl("");
    EXPECT_EQ(log.entries("Received invalid URL event").size(), 1u);
    EXPECT_EQ(services.calls, (QStringList{"migrate", "prepare", "cleanup"}));
}

// Only a stored boolean false withholds the icon. An absent value and the text "no" both show it.
TEST_F(AppDelegateTest, DockIconUnlessShowDockIsFalse) {
    const std::pair<QVariant, std::optional<bool>> cases[] = {
        {QVariant(), true}, {true, true}, {QStringLiteral("no"), true}, {false, std::nullopt}};
    for (const auto& [stored, shown] : cases) {
        defaults.set("showDock", stored);
        // An empty result means that the callback was not called at all, so the value left by the
        // previous case has to be cleared.
        dockShown.reset();
        AppDelegate d = makeDelegate();
        d.applicationDidFinishLaunching();
        EXPECT_EQ(dockShown, shown) << stored.toString().toStdString();
    }
}

// With no screen the launch ends before the migration and writes no log line. The early link stays
// in the queue instead of being lost.
TEST_F(AppDelegateTest, HeadlessLaunchStartsNothingAndKeepsRequestsQueued) {
    AppDelegate d = makeDelegate(0);
    d.handleUrl("zurivedizoduvu://history");
    d.applicationDidFinishLaunching();
    EXPECT_EQ(d.coordinator(), nullptr);
    EXPECT_TRUE(services.calls.isEmpty());
    EXPECT_EQ(d.pendingDeepLinkUrls().size(), 1);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(AppDelegateTest, MigrationRecoveryRetriesStartsFreshOrQuits) {
    // Try Again (fails again, now with a note), Start Fresh -> Cancel (runs again, no note), Start Fresh ->
    // confirm.
    services.migrations = {std::unexpected(QString("disk full")), std::unexpected(QString("disk full")),
                           std::unexpected(QString("disk full"))};
    // In the failure alert 0 tries again and 1 starts fresh; in the confirmation 0 confirms and 1
    // cancels. The answers therefore read: try again, start fresh, cancel, start fresh, confirm.
    // That makes five dialogs, and the three queued failures are used up by the first run, the
    // retry and the run after the cancel.
    dialogs.answers = {0, 1, 1, 1, 0};
    AppDelegate d = makeDelegate();
    d.applicationDidFinishLaunching();
    ASSERT_NE(d.coordinator(), nullptr);
    EXPECT_EQ(dialogs.messages.size(), 5);
    EXPECT_FALSE(dialogs.informatives[0].contains("Previous attempt also failed"));
    EXPECT_TRUE(dialogs.informatives[1].contains("Error:\ndisk full\n\nPrevious attempt also failed."));
    // The third dialog is the confirmation, which names the old data folder and repeats the
    // current error.
    EXPECT_TRUE(dialogs.informatives[2].contains(
        "~/Library/Containers/com.zelk.screenshot\n\nCurrent error:\ndisk full"));
    EXPECT_FALSE(dialogs.informatives[3].contains("Previous attempt"));
    EXPECT_TRUE(services.calls.contains("skip"));
    EXPECT_TRUE(log.contains("Sandbox-off data migration skipped by user (Start Fresh)"));

    services.migrations = {std::unexpected(QString("boom"))};
    // The third button quits: the terminate callback runs and no coordinator is made.
    dialogs.answers = {2};
    AppDelegate quitting = makeDelegate();
    quitting.applicationDidFinishLaunching();
    EXPECT_TRUE(terminated);
    EXPECT_EQ(quitting.coordinator(), nullptr);
}

// One preparation failure and one repair failure are queued, so a further attempt would succeed.
// The alert that returns after the cancelled reset is thus the earlier one shown again, this time
// without the note about the repair.
TEST_F(AppDelegateTest, DatabaseRecoveryRepairThenReset) {
    services.prepares = {std::unexpected(QString("malformed"))};
    services.repairs = {std::unexpected(QString("still malformed"))};
    services.archive = QStringLiteral("/data/Recovery-1");
    // Try Repair (fails), Reset -> Cancel, Reset -> confirm.
    dialogs.answers = {0, 1, 1, 1, 0};
    AppDelegate d = makeDelegate();
    d.applicationDidFinishLaunching();
    ASSERT_NE(d.coordinator(), nullptr);
    EXPECT_TRUE(dialogs.informatives[0].contains(
        "Database:\n/data/zurivedizoduvu.db\n\nError:\nmalformed\n\nTry a repair"));
    // The error of the failed repair has replaced the one from the preparation.
    EXPECT_TRUE(dialogs.informatives[1].contains("Error:\nstill malformed\n\nRepair did not succeed."));
    EXPECT_FALSE(dialogs.informatives[3].contains("Repair did not succeed."));
    const auto reset = log.entries("Database reset during launch");
    // Stops the test here when the line is missing, because the next check indexes the first
    // entry.
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(reset[0].context->value("archive"), "/data/Recovery-1");
}

// A missing SQLite module is no fault of the files: the alert says the installation is incomplete,
// offers no repair or reset, and nothing touches the database.
TEST_F(AppDelegateTest, MissingDatabaseModuleQuitsWithoutTouchingTheDatabase) {
    services.prepares = {std::unexpected(QString("The database cannot be opened: no module"))};
    services.moduleUnavailable = true;
    dialogs.answers = {0};
    AppDelegate d = makeDelegate();
    d.applicationDidFinishLaunching();
    EXPECT_TRUE(terminated);
    EXPECT_EQ(d.coordinator(), nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], "The installation of Zelk Rovozizoro is incomplete.");
    EXPECT_TRUE(dialogs.informatives[0].contains("Error:\nThe database cannot be opened: no module"));
    // The list ends at the failed preparation: no repair, reset, retry or cleanup was started.
    EXPECT_EQ(services.calls, QStringList({"migrate", "prepare"}));
}

TEST_F(AppDelegateTest, ResetWithoutFilesLogsNothing) {
    services.prepares = {std::unexpected(QString("x"))};
    services.archive = std::nullopt;
    // Reset, then confirm. The launch goes on as usual, but the log line depends on an archive
    // path and is left out without one.
    dialogs.answers = {1, 0};
    AppDelegate d = makeDelegate();
    d.applicationDidFinishLaunching();
    EXPECT_NE(d.coordinator(), nullptr);
    EXPECT_FALSE(log.contains("Database reset during launch"));
}

// The reopen request is answered with true in the cases checked here. What varies is whether the
// settings open: not before the launch, not while a window is visible, and on the general pane
// otherwise.
TEST_F(AppDelegateTest, ReopenOpensSettingsOnlyAfterLaunchAndWithoutVisibleWindows) {
    AppDelegate d = makeDelegate();
    EXPECT_TRUE(d.applicationShouldHandleReopen());
    d.applicationDidFinishLaunching();
    visibleWindows = true;
    EXPECT_TRUE(d.applicationShouldHandleReopen());
    EXPECT_TRUE(routed.isEmpty());
    visibleWindows = false;
    d.applicationShouldHandleReopen();
    EXPECT_EQ(routed, QStringList{"settings:general"});
}

// The desktop file's actions stand in for the Dock menu, which the URL-scheme switch does not gate.
TEST_F(AppDelegateTest, DesktopFileActionsWorkWithTheUrlSchemeSwitchedOff) {
    defaults.set("urlSchemeEnabled", false);
    QFile desktopFile(qEnvironmentVariable("ZR_SOURCE_DIR") + "/resources/zurivedizoduvu.desktop");
    ASSERT_TRUE(desktopFile.open(QIODevice::ReadOnly));
    QList<LaunchRequest> requests;
    bool inAction = false;
    for (const QString& line : QString::fromUtf8(desktopFile.readAll()).split('\n')) {
        if (line.startsWith('['))
            inAction = line.startsWith("[Desktop Action ");
        // Only the `Exec` lines of action sections count, which skips the one of the main entry.
        // `mid(5)` cuts off "Exec=", and the second `mid(1)` drops the program name so that the
        // arguments remain.
        if (inAction && line.startsWith("Exec="))
            requests << LaunchArguments::requestFrom(line.mid(5).split(' ').mid(1), "/");
    }
    ASSERT_EQ(requests.size(), 5);

    AppDelegate d = makeDelegate();
    d.handleLaunchRequest(requests[0]); // the action that starts the application
    d.applicationDidFinishLaunching();
    // The first request was queued before the launch and the other four are handled directly, so
    // the order of `routed` covers both ways.
    for (const LaunchRequest& r : requests.mid(1))
        d.handleLaunchRequest(r);
    EXPECT_EQ(routed, (QStringList{"area", "scrolling", "record", "ocr", "settings:general"}));
    EXPECT_FALSE(log.contains("Ignored deeplink because URL scheme is disabled in preferences"));
}

} // namespace
