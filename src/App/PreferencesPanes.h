#pragma once

class PreferencesPaneRegistry;
class ShortcutOwners;

// Registers the settings panes this build has, each wired to the application's services. Each
// pane that lands adds its line here.
void registerPreferencesPanes(PreferencesPaneRegistry& registry);

// The shortcut owners of the application's stores, as the validation and the cheat sheet read them.
const ShortcutOwners& applicationShortcutOwners();
