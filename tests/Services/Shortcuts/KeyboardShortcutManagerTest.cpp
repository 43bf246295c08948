#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/FakeKeyboard.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace ModifierBits;
using K = GlobalShortcutKind;

namespace {

struct RecordingDelegate : KeyboardShortcutDelegate {
    std::vector<ShortcutAction> actions;
    void shortcutTriggered(ShortcutAction action) override { actions.push_back(action); }
};

class ManagerTest : public ::testing::Test {
protected:
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath("defaults.json")};
    FakeGlobalHotkeys hotkeys;
    FakeKeyEventMonitor monitor;
    bool sessionActive = false;
    std::optional<ShortcutConfig> applicationCapture;

    std::unique_ptr<KeyboardShortcutManager> make() {
        KeyboardShortcutManager::Dependencies deps;
        deps.defaults = &defaults;
        deps.hotkeys = &hotkeys;
        deps.keyMonitor = &monitor;
        deps.isRecordingSessionActive = [this] { return sessionActive; };
        deps.applicationCaptureIndependentShortcut = [this] { return applicationCapture; };
        return std::make_unique<KeyboardShortcutManager>(std::move(deps));
    }
    std::vector<std::uint32_t> registeredIds() const {
        std::vector<std::uint32_t> ids;
        for (const auto& [id, config] : hotkeys.registered)
            ids.push_back(id);
        return ids;
    }
    QStringList audits() const {
        QStringList lines;
        for (const auto& e : logger.entries())
            if (e.message.startsWith("Shortcut registration audit"))
                lines << e.message;
        return lines;
    }
    void store(K kind, ShortcutConfig config) {
        defaults.set(GlobalShortcutKinds::defaultsKey(kind), config.toJson());
    }
};

} // namespace

TEST_F(ManagerTest, FirstLaunchBindsOnlyAreaAndRecording) {
    auto manager = make();
    EXPECT_EQ(manager->shortcut(K::area), ShortcutConfig::defaultArea);
    EXPECT_EQ(manager->shortcut(K::recording), ShortcutConfig::defaultRecording);
    const QStringList cleared{
        "activeWindow",       "annotate",         "areaAnnotate",     "cloudUploads", "deleteRecording",
        "fullscreen",         "history",          "objectCutout",     "ocr",          "pauseResumeRecording",
        "repeatArea",         "restartRecording", "scrollingCapture", "shortcutList", "smartElement",
        "togglePenRecording", "videoEditor"};
    EXPECT_EQ(defaults.object(KeyboardShortcutManager::clearedKey).toStringList(), cleared);
    for (K kind : {K::pauseResumeRecording, K::togglePenRecording, K::restartRecording, K::deleteRecording})
        EXPECT_FALSE(defaults.hasStoredValue(GlobalShortcutKinds::defaultsKey(kind)));
    EXPECT_EQ(defaults.data("fullscreenShortcut"), ShortcutConfig::defaultFullscreen.toJson());
    EXPECT_EQ(defaults.object(KeyboardShortcutManager::quorDefaultsKey), QVariant(true));
    EXPECT_EQ(defaults.object(KeyboardShortcutManager::enabledKey), QVariant(true));
    EXPECT_EQ(logger.entries("Global shortcuts moved to Quor defaults").size(), 1u);

    // Only area and recording are grabbed; the hidden Ctrl+Shift+A slot never is.
    EXPECT_EQ(registeredIds(), (std::vector<std::uint32_t>{2, 4}));
    ASSERT_EQ(audits().size(), 1);
    EXPECT_TRUE(audits()[0].startsWith(
        "Shortcut registration audit (session idle): fullscreen=cleared, "
        "area=Super Shift A[registered], repeatArea=cleared, areaAnnotate=cleared, "
        "activeWindow=cleared, scrollingCapture=cleared, recording=Shift Alt R[registered], "
        "pauseResumeRecording=cleared"));
    EXPECT_TRUE(logger.contains("Registered shortcut area: Super Shift A"));

    logger.clear();
    auto second = make();
    EXPECT_FALSE(logger.contains("Global shortcuts moved to Quor defaults"));
}

