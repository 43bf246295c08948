/*
 * Registers the factories that build the settings panes and the sidebar's update badge, and
 * gathers the stores that own keyboard shortcuts. Registration constructs no view: the registry
 * receives a lambda per tab, and running that lambda creates a new view over its dependencies. One
 * helper assembles the shortcut stores for both the Shortcuts pane and the application-wide owners
 * object, so the two read the same instances.
 */
#include "PreferencesPanes.h"

#include "AppStatusBarController.h"
#include "MenuBarSettingsView.h"

#include "Features/Preferences/Cloud/CloudSettingsView.h"
#include "Features/Preferences/Components/AboutSettingsView.h"
#include "Features/Preferences/Components/AdvancedSettingsView.h"
#include "Features/Preferences/Components/AnnotateSettingsView.h"
#include "Features/Preferences/Components/CaptureSettingsView.h"
#include "Features/Preferences/Components/GeneralSettingsView.h"
#include "Features/Preferences/Components/HistorySettingsView.h"
#include "Features/Preferences/Components/PermissionsSettingsView.h"
#include "Features/Preferences/Components/PreferencesSidebarUpdateBadge.h"
#include "Features/Preferences/PreferencesPaneRegistry.h"
#include "Features/Preferences/QuickAccess/QuickAccessSettingsView.h"
#include "Features/Preferences/Shortcuts/HistoryToggleModeShortcutStore.h"
#include "Features/Preferences/Shortcuts/ShortcutsSettingsView.h"
#include "Features/Preferences/Shortcuts/StoreShortcutOwners.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotateShortcutManager.h"

namespace {

// Returns pointers to long-lived stores and two getters, not a snapshot of the bindings. The
// open-editor shortcut has no store pointer of its own here, so lambdas ask QuickAccessManager at
// each call and a later change is seen without building the dependencies again.
StoreShortcutOwners::Dependencies ownerStores() {
    // Created on the first call and never deleted, so the pointer handed out stays valid until
    // exit. Being static, it is also the same object for both callers of this function.
    static auto* history = new HistoryToggleModeShortcutStore(UserDefaults::standard());
    return {&AnnotateShortcutManager::shared(),
            &QuickAccessActionShortcutStore::shared(),
            &QuickAccessActionConfigurationStore::shared(),
            history,
            &UserDefaults::standard(),
            [] { return QuickAccessManager::shared().openEditorShortcut(); },
            [] { return QuickAccessManager::shared().openEditorShortcutEnabled(); }};
}

} // namespace

const ShortcutOwners& applicationShortcutOwners() {
    // Built on first use and kept, so callers may hold the returned reference.
    static const StoreShortcutOwners owners(ownerStores());
    return owners;
}

void registerPreferencesPanes(PreferencesPaneRegistry& registry) {
    registry.registerPane(PreferencesTab::general, [] {
        // Starts from the standard dependencies and replaces one callback, which routes the menu
        // bar icon switch to the status bar controller.
        GeneralSettingsView::Dependencies deps = GeneralSettingsView::standard();
        deps.setMenuBarIconVisible = [](bool visible) {
            AppStatusBarController::shared().setMenuBarIconVisible(visible);
        };
        return new GeneralSettingsView(std::move(deps));
    });
    registry.registerPane(PreferencesTab::capture,
                          [] { return new CaptureSettingsView(CaptureSettingsView::standard()); });
    registry.registerPane(PreferencesTab::advanced,
                          [] { return new AdvancedSettingsView(AdvancedSettingsView::standard()); });
    registry.registerPane(PreferencesTab::shortcuts, [] {
        // The owner stores only read the open-editor shortcut; the two extra lambdas are the
        // pane's way to write it back to the same manager.
        return ShortcutsSettingsView::makeStandard(
            ownerStores(),
            [](std::optional<ShortcutConfig> s) { QuickAccessManager::shared().setOpenEditorShortcut(s); },
            [](bool on) { QuickAccessManager::shared().setOpenEditorShortcutEnabled(on); });
    });
    registry.registerPane(PreferencesTab::annotate,
                          [] { return new AnnotateSettingsView(UserDefaults::standard()); });
    registry.registerPane(PreferencesTab::about,
                          [] { return new AboutSettingsView(AboutSettingsView::standard()); });
    // The badge belongs to no tab, hence a registration call of its own without a PreferencesTab.
    registry.registerUpdateBadge(
        [] { return new PreferencesSidebarUpdateBadge(PreferencesSidebarUpdateBadge::standard()); });
    registry.registerPane(PreferencesTab::permissions,
                          [] { return new PermissionsSettingsView(PermissionsSettingsView::standard()); });
    registry.registerPane(PreferencesTab::menuBar,
                          [] { return new MenuBarSettingsView(MenuBarSettingsView::standard()); });
    registry.registerPane(PreferencesTab::history,
                          [] { return new HistorySettingsView(HistorySettingsView::standard()); });
    registry.registerPane(PreferencesTab::quickAccess,
                          [] { return new QuickAccessSettingsView(QuickAccessSettingsView::standard()); });
    registry.registerPane(PreferencesTab::cloud,
                          [] { return new CloudSettingsView(CloudSettingsView::standard()); });
}
