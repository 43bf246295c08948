/*
 * Exercises the status bar controller through its menu, its icon and the settings window it opens.
 * `FakeTargets` supplies the application state and records the actions; a test changes that state,
 * then has the controller rebuild or refresh and reads the result. Menu entries are identified by
 * their object names, which carry the handler names. Changes to stored settings reach the icon
 * through a coalesced render, so the event loop must run before the result can be checked. Several
 * tests also save pictures of the menu or icon, which nothing here compares.
 */
#include "App/AppStatusBarController.h"
#include "App/MenuBarCustomizationStore.h"
#include "App/MenuBarIconRenderer.h"
#include "Features/Preferences/PreferencesNavigationState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/ShortcutConfig.h"
#include "Services/Activation/ApplicationActivation.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using K = MenuBarItemKind;

// The fields are the application state that the controller queries, and the overridden actions
// only append to `calls`. Changing a field does not notify the controller, so a test must follow
// it with a rebuild, a recorder callback or a settings change.
class FakeTargets : public UnbuiltDeepLinkTargets {
public:
    QStringList calls;
    RecordingStatus status;
    bool permission = true;
    bool scrolling = false;
    bool cloud = false;
    // The answer of `toggleCloudUploads`: whether the uploads window is shown after the toggle.
    // The controller activates the application only if it is.
    bool cloudShown = true;
    std::optional<PendingFeatureIntro> campaign;
    QMap<QString, MenuShortcut> shortcuts;
    // Kinds listed here report their shortcut as switched off, even though `shortcuts` still holds
    // it.
    QSet<QString> disabled;
    std::optional<OverlayMenuShortcut> overlay;

    void captureArea() override { calls << "captureArea"; }
    void captureAreaAnnotate() override { calls << "captureAreaAnnotate"; }
    void toggleHistory() override { calls << "toggleHistory"; }
    bool toggleCloudUploads() override {
        calls << "toggleCloudUploads";
        return cloudShown;
    }
    void activateApplication() override { calls << "activate"; }
    void stopRecordingFromStatusItem() override { calls << "stop"; }
    void togglePauseRecording() override { calls << "togglePause"; }
    void addRuntimeExcludedWindow(quint32 id) override { calls << "exclude:" + QString::number(id); }
    void removeRuntimeExcludedWindow(quint32 id) override { calls << "include:" + QString::number(id); }
    void prepareAreaSelectionWindows() override { calls << "prepareWindows"; }
    RecordingStatus recordingStatus() const override { return status; }
    bool hasScreenCapturePermission() const override { return permission; }
    bool isScrollingCaptureActive() const override { return scrolling; }
    bool isCloudConfigured() const override { return cloud; }
    std::optional<PendingFeatureIntro> pendingFeatureIntro() const override { return campaign; }
    bool isShortcutEnabled(const QString& kind) const override { return !disabled.contains(kind); }
    std::optional<MenuShortcut> shortcut(const QString& kind) const override {
        return shortcuts.contains(kind) ? std::optional(shortcuts[kind]) : std::nullopt;
    }
    std::optional<OverlayMenuShortcut> applicationCaptureOverlayShortcut(bool recording) const override {
        return recording ? std::nullopt : overlay;
    }
};

