/*
 * Drives the floating history manager through injected callbacks, so that its settings, uploads,
 * toasts and delays can be watched without a real screen, network or timer. The fixture gives the
 * manager a preferences store in a temporary home and queues its delayed steps on a hand-run
 * clock. Settings tests write through the manager or straight into the store, then compare what
 * the two hold. Upload tests start an upload and run the queued steps one at a time, checking the
 * badge between them.
 */
#include "Features/History/Managers/HistoryFloatingManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/History/HistorySettings.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Timers run by hand: each scheduled step waits here with its delay.
struct ManualClock {
    // Milliseconds, read through nowMs. It moves only when a step runs, so work done between steps
    // takes no time.
    qint64 now = 1000;
    // Kept in the order of scheduling, not of due time: a 600 ms step queued after a 1400 ms one
    // still runs second.
    std::vector<std::pair<int, std::function<void()>>> steps;
    void runNext() {
        // A failed ASSERT returns from this function only; the calling test carries on.
        ASSERT_FALSE(steps.empty());
        // The step leaves the vector before it runs, because it may schedule another, and growing
        // the vector would move the function being called.
        auto step = std::move(steps.front());
        steps.erase(steps.begin());
        // Time advances first, so the step sees the moment it was due: 1000 plus a delay of 600
        // reads as 1600.
        now += step.first;
        step.second();
    }
};

// The callbacks built here capture the fixture's address, so it must stay in place and outlive its
// managers. Tests declare it before the manager, which is therefore destroyed first.
struct ManagerFixture {
    TempHome home;
    // Members are initialised in declaration order, so home has to stay above this line, which
    // takes its path from it.
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    ManualClock clock;
    QStringList toasts, copied;
    int uploads = 0;
    QRect visibleFrame{0, 0, 1920, 1056};

    // Each call builds a new manager over the same stored defaults, so a second call stands for a
    // relaunch of the application.
    std::unique_ptr<HistoryFloatingManager> make() {
        HistoryFloatingManager::Dependencies deps;
        deps.defaults = &defaults;
        deps.panel.activeVisibleFrame = [this] { return visibleFrame; };
        deps.panel.primaryInRoot = [] { return QRect(0, 0, 1920, 1080); };
        deps.cloud.isConfigured = [] { return true; };
        // Nothing is awaited here and a QCoro task starts eagerly, so the answer is ready before
        // the caller goes on.
        deps.cloud.upload = [this](QUrl) -> QCoro::Task<CloudResult<CloudUploadResult>> {
            ++uploads;
            co_return CloudUploadResult{
                QUrl(QStringLiteral("https://cdn.example/k")), QStringLiteral("k"), 3, {}};
        };
        deps.copyText = [this](const QString& t) { copied << t; };
        deps.showToast = [this](const QString& m, AppToastStyle, int) { toasts << m; };
        deps.nowMs = [this] { return clock.now; };
        deps.schedule = [this](int delay, std::function<void()> step) {
            clock.steps.emplace_back(delay, std::move(step));
        };
        return std::make_unique<HistoryFloatingManager>(std::move(deps));
    }

