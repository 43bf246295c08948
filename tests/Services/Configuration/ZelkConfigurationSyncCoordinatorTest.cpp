/*
 * Drives the sync coordinator with fake time and fake sync closures, so a wait of 1200 ms is
 * tested without real waiting. A test changes a setting through the fixture, which alters the
 * settings text and the stored defaults; the queued change notice then leads the coordinator to
 * arm the clock. Advancing the clock fires the wait and starts the background closure, which notes
 * its start time in writesAt. A held background sync stays open until the test finishes its gate,
 * and queued events must be processed before its result is checked. The direct sync closure is
 * counted apart and leaves writesAt alone.
 */
#include "Services/Configuration/ZelkConfigurationSyncCoordinator.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPromise>
#include <gtest/gtest.h>

using Kind = ZelkConfigurationSyncCoordinator::Status::Kind;
using Reason = ZelkConfigurationSyncCoordinator::Reason;
using std::chrono::milliseconds;

namespace {

// A debounce that fires only when the test moves time on.
class ManualClock : public ZelkConfigurationSyncClock {
public:
    qint64 nowMs = 0;
    std::optional<qint64> deadline;
    std::function<void()> fire;

    // Arming again replaces both deadline and callback, so the latest request is the one that
    // counts. Armed at 900 ms for 1200 ms, the deadline is 2100 ms.
    void arm(milliseconds interval, std::function<void()> f) override {
        deadline = nowMs + interval.count();
        fire = std::move(f);
    }
    void cancel() override { deadline.reset(); }
    bool isArmed() const override { return deadline.has_value(); }
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC); }

    // Time jumps from deadline to deadline instead of straight to the end, so a callback sees the
    // moment it was due and may arm the clock again within the same call. Advancing 3600 ms with a
    // callback that re-arms for 1200 ms fires it at 1200, 2400 and 3600.
    void advance(qint64 ms) {
        const qint64 end = nowMs + ms;
        while (deadline && *deadline <= end) {
            nowMs = *deadline;
            // Cleared before the callback runs, because clearing it afterwards would wipe out a
            // deadline the callback had just set.
            deadline.reset();
            fire();
            QCoreApplication::processEvents();
        }
        nowMs = end;
    }
};

struct CoordinatorFixture : ::testing::Test {
    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    // Ownership passes to the coordinator in SetUp. This pointer lets the tests move time and is
    // valid only as long as the coordinator keeps the clock.
    ManualClock* clock = new ManualClock;
    QString settings = QStringLiteral("a");
    ZelkConfigurationSyncStatus nextStatus = ZelkConfigurationSyncStatus::synced;
    std::vector<qint64> writesAt;
    int syncNowCalls = 0;
    bool holdBackground = false;
    std::unique_ptr<QPromise<void>> gate; // a held background sync waits for it
    // Declared last so that it is destroyed first, while the defaults and the members its closures
    // reach still exist.
    std::unique_ptr<ZelkConfigurationSyncCoordinator> coordinator;

    void SetUp() override {
        coordinator = std::make_unique<ZelkConfigurationSyncCoordinator>(
            defaults, milliseconds(1200),
            [this] {
                ++syncNowCalls;
                return result();
            },
            [this]() -> QCoro::Task<ZelkConfigurationSyncCoordinator::Result<ZelkConfigurationSyncResult>> {
                const qint64 started = clock->nowMs;
                const ZelkConfigurationSyncResult taken = result(); // the settings' text is taken first
                if (holdBackground) {
                    // The gate is null until a held sync gets here, so open() may be called only
                    // after that.
                    gate = std::make_unique<QPromise<void>>();
                    gate->start();
                    QFuture<void> opened = gate->future();
                    co_await opened;
                }
                // Recorded after the gate but with the time the sync began: a held sync is missing
                // from writesAt until it is opened.
                writesAt.push_back(started);
                co_return taken;
            },
            [this](const std::optional<QUrl>&,
                   const std::optional<QString>&) -> ZelkConfigurationSyncCoordinator::Result<QUrl> {
                return QUrl::fromLocalFile("/c/config.toml");
            },
            [this] { return settings; }, std::unique_ptr<ZelkConfigurationSyncClock>(clock));
    }