// Saves a view of the test to $ZR_BINARY_DIR/renders for a person to look at.
void saveRender(const QImage& image, const QString& name) {
    // The temporary folder serves only when the variable is not set.
    const QString dir = qEnvironmentVariable("ZR_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/renders");
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QImage renderMenu(QMenu* menu) {
    // The menu is grabbed without ever being popped up, so it has to be given its size here.
    menu->adjustSize();
    menu->ensurePolished();
    return menu->grab().toImage();
}

// The order of the members matters. `home` comes first because others take paths from it, and
// `controller` comes last so that it is destroyed first, while the objects it holds pointers to
// still exist.
class AppStatusBarControllerTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    MenuBarCustomizationStore store{defaults};
    MenuBarIconRenderer renderer{home.filePath("support")};
    ApplicationActivation activation{defaults};
    RecordingLogger logger;
    FakeTargets targets;
    QList<QMenu*> presented;
    QList<std::optional<PreferencesTab>> shownTabs;
    // Owned by the test that sets it. While it is null, the opener below reports that there is no
    // settings window.
    QWidget* settingsWindow = nullptr;
    int terminations = 0;
    PreferencesNavigationState navigation{defaults};
    std::unique_ptr<AppStatusBarController> controller;

    // Builds the controller but does not call its `setup`, so a test can still prepare settings,
    // hidden items and targets that the first menu should reflect.
    void SetUp() override {
        controller = std::make_unique<AppStatusBarController>(AppStatusBarController::Dependencies{
            &defaults,
            &store,
            &renderer,
            &activation,
            [this](std::optional<PreferencesTab> tab) {
                // Recorded even when no window exists, so the requested pane can be checked apart
                // from the window.
                shownTabs << tab;
                if (settingsWindow)
                    settingsWindow->show();
                return settingsWindow;
            },
            [this] { ++terminations; },
            [this](QMenu* m) { presented << m; },
            &navigation,
        });
    }

    QList<QAction*> items() const { return controller->menu()->actions(); }
    // Handler names, with "-" for separators.
    QStringList layout() const {
        QStringList out;
        for (QAction* a : items())
            out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return out;
    }
    // Returns null for an entry the menu does not contain, which tests use to check absence.
    // `title` dereferences the result, so it is only for entries known to be there.
    QAction* item(const QString& handler) const {
        for (QAction* a : items())
            if (a->objectName() == handler)
                return a;
        return nullptr;
    }
    // The bare title; the action's `text` also carries the shortcut after a tab character.
    QString title(const QString& handler) const { return item(handler)->property("title").toString(); }
    // A right click rebuilds the menu and presents it, so `presented` grows with each call. Look
    // entries up again afterwards instead of keeping their pointers.
    void rebuild() { controller->statusBarButtonClicked(Qt::RightButton); }
};

// Null targets stand for a menu requested too early: it stays empty and a warning is logged.
TEST_F(AppStatusBarControllerTest, MenuBeforeSetupIsEmptyAndWarns) {
    defaults.set("showMenuBarIcon", false);
    controller->setup(nullptr, nullptr);
    EXPECT_TRUE(items().isEmpty());
    EXPECT_TRUE(logger.contains("Status bar menu requested before view model setup"));
}

TEST_F(AppStatusBarControllerTest, DefaultMenuLayoutAndFixedItems) {
    controller->setup(&targets, nullptr);
    EXPECT_TRUE(logger.contains("Status bar item initialized"));
    EXPECT_TRUE(targets.calls.contains("prepareWindows"));
    EXPECT_EQ(layout(), (QStringList{"captureAreaAction", "captureScrollingAction", "captureOCRAction", "-",
                                     "recordScreenAction", "-", "openHistoryAction", "-",
                                     "openPreferencesAction", "-", "quitAction"}));
    EXPECT_EQ(title("captureAreaAction"), "Rovozizoro");
    EXPECT_EQ(title("openPreferencesAction"), QString::fromUtf8("Settings\u2026"));
    // The fixed entries print Ctrl although their stored modifier is `command`, as the quit entry
    // shows below. Configured shortcuts print the same modifier as Super.
    EXPECT_EQ(item("openPreferencesAction")->text(), QString::fromUtf8("Settings\u2026\tCtrl+,"));
    EXPECT_EQ(item("quitAction")->text(), "Quit Zelk Rovozizoro\tCtrl+Q");
    EXPECT_EQ(item("quitAction")->property("keyEquivalentModifierMask").toULongLong(), EventFlags::command);
    EXPECT_EQ(item("captureOCRAction")->property("symbolName").toString(), "text.viewfinder");
    EXPECT_FALSE(item("captureAreaAction")->icon().isNull());
    saveRender(renderMenu(controller->menu()), "status-menu-default");
}

