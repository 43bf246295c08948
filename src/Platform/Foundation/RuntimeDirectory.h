#pragma once

#include <optional>
#include <string>
#include <string_view>

// The runtime folder without Qt, so the forwarding launcher can find the instance's socket before it
// loads any library beyond the C++ runtime. AppPaths::runtimeDir answers through it.
namespace RuntimeDirectory {

// $XDG_RUNTIME_DIR, or else a folder of ours under the user's cache folder
// ($XDG_CACHE_HOME/zurivedizoduvu/runtime), made with mode 0700: another user cannot make it first,
// as one could in /tmp. None when that folder cannot be made, or is not a directory of this user
// that only this user can enter.
std::optional<std::string> path();

// The X display of this session ($DISPLAY without its screen number) as a file-name part:
// ":0" is "0", "localhost:10.0" is "localhost-10"; empty without a display. Two graphical sessions
// of one user keep their instances apart by it.
std::string displayTag();

// An absolute path with "//", "." and ".." taken out as QDir::cleanPath does ("/a/./b/../c" is "/a/c").
std::string cleanAbsolutePath(std::string_view path);

} // namespace RuntimeDirectory