    ZelkConfigurationSyncResult result() const {
        return {nextStatus, QUrl::fromLocalFile("/c/config.toml"), std::nullopt, settings};
    }
    // The settings text grows on each call, so it differs from what any earlier sync took. It is
    // changed before the defaults, so that it is already new when the notice goes out.
    void change(const char* key) {
        settings += QString::fromLatin1(key);
        defaults.set(QString::fromLatin1(key), clock->nowMs);
        QCoreApplication::processEvents(); // the change notice is queued
    }
    void open() {
        // Reset before the gate opens, so that a follow-up sync runs straight through instead of
        // stopping at a new gate.
        holdBackground = false;
        gate->finish();
    }
    void settle() {
        // Resuming the coroutine and handling its result can take several turns of the event loop,
        // since one queued event may post the next.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(CoordinatorFixture, TenChangesWithinASecondGiveOneWriteAfterTheLast) {
    coordinator->start();
    for (int i = 0; i < 10; ++i) {
        change(i % 2 ? "x" : "y");
        clock->advance(100);
    }
    EXPECT_TRUE(writesAt.empty());
    EXPECT_EQ(coordinator->status().kind, Kind::scheduled);
    // The loop left the clock at 1000 ms, so this reaches 2099 ms, one short of 900 + 1200.
    clock->advance(1099); // the last change came at 900 ms
    EXPECT_TRUE(writesAt.empty());
    clock->advance(1);
    settle();
    ASSERT_EQ(writesAt, std::vector<qint64>{2100});
    EXPECT_EQ(coordinator->status(),
              (ZelkConfigurationSyncCoordinator::Status{Kind::synced, clock->now(), {}, {}}));
}

TEST_F(CoordinatorFixture, AChangeDuringASyncGivesExactlyOneFollowUp) {
    coordinator->start();
    holdBackground = true;
    change("x");
    clock->advance(1200);
    EXPECT_EQ(coordinator->status().kind, Kind::syncing);
    change("y");
    change("z");
    EXPECT_FALSE(clock->isArmed()); // only marked while running
    open();
    holdBackground = false;
    settle();
    EXPECT_TRUE(clock->isArmed());
    clock->advance(1200);
    settle();
    EXPECT_EQ(writesAt.size(), 2u);
    // A long quiet stretch shows that the follow-up did not owe another one.
    clock->advance(5000);
    EXPECT_EQ(writesAt.size(), 2u);
}

TEST_F(CoordinatorFixture, FollowUpIsSkippedWhenTheFinishedSyncWroteTheSameSettings) {
    coordinator->start();
    holdBackground = true;
    change("x");
    clock->advance(1200);
    coordinator->scheduleSync(Reason::explicitChange); // nothing changed in the settings' text
    open();
    settle();
    EXPECT_FALSE(clock->isArmed());
    EXPECT_EQ(writesAt.size(), 1u);
}

TEST_F(CoordinatorFixture, PresentingOverlayRearmsTheWait) {
    bool presenting = true;
    coordinator->setPresentingCheck([&] { return presenting; });
    coordinator->start();
    change("x");
    // The check holds the sync back at 1200, 2400 and 3600 ms, and each time the wait is armed
    // anew. The next deadline is therefore 4800 ms, the start time expected below.
    clock->advance(1200 * 3);
    EXPECT_TRUE(writesAt.empty());
    EXPECT_EQ(coordinator->status().kind, Kind::scheduled);
    presenting = false;
    clock->advance(1200);
    settle();
    EXPECT_EQ(writesAt, std::vector<qint64>{4800});
}

TEST_F(CoordinatorFixture, UnchangedSettingsEndTheWaitIdle) {
    coordinator->start();
    change("x");
    clock->advance(1200);
    settle();
    ASSERT_EQ(writesAt.size(), 1u);
    // Goes round change() on purpose: the defaults send a notice, but the settings text stays as
    // the last sync took it.
    defaults.set(QStringLiteral("settings.lastPane"), QStringLiteral("advanced")); // not in the file
    QCoreApplication::processEvents();
    EXPECT_EQ(coordinator->status().kind, Kind::scheduled);
    clock->advance(1200);
    settle();
    EXPECT_EQ(writesAt.size(), 1u);
    EXPECT_EQ(coordinator->status().kind, Kind::idle);
}

TEST_F(CoordinatorFixture, ResultsBecomeStatuses) {
    coordinator->start();
    struct Case {
        ZelkConfigurationSyncStatus result;
        Kind status;
    } cases[] = {
        {ZelkConfigurationSyncStatus::alreadyCurrent, Kind::upToDate},
        {ZelkConfigurationSyncStatus::synced, Kind::synced},
        {ZelkConfigurationSyncStatus::needsConfirmation, Kind::conflict},
        {ZelkConfigurationSyncStatus::permissionRequired, Kind::needsPermission},
    };
    for (const Case& c : cases) {
        nextStatus = c.result;
        ASSERT_TRUE(coordinator->syncNow(Reason::manual));
        EXPECT_EQ(coordinator->status().kind, c.status);
    }
    EXPECT_EQ(coordinator->status().fileURL, QUrl());
    nextStatus = ZelkConfigurationSyncStatus::needsConfirmation;
    ASSERT_TRUE(coordinator->syncNow(Reason::manual));
    EXPECT_EQ(coordinator->status().fileURL, QUrl::fromLocalFile("/c/config.toml"));
    // The result prepared for the sync closures still asks for confirmation, so the synced status
    // can come only from the confirmation closure's URL.
    ASSERT_TRUE(coordinator->syncCurrentSettingsAfterConfirmation(std::nullopt, QStringLiteral("sig")));
    EXPECT_EQ(coordinator->status().kind, Kind::synced);
}

// A file refused at launch stays named over the launch sync's conflict; the next change's sync
// shows the conflict.
TEST_F(CoordinatorFixture, ARefusedFileKeepsItsReasonOverTheLaunchConflict) {
    coordinator->start();
    coordinator->noteFileImportFailed(QStringLiteral("config.toml is larger than 1 MiB"));
    nextStatus = ZelkConfigurationSyncStatus::needsConfirmation;
    coordinator->scheduleSync(Reason::appLaunch);
    clock->advance(1200);
    settle();
    EXPECT_EQ(coordinator->status().kind, Kind::failed);
    EXPECT_EQ(coordinator->status().message, QStringLiteral("config.toml is larger than 1 MiB"));
    // A stored value outside the settings, such as the note of the reported refusal, keeps it.
    defaults.set(QStringLiteral("bookkeeping"), 1);
    QCoreApplication::processEvents();
    coordinator->scheduleSync(Reason::appLaunch);
    clock->advance(1200);
    settle();
    EXPECT_EQ(coordinator->status().kind, Kind::failed);
    change("x");
    clock->advance(1200);
    settle();
    EXPECT_EQ(coordinator->status().kind, Kind::conflict);

    // A refusal that comes while a change waits for its sync gives way to that sync's answer.
    change("y");
    coordinator->noteFileImportFailed(QStringLiteral("config.toml is larger than 1 MiB"));
    EXPECT_EQ(coordinator->status().kind, Kind::failed);
    clock->advance(1200);
    settle();
    EXPECT_EQ(coordinator->status().kind, Kind::conflict);
}

TEST_F(CoordinatorFixture, AfterStopALateResultIsIgnoredAndRequestsAreDropped) {
    coordinator->scheduleSync(Reason::manual); // before start
    EXPECT_FALSE(clock->isArmed());
    coordinator->start();
    holdBackground = true;
    change("x");
    clock->advance(1200);
    EXPECT_EQ(coordinator->status().kind, Kind::syncing);
    coordinator->stop();
    open();
    settle();
    // The closure itself runs to its end after stop(), so its write is counted; only its result no
    // longer reaches the status.
    EXPECT_EQ(writesAt.size(), 1u);
    EXPECT_EQ(coordinator->status().kind, Kind::idle);
    change("y");
    EXPECT_FALSE(clock->isArmed());
}

TEST_F(CoordinatorFixture, QuittingWritesOnlyWhatIsOwed) {
    coordinator->start();
    EXPECT_FALSE(coordinator->flushPendingSync(Reason::appTerminate));
    EXPECT_EQ(syncNowCalls, 0);
    change("x");
    clock->advance(600);
    auto flushed = coordinator->flushPendingSync(Reason::appTerminate);
    // The first test says that a sync was owed and run, the second that it succeeded.
    ASSERT_TRUE(flushed && *flushed);
    EXPECT_EQ(syncNowCalls, 1);
    EXPECT_FALSE(clock->isArmed());
    // The write went through the direct closure, and the cancelled wait must not add a background
    // one later.
    clock->advance(5000);
    EXPECT_TRUE(writesAt.empty());
}
