/*
 * Drives the general settings pane through its real widgets and checks what reaches the stores and
 * services behind it. The fixture owns those services and hands the pane pointers and callbacks
 * that record each request. Tests go both ways: a click must write to the store or call a service,
 * and a change made behind the pane must move its controls. Some values are read only when the
 * pane is shown, so the order of construction, show() and the expectations matters.
 */
#include "Features/Preferences/Components/GeneralSettingsView.h"
#include "Features/Preferences/Components/AppearanceModePicker.h"
#include "Features/Preferences/Components/AppearanceThumbnailView.h"
#include "Features/Preferences/Components/SettingRow.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Updates/SoftwareUpdater.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Configuration/ZelkConfigurationSyncedUpdater.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "support/FakeSystemAppearance.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// An updater that updates the build itself, as a packaged build's does not.
class SelfUpdatingUpdater : public InertSoftwareUpdater {
public:
    using InertSoftwareUpdater::InertSoftwareUpdater;
    // The pane offers its two update switches and the last-checked label for this answer; with the
    // plain base class all three accessors return null.
    bool updatesItself() const override { return true; }
};

// Member order matters here: defaults needs the path from home, and theme, fileAccess and the
// updaters are built from members above them. Destruction runs in reverse, so those services go
// before the store they were given.
class GeneralPaneTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    FakeSystemAppearance system;
    ThemeManager theme{defaults, system};
    std::optional<QUrl> pickerAnswer;
    QList<QUrl> pickerOpenedAt;
    SandboxFileAccessManager fileAccess{defaults, [this](const QString&, const QString&, const QUrl& at,
                                                         SandboxFileAccessManager::FolderChosen chosen) {
                                            pickerOpenedAt << at;
                                            chosen(pickerAnswer);
                                        }};
    SelfUpdatingUpdater inertUpdater{defaults};
    int explicitSyncs = 0;
    // Wraps the updater above and counts the calls that ask for a configuration export.
    ZelkConfigurationSyncedUpdater updater{inertUpdater, [this] { ++explicitSyncs; }};
    NotificationCenter notifications;

    bool loginItemEnabled = false;
    QList<bool> loginItemRequests;
    QList<bool> menuBarIconRequests;

    // The pointers and the captured this refer to the fixture, so a pane built from them must be
    // destroyed before the fixture is.
    GeneralSettingsView::Dependencies deps() {
        GeneralSettingsView::Dependencies d;
        d.defaults = &defaults;
        d.theme = &theme;
        d.fileAccess = &fileAccess;
        d.updater = &updater;
        d.notifications = &notifications;
        d.setMenuBarIconVisible = [this](bool v) { menuBarIconRequests << v; };
        d.isLoginItemEnabled = [this] { return loginItemEnabled; };
        // Records the request but leaves loginItemEnabled alone, so a test can tell reading the
        // registration from changing it.
        d.setLoginItemEnabled = [this](bool v) { loginItemRequests << v; };
        d.onboardingDelayMs = 0;
        return d;
    }
};

TEST_F(GeneralPaneTest, AppearingWithoutExportFolderStoresTheDefaultAndShowsItsName) {
    GeneralSettingsView pane(deps());
    // Before the pane is shown the row describes the default folder with its parent, and the store
    // is still untouched. Once the folder is stored, the row shows just the last path component.
    EXPECT_EQ(pane.saveLocationRow()->descriptionLabel()->text(), "Desktop/Zelk Rovozizoro");
    EXPECT_FALSE(defaults.hasStoredValue(SandboxFileAccessManager::exportLocationKey));

    pane.show();
    const QString stored = defaults.string(SandboxFileAccessManager::exportLocationKey);
    // Both sides are cleaned because two spellings of one folder, such as with and without a
    // trailing slash, should compare equal.
    EXPECT_EQ(QDir::cleanPath(stored), QDir::cleanPath(fileAccess.defaultExportDirectory().toLocalFile()));
    EXPECT_EQ(pane.saveLocationRow()->descriptionLabel()->text(), "Zelk Rovozizoro");

    // Cancelling the folder dialog changes nothing; choosing stores the folder and names it.
    pane.chooseExportLocation();
    // pickerAnswer has not been set yet, so the first call was a cancelled dialog.
    EXPECT_EQ(defaults.string(SandboxFileAccessManager::exportLocationKey), stored);
    QDir(home.path()).mkpath("Shots/2026");
    pickerAnswer = QUrl::fromLocalFile(home.filePath("Shots/2026"));
    pane.chooseExportLocation();
    // The dialog opens at the folder stored before this choice; stored is a copy taken earlier, so
    // the new value does not affect it.
    EXPECT_EQ(QDir::cleanPath(pickerOpenedAt.last().toLocalFile()), QDir::cleanPath(stored));
    EXPECT_EQ(pane.saveLocationRow()->descriptionLabel()->text(), "2026");
}

// Showing the pane reads the registration; only the user's change registers again.
TEST_F(GeneralPaneTest, LaunchAtLoginFollowsTheRegistrationWithoutRegisteringOnAppear) {
    loginItemEnabled = true;
    GeneralSettingsView pane(deps());
    pane.show();
    EXPECT_TRUE(pane.startAtLoginToggle()->isChecked());
    pane.hide();
    loginItemEnabled = false; // changed outside the application
    pane.show();
    EXPECT_FALSE(pane.startAtLoginToggle()->isChecked());
    EXPECT_TRUE(loginItemRequests.isEmpty());

    pane.startAtLoginToggle()->click();
    // The toggle was off after the second show, so one click asks for true. A list of exactly one
    // entry also shows that neither show() added a request.
    EXPECT_EQ(loginItemRequests, QList<bool>{true});
}