TEST_F(ManagerTest, EarlierUsersMoveToTheSparseDefaultsOnce) {
    for (K kind : allCases<K>())
        if (auto legacy = KeyboardShortcutManager::legacySeededShortcut(kind))
            store(kind, *legacy);
    store(K::fullscreen, ShortcutConfig{3, control | option}); // rebound by the user
    store(K::pauseResumeRecording, ShortcutConfig::defaultPauseResumeRecording);
    auto manager = make();
    EXPECT_EQ(manager->shortcut(K::fullscreen), (ShortcutConfig{3, control | option}));
    EXPECT_EQ(manager->shortcut(K::recording), ShortcutConfig::defaultRecording);
    EXPECT_EQ(manager->shortcut(K::pauseResumeRecording), ShortcutConfig::defaultPauseResumeRecording);
    for (K kind : {K::repeatArea, K::ocr, K::history, K::shortcutList, K::annotate})
        EXPECT_FALSE(manager->shortcut(kind)) << toRaw(kind).toStdString();
    EXPECT_EQ(logger.entries("Global shortcuts moved to Quor defaults").size(), 1u);
}

TEST_F(ManagerTest, RepairsStaleValuesAndReadsSetsTolerantly) {
    defaults.set(KeyboardShortcutManager::quorDefaultsKey, true);
    store(K::area, ShortcutConfig{21, command | shift});
    store(K::annotate, ShortcutConfig{0, command | shift});
    defaults.set(KeyboardShortcutManager::clearedKey, QStringList{"fullscreen", "noSuchKind"});
    defaults.set(GlobalShortcutKinds::defaultsKey(K::ocr), QByteArray("null"));
    auto manager = make();
    EXPECT_EQ(manager->shortcut(K::area), ShortcutConfig::defaultArea);
    EXPECT_EQ(defaults.data("areaShortcut"), ShortcutConfig::defaultArea.toJson());
    EXPECT_FALSE(manager->shortcut(K::annotate));
    EXPECT_EQ(manager->storedShortcut(K::annotate), (ShortcutConfig{0, 0}));
    EXPECT_FALSE(manager->shortcut(K::fullscreen));
    EXPECT_EQ(manager->shortcut(K::ocr), ShortcutConfig::defaultOCR);
    EXPECT_FALSE(defaults.object(KeyboardShortcutManager::clearedKey).toStringList().contains("noSuchKind"));
}

TEST_F(ManagerTest, SettersAndSwitches) {
    auto manager = make();
    manager->setShortcut(K::pauseResumeRecording, ShortcutConfig::defaultPauseResumeRecording);
    EXPECT_TRUE(defaults.hasStoredValue("pauseResumeRecordingShortcut"));
    manager->setShortcut(K::pauseResumeRecording, std::nullopt);
    EXPECT_FALSE(defaults.hasStoredValue("pauseResumeRecordingShortcut"));
    manager->setShortcut(K::fullscreen, ShortcutConfig::defaultFullscreen);
    manager->setShortcut(K::fullscreen, std::nullopt);
    EXPECT_TRUE(defaults.hasStoredValue("fullscreenShortcut"));
    EXPECT_TRUE(defaults.object(KeyboardShortcutManager::clearedKey).toStringList().contains("fullscreen"));

    manager->setShortcutEnabled(false, K::fullscreen);
    EXPECT_FALSE(manager->shortcut(K::fullscreen));
    EXPECT_FALSE(manager->isShortcutEnabled(K::fullscreen));
    manager->setShortcutEnabled(true, K::fullscreen);
    EXPECT_FALSE(manager->shortcut(K::fullscreen));
    EXPECT_EQ(defaults.object(KeyboardShortcutManager::disabledKey).toStringList(), QStringList{});

    manager->disable();
    EXPECT_TRUE(hotkeys.registered.empty());
    EXPECT_EQ(defaults.object(KeyboardShortcutManager::enabledKey), QVariant(false));
    auto offAtStart = make();
    EXPECT_FALSE(offAtStart->isEnabled());
    EXPECT_TRUE(hotkeys.registered.empty());
    defaults.set(KeyboardShortcutManager::enabledKey, 0);
    auto numberIsNotFalse = make();
    EXPECT_TRUE(numberIsNotFalse->isEnabled());
}

