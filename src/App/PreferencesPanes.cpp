#include "PreferencesPanes.h"

#include "AppStatusBarController.h"

#include "Features/Preferences/Components/AdvancedSettingsView.h"
#include "Features/Preferences/Components/CaptureSettingsView.h"
#include "Features/Preferences/Components/GeneralSettingsView.h"
#include "Features/Preferences/PreferencesPaneRegistry.h"

void registerPreferencesPanes(PreferencesPaneRegistry& registry) {
    registry.registerPane(PreferencesTab::general, [] {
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
}
