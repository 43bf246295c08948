#pragma once

class KeyEventMonitor;

// Builds the floating history panel's manager, its record actions and its content view over the
// application's stores, clipboard, trash, cloud and editor, once.
namespace HistoryPanelWiring {

// `escapeMonitor` watches Escape in other applications while the panel shows; may be null.
void install(KeyEventMonitor* escapeMonitor);
// The history item, hot key and route: shows or hides the panel (installing it on first use).
void toggle();
// The chosen appearance, else the desktop's, for the floating panels.
bool isDark();

} // namespace HistoryPanelWiring