TEST_F(ManagerTest, RegistrationFollowsAreaSessionAndSuspension) {
    applicationCapture = ShortcutConfig{0, control | option};
    auto manager = make();
    EXPECT_EQ(registeredIds(), (std::vector<std::uint32_t>{2, 4, 12}));
    manager->setShortcutEnabled(false, K::area);
    EXPECT_EQ(registeredIds(), (std::vector<std::uint32_t>{4}));
    manager->setShortcutEnabled(true, K::area);

    manager->setShortcut(K::pauseResumeRecording, ShortcutConfig::defaultPauseResumeRecording);
    EXPECT_TRUE(audits().back().contains("pauseResumeRecording=Super Shift Space[session-gated]"));
    EXPECT_FALSE(hotkeys.registered.count(17));
    sessionActive = true; // the recorder's own property lags behind its notification
    manager->recordingSessionActivityChanged(true);
    EXPECT_TRUE(hotkeys.registered.count(17));
    EXPECT_TRUE(audits().back().contains("(session active)"));
    sessionActive = false;
    manager->recordingSessionActivityChanged(false);
    EXPECT_FALSE(hotkeys.registered.count(17));

    manager->beginTemporaryShortcutSuppression();
    manager->beginTemporaryShortcutSuppression();
    EXPECT_TRUE(hotkeys.registered.empty());
    manager->endTemporaryShortcutSuppression();
    EXPECT_TRUE(hotkeys.registered.empty());
    manager->endTemporaryShortcutSuppression();
    EXPECT_EQ(registeredIds(), (std::vector<std::uint32_t>{2, 4, 12}));
    const int calls = hotkeys.registerCalls;
    manager->endTemporaryShortcutSuppression(); // an end without a begin does nothing
    EXPECT_EQ(hotkeys.registerCalls, calls);
}

TEST_F(ManagerTest, RefusedRegistrationsAreReportedWithTheirStatus) {
    hotkeys.heldElsewhere.push_back(ShortcutConfig::defaultRecording);
    auto manager = make();
    EXPECT_EQ(registeredIds(), (std::vector<std::uint32_t>{2}));
    const auto failures = logger.entries("Failed to register shortcut recording");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].context->value("status"), "10");
    EXPECT_TRUE(audits().back().contains("recording=Shift Alt R[registered]"));

    // Our own duplicate: the earlier slot keeps the keys.
    manager->setShortcut(K::history, ShortcutConfig::defaultArea);
    EXPECT_EQ(logger.entries("Failed to register shortcut history").back().context->value("status"), "-9878");
    EXPECT_FALSE(hotkeys.registered.count(11));
}

TEST_F(ManagerTest, FnBindingsUseTheKeyMonitorOnlyWhileNeeded) {
    auto manager = make();
    EXPECT_FALSE(monitor.isRunning());
    RecordingDelegate delegate;
    manager->setDelegate(&delegate);
    manager->setShortcut(K::ocr, ShortcutConfig{96, function});
    EXPECT_TRUE(manager->hasFnBoundShortcuts());
    EXPECT_TRUE(monitor.isRunning());
    EXPECT_FALSE(hotkeys.registered.count(7));
    EXPECT_TRUE(audits().back().contains("ocr=F5[fn-monitor]"));

    KeyEvent f5 = KeyEvent::fromX(71 /* F5 */, 0, KeyEvent::Type::keyDown, false, ModifierDomain::systemWide);
    monitor.deliver(f5);
    f5.isRepeat = true;
    monitor.deliver(f5);
    monitor.deliver(
        KeyEvent::fromX(71, 0x1, KeyEvent::Type::keyDown, false, ModifierDomain::systemWide)); // Shift+F5
    EXPECT_EQ(delegate.actions, std::vector<ShortcutAction>{ShortcutAction::ocr});

    manager->beginTemporaryShortcutSuppression();
    EXPECT_FALSE(monitor.isRunning());
    manager->endTemporaryShortcutSuppression();
    EXPECT_TRUE(monitor.isRunning());
    manager->setShortcut(K::ocr, std::nullopt);
    EXPECT_FALSE(monitor.isRunning());
}

TEST_F(ManagerTest, DispatchReachesTheDelegateInALaterTurn) {
    auto manager = make();
    hotkeys.press(2);
    EXPECT_TRUE(logger.entries("Shortcut triggered: area").empty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(logger.contains("Shortcut area ignored: delegate is nil"));

    RecordingDelegate delegate;
    manager->setDelegate(&delegate);
    hotkeys.press(4);
    QCoreApplication::processEvents();
    manager->handleHotkey(0);
    manager->handleHotkey(23);
    manager->handleHotkey(13);
    EXPECT_EQ(delegate.actions,
              (std::vector<ShortcutAction>{ShortcutAction::recording, ShortcutAction::applicationRecording}));
    EXPECT_TRUE(logger.contains("Shortcut triggered: application-recording"));
}
