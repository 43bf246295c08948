#pragma once

#include <QString>
#include <optional>

// XDG base folders. Each follows its environment variable, so tests can run in a temporary home.
namespace AppPaths {

QString homeDir();    // $HOME
QString configHome(); // $XDG_CONFIG_HOME or ~/.config
QString dataHome();   // $XDG_DATA_HOME or ~/.local/share
QString stateHome();  // $XDG_STATE_HOME or ~/.local/state
QString cacheHome();  // $XDG_CACHE_HOME or ~/.cache
// RuntimeDirectory::path(): $XDG_RUNTIME_DIR, or else a private folder of ours under the cache folder.
std::optional<QString> runtimeDir();

// The application-support folder: $XDG_DATA_HOME/Zelk Rovozizoro
QString applicationSupport();
// The logs folder: $XDG_STATE_HOME/ZuriVedizoduvu
QString logsFolder();
// The caches folder of the application: $XDG_CACHE_HOME/zurivedizoduvu
QString cachesFolder();

} // namespace AppPaths
