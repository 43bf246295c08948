#pragma once

#include <optional>
#include <string>
#include <vector>

// What `xdotool search --onlyvisible --name PATTERN` (or `--pid PID`) finds, asked over a
// connection of the test's own: the desktop tests poll for windows many times a second, and a
// process for each poll took a tenth of such a test's CPU. The same windows in the same order, read
// the way xdotool reads them: under each window its children in stacking order (bottom first), then
// what lies under each of them; viewable ones only; WM_NAME matched as an extended regular
// expression ignoring case (a window without one has the empty name), or _NET_WM_PID. A window
// destroyed while it is read is left out, the others still found. Nothing when there is no display
// or the pattern does not compile.
std::optional<std::vector<unsigned long>> visibleWindowsNamed(const std::string& pattern);
std::optional<std::vector<unsigned long>> visibleWindowsOfPid(unsigned long pid);