TEST_F(GeneralPaneTest, SwitchesWriteTheirStoresAndTellWhoMustKnow) {
    GeneralSettingsView pane(deps());
    pane.show();
    EXPECT_FALSE(pane.playSoundsToggle()->isChecked());
    EXPECT_TRUE(pane.menuBarIconToggle()->isChecked());

    pane.playSoundsToggle()->click();
    EXPECT_EQ(defaults.optionalBool("playSounds"), true);

    pane.menuBarIconToggle()->click();
    EXPECT_EQ(menuBarIconRequests, QList<bool>{false});
    defaults.set("showMenuBarIcon", true); // an import
    EXPECT_TRUE(pane.menuBarIconToggle()->isChecked());
    // The click asked for false and the outside change to the store asked for true, so the icon
    // follows the store and not just the switch.
    EXPECT_EQ(menuBarIconRequests, (QList<bool>{false, true}));

    // The updater's switches live outside the store: each change asks for one export.
    const bool checks = updater.automaticallyChecksForUpdates();
    const bool downloads = updater.automaticallyDownloadsUpdates();
    // The starting values are read from the updater rather than assumed, and the checks after the
    // clicks expect their opposites.
    EXPECT_EQ(pane.checkAutomaticallyToggle()->isChecked(), checks);
    pane.checkAutomaticallyToggle()->click();
    pane.downloadAutomaticallyToggle()->click();
    EXPECT_EQ(updater.automaticallyChecksForUpdates(), !checks);
    EXPECT_EQ(updater.automaticallyDownloadsUpdates(), !downloads);
    // One export for each of the two clicks. Setting the same value again below must leave the
    // count at 2.
    EXPECT_EQ(explicitSyncs, 2);
    updater.setAutomaticallyChecksForUpdates(!checks); // no change, nothing to tell
    EXPECT_EQ(explicitSyncs, 2);
    EXPECT_EQ(pane.lastCheckedLabel()->text(), "Never");

    // The theme row edits the theme manager and follows it.
    pane.appearancePicker()->thumbnails().at(2)->click();
    EXPECT_EQ(theme.preferredAppearance(), AppearanceMode::dark);
    EXPECT_EQ(defaults.string(ThemeManager::appearanceModeKey), "Dark");
    // Now the other direction: the manager changes and the picker has to follow without a click.
    theme.setPreferredAppearance(AppearanceMode::light);
    EXPECT_EQ(pane.appearancePicker()->selection(), AppearanceMode::light);
}

// A build that the package manager updates offers no update switch, only the line that says so.
TEST_F(GeneralPaneTest, APackagedBuildOffersNoUpdateSwitches) {
    InertSoftwareUpdater packaged(defaults);
    ZelkConfigurationSyncedUpdater synced(packaged, [this] { ++explicitSyncs; });
    GeneralSettingsView::Dependencies d = deps();
    d.updater = &synced;
    // The pane is declared after packaged and synced, so it is destroyed before the updater
    // objects it points to.
    GeneralSettingsView pane(std::move(d));
    pane.show();
    EXPECT_FALSE(pane.checkAutomaticallyToggle());
    EXPECT_FALSE(pane.downloadAutomaticallyToggle());
    EXPECT_FALSE(pane.lastCheckedLabel());
    QStringList titles;
    // The null accessors alone would not reveal a row left behind without its control, so the
    // titles of the rows actually present are collected too.
    for (const SettingRow* row : pane.findChildren<SettingRow*>())
        titles << row->titleLabel()->text();
    EXPECT_TRUE(titles.contains("Zelk Rovozizoro is updated by your system's package manager."))
        << titles.join(", ").toStdString();
    EXPECT_FALSE(titles.contains("Check automatically"));
    EXPECT_FALSE(titles.contains("Last checked"));
}

TEST_F(GeneralPaneTest, RestartOnboardingClearsTheFlagsClosesTheWindowAndAsksForOnboarding) {
    // The flags are stored as true first, so the later hasStoredValue checks show that the keys
    // were removed, not merely set to false.
    for (const char* key : {"onboardingCompleted", "splashSkipped", "splash.skipOnceAfterOnboardingRelaunch"})
        defaults.set(key, true);
    int asked = 0;
    QObject context;
    notifications.addObserver(GeneralSettingsView::showOnboardingNotification, &context,
                              [&](const Notification&) { ++asked; });
    QWidget window;
    // The window is the Qt parent and deletes the pane, so the plain new needs no delete here.
    auto* pane = new GeneralSettingsView(deps(), &window);
    window.show();

    pane->restartOnboarding();
    EXPECT_FALSE(window.isVisible());
    for (const char* key : {"onboardingCompleted", "splashSkipped", "splash.skipOnceAfterOnboardingRelaunch"})
        EXPECT_FALSE(defaults.hasStoredValue(key)) << key;
    // Even with a delay of 0 the notification is not sent from inside restartOnboarding(). It
    // arrives once waitUntil lets events run, after the window is hidden.
    EXPECT_EQ(asked, 0) << "asked before the window had gone";
    EXPECT_TRUE(waitUntil([&] { return asked == 1; }));
}

} // namespace
