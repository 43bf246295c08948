#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

// The options a launch answers by itself, before anything starts or is contacted: the usage, the
// version, and an option nobody knows (a typo must not start the application, nor reach the one
// running). An argument that begins with "-" is an option up to a "--"; after it, a file. Plain
// C++: the forwarding launcher and the application both answer them.
namespace CommandLineOptions {

inline constexpr std::string_view probeArgument = "--check-screen-capture-granted";
// What a session manager's restart command gives: "-session ID", the client id of the saved
// session (Qt's own form of the restart command).
inline constexpr std::string_view sessionArgument = "-session";

// The exit status once `arguments` (after the program name) have been answered; none when the
// launch goes on. Prints the usage or the version to `out` (status 1 when that write fails); the
// usage and what was wrong to `err` for an unknown option or a "-session" without its id (status 2).
std::optional<int> answer(std::span<const std::string_view> arguments, std::FILE* out = stdout,
                          std::FILE* err = stderr);

} // namespace CommandLineOptions
