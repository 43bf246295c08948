#pragma once

class PreferencesPaneRegistry;

// Registers the settings panes this build has, each wired to the application's services. Each
// pane that lands adds its line here.
void registerPreferencesPanes(PreferencesPaneRegistry& registry);