TEST_F(AppStatusBarControllerTest, RecordingSectionsAndEnabling) {
    // Unhides the optional entries too, so that the states below can be checked on entries the
    // default menu leaves out.
    for (K k : allCases<K>())
        store.setHidden(k, false);
    controller->setup(&targets, nullptr);

    // 125 seconds are 2 minutes and 5 seconds, hence "02:05" in the title.
    targets.status = {RecordingState::recording, 125};
    rebuild();
    EXPECT_EQ(layout().mid(0, 3), (QStringList{"stopRecordingAction", "togglePauseRecordingAction", "-"}));
    EXPECT_EQ(title("stopRecordingAction"), "Stop Recording (02:05)");
    EXPECT_EQ(title("togglePauseRecordingAction"), "Pause recording");
    EXPECT_FALSE(item("recordScreenAction")->isEnabled());
    saveRender(renderMenu(controller->menu()), "status-menu-recording-all-items");

    targets.status.state = RecordingState::paused;
    rebuild();
    EXPECT_EQ(title("togglePauseRecordingAction"), "Resume recording");
    EXPECT_EQ(item("togglePauseRecordingAction")->property("symbolName").toString(), "play.fill");

    // During these transitions there is no stop entry, yet a new recording cannot be started
    // either.
    for (RecordingState s : {RecordingState::preparing, RecordingState::stopping}) {
        targets.status.state = s;
        rebuild();
        EXPECT_EQ(item("stopRecordingAction"), nullptr);
        EXPECT_FALSE(item("recordScreenAction")->isEnabled());
        EXPECT_FALSE(item("recordApplicationAction")->isEnabled());
    }

    // Missing permission and a running scrolling capture disable the capture and recording
    // entries, while those that need neither stay usable. The cloud entry is disabled for a
    // different reason: `targets.cloud` is false.
    targets.status.state = RecordingState::idle;
    targets.permission = false;
    targets.scrolling = true;
    rebuild();
    for (const char* h : {"captureAreaAction", "captureFullscreenAction", "recordScreenAction",
                          "captureSmartElementAction", "captureScrollingAction"})
        EXPECT_FALSE(item(h)->isEnabled()) << h;
    for (const char* h :
         {"openAnnotateAction", "openHistoryAction", "showShortcutListAction", "editVideoAction"})
        EXPECT_TRUE(item(h)->isEnabled()) << h;
    EXPECT_FALSE(item("openCloudUploadsAction")->isEnabled());
    const QStringList l = layout();
    // Starting one entry earlier shows that the permission entry forms a section of its own
    // between two separators.
    EXPECT_EQ(l.mid(l.indexOf("grantPermissionAction") - 1, 3),
              (QStringList{"-", "grantPermissionAction", "-"}));
    EXPECT_EQ(title("grantPermissionAction"), "Grant Permission…");
}

// The loop hides the recording group and shows the others. The separator after the last capture
// entry must then lead straight to the annotate entry, with no second separator for the empty
// group.
TEST_F(AppStatusBarControllerTest, EmptyGroupsLeaveNoSectionsAndCampaignFallsBackToWhatsNew) {
    for (K k : allCases<K>())
        store.setHidden(k, MenuBarItemKinds::group(k) == MenuBarItemGroup::recording);
    controller->setup(&targets, nullptr);
    const QStringList l = layout();
    EXPECT_EQ(l.at(l.indexOf("captureObjectCutoutAction") + 1), "-");
    EXPECT_EQ(l.at(l.indexOf("captureObjectCutoutAction") + 2), "openAnnotateAction");

    for (K k : allCases<K>())
        store.setHidden(k, true);
    // A campaign without a title of its own gets the general "What's New" text.
    targets.campaign = PendingFeatureIntro{};
    rebuild();
    EXPECT_EQ(layout(),
              (QStringList{"showPendingFeatureIntroAction", "openPreferencesAction", "-", "quitAction"}));
    EXPECT_EQ(title("showPendingFeatureIntroAction"), "What's New");
    targets.campaign = PendingFeatureIntro{QStringLiteral("Meet the editor")};
    targets.campaign.reset();
    rebuild();
    EXPECT_EQ(layout(), (QStringList{"openPreferencesAction", "-", "quitAction"}));
}

