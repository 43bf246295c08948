#pragma once

#include <optional>
#include <string>
#include <string_view>

// The runtime folder without Qt, so the forwarding launcher can find the instance's socket before it
// loads any library beyond the C++ runtime. AppPaths::runtimeDir answers through it.
namespace RuntimeDirectory {

// $XDG_RUNTIME_DIR, or else a folder of ours in the temporary folder, made with mode 0700. None when
// that folder cannot be made, or is not a directory of this user that only this user can enter.
std::optional<std::string> path();

// An absolute path with "//", "." and ".." taken out as QDir::cleanPath does ("/a/./b/../c" is "/a/c").
std::string cleanAbsolutePath(std::string_view path);

} // namespace RuntimeDirectory