    // Writes a real file, since an upload is refused when the file is missing. The QFile closes on
    // return, which flushes the bytes. Repeated calls share one path but get different ids.
    CaptureHistoryRecord record() {
        const QString path = home.filePath(QStringLiteral("shot.png"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
        CaptureHistoryRecord r;
        r.id = QUuid::createUuid();
        r.filePath = path;
        r.fileName = QStringLiteral("shot.png");
        return r;
    }
};

} // namespace

TEST(HistoryFloatingManager, FirstLaunchDefaultsAndTheirWrites) {
    ManagerFixture f;
    auto m = f.make();
    EXPECT_TRUE(m->isEnabled());
    EXPECT_EQ(m->position(), HistoryPanelPosition::topCenter);
    EXPECT_EQ(m->defaultFilter(), std::nullopt);
    EXPECT_EQ(m->maxDisplayedItems(), 10);
    EXPECT_EQ(m->panelScale(), 1.0);
    EXPECT_EQ(m->autoClearDays(), 0);
    EXPECT_EQ(m->toggleModeShortcut(), (ShortcutConfig{14, ModifierBits::command}));
    EXPECT_TRUE(m->isToggleModeShortcutEnabled());
    EXPECT_EQ(m->presentationMode(), HistoryFloatingPresentationMode::compact);
    // The load writes its values back, but never the shortcut nor an absent position or filter.
    EXPECT_EQ(f.defaults.optionalDouble(HistorySettings::floatingScale.name()), 1.0);
    EXPECT_EQ(f.defaults.optionalBool(HistorySettings::floatingEnabled.name()), true);
    // The default shortcut is reported without being stored, so an absent key still means the
    // default at the next launch.
    EXPECT_FALSE(f.defaults.hasStoredValue(HistorySettings::toggleModeShortcutKey));
    EXPECT_FALSE(f.defaults.hasStoredValue(HistorySettings::floatingDefaultFilter.name()));
    EXPECT_FALSE(f.defaults.hasStoredValue(HistorySettings::floatingPosition.name()));
}

// The values must be stored before make(), because the manager loads them while it is built. They
// cover an unknown word, a valid word, a wrong type, a number out of range and broken JSON.
TEST(HistoryFloatingManager, StoredValuesAreReadWithTheirFallbacks) {
    ManagerFixture f;
    f.defaults.set(HistorySettings::floatingPosition.name(), QStringLiteral("sideways"));
    f.defaults.set(HistorySettings::floatingDefaultFilter.name(), QStringLiteral("gif"));
    f.defaults.set(HistorySettings::floatingMaxDisplayedItems.name(), QStringLiteral("many"));
    f.defaults.set(HistorySettings::floatingScale.name(), 2.0);
    f.defaults.set(HistorySettings::toggleModeShortcutKey, QByteArray("{broken"));
    auto m = f.make();
    EXPECT_EQ(m->position(), HistoryPanelPosition::topCenter);
    EXPECT_EQ(f.defaults.optionalString(HistorySettings::floatingPosition.name()), QStringLiteral("sideways"))
        << "a word that names no place is left as it is";
    EXPECT_EQ(m->defaultFilter(), CaptureHistoryType::gif);
    // The stored default filter also sets the filter the expanded panel starts with.
    EXPECT_EQ(m->expandedFilter(), CaptureHistoryType::gif);
    EXPECT_EQ(m->maxDisplayedItems(), 10);
    EXPECT_EQ(m->panelScale(), 1.4);
    // Unlike the unknown position word, the clamped scale replaces the stored 2.0.
    EXPECT_EQ(f.defaults.optionalDouble(HistorySettings::floatingScale.name()), 1.4);
    EXPECT_EQ(m->toggleModeShortcut(), HistoryFloatingManager::defaultToggleModeShortcut);
}

TEST(HistoryFloatingManager, ScaleIsClampedAndFittedToTheScreen) {
    struct Case {
        double set, stored;
    };
    // One value above the range, one below and one inside it. Each gets its own fixture, so a
    // value stored by one case cannot satisfy the next.
    for (const Case c : {Case{2.0, 1.4}, Case{0.5, 0.8}, Case{1.1, 1.1}}) {
        ManagerFixture f;
        auto m = f.make();
        m->setPanelScale(c.set);
        EXPECT_DOUBLE_EQ(m->panelScale(), c.stored) << c.set;
        EXPECT_DOUBLE_EQ(*f.defaults.optionalDouble(HistorySettings::floatingScale.name()), c.stored)
            << c.set;
    }
    using namespace HistoryFloatingLayout;
    constexpr auto compact = HistoryFloatingPresentationMode::compact;
    // 700 points wide once inset by 24 on each side, tall enough.
    EXPECT_NEAR(effectiveScale(1.0, compact, QRectF(0, 0, 748, 400)), 700.0 / 920.0, 1e-9);
    EXPECT_NEAR(700.0 / 920.0, 0.76, 0.005);
    // The width allows (320 - 48) / 920, about 0.30, and the result stops at 0.58. This floor for
    // fitting lies below the 0.8 floor of the stored setting.
    EXPECT_DOUBLE_EQ(effectiveScale(1.0, compact, QRectF(0, 0, 320, 240)), 0.58);
    // The screen would allow about 4.1, so only the upper limit of 1.4 holds the result back.
    EXPECT_DOUBLE_EQ(effectiveScale(2.0, compact, QRectF(0, 0, 3840, 2160)), 1.4);
    EXPECT_EQ(panelSize(1.0, compact, QRectF(0, 0, 1920, 1056)), QSizeF(920, 316));
}

TEST(HistoryFloatingManager, ClearedToggleShortcutIsAbsentAndTheDefaultReturns) {
    ManagerFixture f;
    {
        auto m = f.make();
        m->setToggleModeShortcut(ShortcutConfig{2, ModifierBits::command | ModifierBits::shift});
        EXPECT_TRUE(f.defaults.hasStoredValue(HistorySettings::toggleModeShortcutKey));
        // Clearing removes the key instead of storing an empty value, so it lasts only as long as
        // this manager.
        m->setToggleModeShortcut(std::nullopt);
        EXPECT_FALSE(f.defaults.hasStoredValue(HistorySettings::toggleModeShortcutKey));
        EXPECT_EQ(m->toggleModeShortcut(), std::nullopt);
    }
    EXPECT_EQ(f.make()->toggleModeShortcut(), HistoryFloatingManager::defaultToggleModeShortcut);
}

TEST(HistoryFloatingManager, UploadBadgeStaysAtLeastBrieflyAndClearsLater) {
    ManagerFixture f;
    auto m = f.make();
    const CaptureHistoryRecord r = f.record();
    m->uploadToCloud(r);
    // The upload answered at once: the badge waits out its 0.6 s before completing.
    EXPECT_EQ(m->cloudUploadState(r), HistoryCloudUploadState::uploading);
    ASSERT_EQ(f.clock.steps.size(), 1u);
    // The clock has not moved since the upload began, so the whole 600 ms is still to wait.
    EXPECT_EQ(f.clock.steps.front().first, 600);
    // The link is copied as soon as the upload answers, before the badge shows completion.
    EXPECT_EQ(f.copied, QStringList{QStringLiteral("https://cdn.example/k")});
    m->uploadToCloud(r); // refused while uploading
    EXPECT_EQ(f.uploads, 1);
    f.clock.runNext();
    EXPECT_EQ(m->cloudUploadState(r), HistoryCloudUploadState::completed);
    EXPECT_EQ(f.toasts.size(), 1);
    ASSERT_EQ(f.clock.steps.size(), 1u);
    EXPECT_EQ(f.clock.steps.front().first, 1400);
    f.clock.runNext();
    EXPECT_EQ(m->cloudUploadState(r), std::nullopt);
}

TEST(HistoryFloatingManager, AnUploadAgainCancelsThePendingClearing) {
    ManagerFixture f;
    auto m = f.make();
    const CaptureHistoryRecord r = f.record();
    m->uploadToCloud(r);
    f.clock.runNext(); // completed; its clearing waits
    // The queue now holds the old 1400 ms clearing, then the new 600 ms completion. The old one
    // runs first, and without the cancelling it would wipe the badge of the upload in progress.
    m->uploadToCloud(r);
    EXPECT_EQ(f.uploads, 2);
    f.clock.runNext(); // the first clearing: cancelled
    EXPECT_EQ(m->cloudUploadState(r), HistoryCloudUploadState::uploading);
    f.clock.runNext(); // the second upload completes
    EXPECT_EQ(m->cloudUploadState(r), HistoryCloudUploadState::completed);
    f.clock.runNext();
    EXPECT_EQ(m->cloudUploadState(r), std::nullopt);
}

TEST(HistoryFloatingManager, UploadOfAMissingFileShowsTheErrorAndNoBadge) {
    ManagerFixture f;
    auto m = f.make();
    CaptureHistoryRecord r = f.record();
    // Removed after the record is made, so the record still carries the path and name that the
    // error needs.
    QFile::remove(r.filePath);
    m->uploadToCloud(r);
    EXPECT_EQ(m->cloudUploadState(r), std::nullopt);
    EXPECT_EQ(f.uploads, 0);
    ASSERT_EQ(f.toasts.size(), 1);
    EXPECT_TRUE(f.toasts.first().contains(QStringLiteral("shot.png"))) << f.toasts.first().toStdString();
    EXPECT_TRUE(f.copied.isEmpty());
}

TEST(HistoryFloatingManager, FollowsKeysWrittenByOtherHolders) {
    ManagerFixture f;
    auto m = f.make();
    // The configuration file's import and the settings panes write the defaults directly.
    f.defaults.set(HistorySettings::floatingScale.name(), 0.5);
    // Read straight after the write, with no event loop turn between: the manager must follow the
    // store synchronously.
    EXPECT_DOUBLE_EQ(m->panelScale(), 0.8);
    EXPECT_DOUBLE_EQ(*f.defaults.optionalDouble(HistorySettings::floatingScale.name()), 0.8);
    f.defaults.set(HistorySettings::floatingPosition.name(), QStringLiteral("bottomCenter"));
    EXPECT_EQ(m->position(), HistoryPanelPosition::bottomCenter);
    f.defaults.set(HistorySettings::floatingMaxDisplayedItems.name(), -2);
    // The item count is not clamped as the scale is, so a negative number reaches its readers.
    EXPECT_EQ(m->maxDisplayedItems(), -2);
    const ShortcutConfig shiftCommandS{1, ModifierBits::command | ModifierBits::shift};
    f.defaults.set(HistorySettings::toggleModeShortcutKey, shiftCommandS.toJson());
    EXPECT_EQ(m->toggleModeShortcut(), shiftCommandS);
    f.defaults.remove(HistorySettings::toggleModeShortcutKey);
    // A key removed while the manager runs means a cleared shortcut, whereas a key absent at
    // launch gives the default.
    EXPECT_EQ(m->toggleModeShortcut(), std::nullopt);
}