TEST_F(AppStatusBarControllerTest, ConfiguredShortcutsBecomeKeyEquivalents) {
    store.setHidden(K::captureApplication, false);
    // The bits 0x100 and 0x200 come out as Super and Shift in the text and as `command` and
    // `shift` in the modifier mask.
    targets.shortcuts["area"] = MenuShortcut{QStringLiteral("a"), 0x100 | 0x200};
    targets.shortcuts["ocr"] = MenuShortcut{std::nullopt, 0x100}; // a key a menu cannot show
    // With false and no shortcut of its own, the overlay key depends on the area shortcut: the
    // letter is added to the title and the key equivalent is "a".
    targets.overlay = OverlayMenuShortcut{false, {}, QStringLiteral("A")};
    controller->setup(&targets, nullptr);
    EXPECT_EQ(item("captureAreaAction")->text(), "Rovozizoro\tSuper+Shift+A");
    EXPECT_EQ(item("captureAreaAction")->property("keyEquivalentModifierMask").toULongLong(),
              EventFlags::command | EventFlags::shift);
    EXPECT_EQ(item("captureOCRAction")->text(), "Image to Text");
    EXPECT_EQ(title("captureApplicationAction"), "Application Capture A");
    EXPECT_EQ(item("captureApplicationAction")->property("keyEquivalent").toString(), "a");
    saveRender(renderMenu(controller->menu()), "status-menu-shortcuts");

    // Switching the area shortcut off also takes the letter and the key from the application
    // entry, since they only work on top of it.
    targets.disabled.insert("area");
    rebuild();
    EXPECT_EQ(item("captureAreaAction")->text(), "Rovozizoro");
    EXPECT_EQ(title("captureApplicationAction"), "Application Capture");
    EXPECT_EQ(item("captureApplicationAction")->property("keyEquivalent").toString(), "");

    // With true and its own shortcut the entry no longer depends on the area capture: it shows
    // Alt+Ctrl+W while "area" is still disabled.
    targets.overlay =
        OverlayMenuShortcut{true, MenuShortcut{QStringLiteral("w"), 0x1000 | 0x800}, QStringLiteral("W")};
    rebuild();
    EXPECT_EQ(item("captureApplicationAction")->text(), "Application Capture\tAlt+Ctrl+W");
    // Of the three bits only 0x100 has a menu modifier; the other two are dropped.
    EXPECT_EQ((ShortcutConfig{0, 0x100 | 0x80 | 0x20000}.menuModifierFlags()), EventFlags::command);
}

TEST_F(AppStatusBarControllerTest, ActionsAreLoggedAndReachTheirOwners) {
    store.setHidden(K::captureAreaAnnotate, false);
    store.setHidden(K::cloudUploads, false);
    targets.cloud = true;
    controller->setup(&targets, nullptr);
    item("captureAreaAction")->trigger();
    item("captureAreaAnnotateAction")->trigger();
    item("openCloudUploadsAction")->trigger();
    // `mid(1)` skips "prepareWindows", which `setup` has already recorded.
    EXPECT_EQ(targets.calls.mid(1),
              (QStringList{"captureArea", "captureAreaAnnotate", "toggleCloudUploads", "activate"}));
    const auto logged = logger.entries("Menu action invoked");
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[1].context->value("action"), "captureAreaAnnotate");
    EXPECT_EQ(logged[2].context->value("cloudConfigured"), "true");
    EXPECT_EQ(logger.entries("Cloud uploads window toggled").at(0).context->value("shown"), "true");

    targets.calls.clear();
    // The toggle now reports a hidden window, so "activate" must not follow it.
    targets.cloudShown = false;
    rebuild();
    item("openCloudUploadsAction")->trigger();
    EXPECT_EQ(targets.calls, QStringList{"toggleCloudUploads"});

    item("quitAction")->trigger();
    EXPECT_EQ(terminations, 1);
    // The stop entry exists only during a recording, so the state has to change and the menu be
    // rebuilt before it can be triggered.
    targets.status = {RecordingState::recording, 3};
    rebuild();
    item("stopRecordingAction")->trigger();
    EXPECT_EQ(logger.entries("Menu action invoked").back().context->value("state"), "recording");
    EXPECT_EQ(targets.calls.last(), "stop");
}

TEST_F(AppStatusBarControllerTest, StatusItemVisibilityFollowsTheSetting) {
    // The text "NO" is not a boolean false, so the icon stays visible. The setter below stores a
    // real boolean, which does hide it.
    defaults.set("showMenuBarIcon", "NO");
    controller->setup(&targets, nullptr);
    EXPECT_TRUE(controller->isMenuBarIconVisible());
    controller->setMenuBarIconVisible(false);
    EXPECT_FALSE(controller->isMenuBarIconVisible());
    EXPECT_EQ(defaults.object("showMenuBarIcon"), QVariant(false));
    // Processing is remembered while the icon is hidden, but there is nothing to put a spinner on.
    controller->setProcessing(true);
    EXPECT_TRUE(controller->isProcessing());
    EXPECT_FALSE(controller->hasSpinner());
    controller->setProcessing(false);
    EXPECT_FALSE(controller->isProcessing());
    controller->setMenuBarIconVisible(true);
    EXPECT_TRUE(controller->isMenuBarIconVisible());
}

TEST_F(AppStatusBarControllerTest, TitleTooltipAndStopControl) {
    // The time appears only for a recording in progress or on hold and only if the last argument
    // allows it; a paused one gets the "|| " prefix.
    EXPECT_EQ(AppStatusBarController::menuBarTitleString(RecordingState::recording, "01:05", true), "01:05");
    EXPECT_EQ(AppStatusBarController::menuBarTitleString(RecordingState::paused, "01:05", true), "|| 01:05");
    EXPECT_EQ(AppStatusBarController::menuBarTitleString(RecordingState::paused, "01:05", false), "");
    EXPECT_EQ(AppStatusBarController::menuBarTitleString(RecordingState::stopping, "01:05", true), "");

    controller->setup(&targets, nullptr);
    EXPECT_EQ(controller->statusItemTooltip(), "Zelk Rovozizoro");
    saveRender(controller->renderedIcon(64), "tray-idle");

    targets.status = {RecordingState::recording, 65};
    // The callback refreshes title and tooltip within the call, so no event loop is needed here:
    // 65 seconds read "01:05".
    controller->recorderElapsedDidChange();
    EXPECT_EQ(controller->statusItemTitle(), "01:05");
    EXPECT_EQ(controller->statusItemTooltip(), "Recording in progress (01:05)");
    EXPECT_FALSE(controller->isShowingStopImage());
    saveRender(controller->renderedIcon(64), "tray-recording");

    targets.status.state = RecordingState::paused;
    controller->recorderStateDidChange();
    EXPECT_EQ(controller->statusItemTitle(), "|| 01:05");
    EXPECT_EQ(controller->statusItemTooltip(), "Recording paused (01:05)");

    targets.status = {RecordingState::recording, 12};
    // With the hover bar hidden, the icon itself becomes the stop control of a running recording.
    defaults.set("recording.hoverBarVisible", false);
    QCoreApplication::processEvents(); // the coalesced render
    EXPECT_TRUE(controller->isShowingStopImage());
    EXPECT_EQ(controller->statusItemTooltip(), "Click to stop recording (00:12)");
    saveRender(controller->renderedIcon(64), "tray-stop-control");
    // On the stop control a left click stops the recording without presenting a menu; the menu
    // remains within reach of a right click.
    controller->statusBarButtonClicked(Qt::LeftButton);
    EXPECT_EQ(targets.calls.last(), "stop");
    EXPECT_TRUE(presented.isEmpty());
    controller->statusBarButtonClicked(Qt::RightButton);
    EXPECT_EQ(presented.size(), 1);

    defaults.set("recording.showTimeOnMenuBar", false);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->statusItemTitle(), "");

    // While the recorder is preparing there is nothing to stop, so a left click presents the menu
    // again and the count goes from 1 to 2.
    targets.status.state = RecordingState::preparing;
    controller->recorderStateDidChange();
    EXPECT_FALSE(controller->isShowingStopImage());
    controller->statusBarButtonClicked(Qt::LeftButton);
    EXPECT_EQ(presented.size(), 2);
}

TEST_F(AppStatusBarControllerTest, IdleImageIsCachedUntilStyleOrCustomFileChanges) {
    controller->setup(&targets, nullptr);
    const QImage first = controller->renderedIcon(32);
    store.setIconStyle(MenuBarIconStyle::scissors);
    QCoreApplication::processEvents();
    const QImage scissors = controller->renderedIcon(32);
    EXPECT_NE(first, scissors);
    saveRender(controller->renderedIcon(64), "tray-style-scissors");

    // A checkerboard of 8-pixel squares inside a transparent margin of 8 pixels. A square is
    // painted when the sum of its column and row is even, for example at (8, 8), where 1 + 1 = 2.
    QImage art(64, 64, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    for (int y = 8; y < 56; ++y)
        for (int x = 8; x < 56; ++x)
            if ((x / 8 + y / 8) % 2 == 0)
                art.setPixel(x, y, qRgba(20, 120, 200, 255));
    art.save(home.filePath("art.png"));
    ASSERT_TRUE(renderer.saveCustomIcon(home.filePath("art.png")));
    store.setIconStyle(MenuBarIconStyle::custom);
    QCoreApplication::processEvents();
    const QImage custom = controller->renderedIcon(32);
    EXPECT_NE(custom, scissors);
    saveRender(controller->renderedIcon(64), "tray-style-custom");

    // The pause sets the two saves of the custom icon apart in time, so the replacement can carry
    // a later file time.
    QThread::msleep(20);
    art.fill(Qt::transparent);
    art.save(home.filePath("art2.png"));
    for (int y = 0; y < 64; ++y)
        art.setPixel(y, y, qRgba(0, 0, 0, 255));
    art.save(home.filePath("art2.png"));
    ASSERT_TRUE(renderer.saveCustomIcon(home.filePath("art2.png")));
    // The style is still `custom`, so the replaced file alone changes no setting. Writing an
    // unrelated key prompts the render that notices it.
    defaults.set("anything", true);
    QCoreApplication::processEvents();
    EXPECT_NE(controller->renderedIcon(32), custom) << "a replaced file gives a new image";
}

TEST_F(AppStatusBarControllerTest, ProcessingShowsOneSpinnerAndRestoresTheIdleImage) {
    controller->setup(&targets, nullptr);
    const QImage idle = controller->renderedIcon(44);
    controller->setProcessing(true);
    // The repeated call must not start a second indicator, which the single log line confirms.
    controller->setProcessing(true);
    EXPECT_TRUE(controller->hasSpinner());
    EXPECT_EQ(logger.entries("Status bar processing indicator started").size(), 1u);
    saveRender(controller->renderedIcon(64), "tray-processing");
    EXPECT_NE(controller->renderedIcon(44), idle);

    targets.status = {RecordingState::recording, 5};
    defaults.set("recording.hoverBarVisible", false);
    QCoreApplication::processEvents();
    // The stop control takes over the icon even while processing is still on.
    EXPECT_TRUE(controller->isShowingStopImage());
    // Ending the processing puts the idle image back at once, although the recorder is still
    // recording.
    controller->setProcessing(false);
    EXPECT_FALSE(controller->hasSpinner());
    EXPECT_FALSE(controller->isShowingStopImage()) << "the idle image until the next render";
}

TEST_F(AppStatusBarControllerTest, SettingsWindowElevatesOnceAndIsExcludedFromRecordings) {
    // Without a Dock entry the application is an accessory, so opening the settings has to raise
    // it to a regular one and closing them has to lower it again.
    defaults.set("showDock", false);
    QWidget window;
    window.resize(200, 100);
    settingsWindow = &window;
    controller->setup(&targets, nullptr);

    controller->openPreferencesWindow(std::nullopt);
    EXPECT_EQ(logger.entries("Preferences window requested").at(0).context->value("tab"), "current");
    controller->openPreferencesWindow(PreferencesTab::capture);
    EXPECT_EQ(logger.entries("Preferences window requested").at(1).context->value("tab"), "capture");
    EXPECT_EQ(shownTabs, (QList<std::optional<PreferencesTab>>{std::nullopt, PreferencesTab::capture}));
    // A requested pane is selected, so that back returns to where the window was.
    EXPECT_EQ(navigation.selectedTab(), PreferencesTab::capture);
    // The request without a tab leaves the selection alone, so the history holds only the step
    // from general to capture.
    EXPECT_EQ(navigation.backStack(), QList<PreferencesTab>{PreferencesTab::general});
    EXPECT_EQ(logger.entries("Activation policy elevated for preferences window").size(), 1u);
    EXPECT_EQ(activation.activationPolicy(), ActivationPolicy::regular);
    // Nothing is recording yet, so the open settings window is not excluded so far.
    EXPECT_EQ(controller->trackedPreferencesExcludedWindowID(), std::nullopt);

    const QString id = QString::number(quint32(window.winId()));
    targets.status = {RecordingState::recording, 1};
    // The exclusion starts with the recording and is requested once, however often the recorder
    // reports its state.
    controller->recorderStateDidChange();
    controller->recorderStateDidChange();
    EXPECT_EQ(targets.calls.filter("exclude:"), QStringList{"exclude:" + id});

    // Another ordinary window keeps the application regular.
    QWidget editor;
    editor.show();
    // Closing the settings window withdraws the exclusion, but the visible editor still keeps the
    // application regular.
    window.close();
    EXPECT_EQ(targets.calls.last(), "include:" + id);
    EXPECT_TRUE(logger.contains("Tracked preferences window closed"));
    EXPECT_EQ(activation.activationPolicy(), ActivationPolicy::regular);
    // A floating panel does not count.
    QWidget panel(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    panel.show();
    // Only the floating panel is left now, so the application returns to accessory and the
    // elevation is forgotten.
    editor.close();
    EXPECT_EQ(activation.activationPolicy(), ActivationPolicy::accessory);
    EXPECT_TRUE(logger.contains("Activation policy restored to accessory coordinates"));
    EXPECT_FALSE(controller->didElevateForSettings());
}

TEST_F(AppStatusBarControllerTest, ExclusionIsLiftedWhenTheRecorderReturnsToIdle) {
    QWidget window;
    settingsWindow = &window;
    controller->setup(&targets, nullptr);
    // A recorder that is already preparing makes the window excluded as soon as it opens, without
    // waiting for a state callback.
    targets.status = {RecordingState::preparing, 0};
    controller->openPreferencesWindow(PreferencesTab::general);
    ASSERT_TRUE(controller->trackedPreferencesExcludedWindowID());
    // Back to idle the exclusion is lifted while the window stays open, so leaving the recording
    // does not depend on closing the settings.
    targets.status = {};
    controller->recorderStateDidChange();
    EXPECT_EQ(controller->trackedPreferencesExcludedWindowID(), std::nullopt);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(activation.activationPolicy(), ActivationPolicy::regular);
    // `showDock` was never stored in this test, which counts as shown, so closing the last window
    // does not lower the policy.
    window.close();
    EXPECT_EQ(activation.activationPolicy(), ActivationPolicy::regular) << "showDock absent keeps the entry";
}

} // namespace
