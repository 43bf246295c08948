#pragma once

#include <algorithm>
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

// What `xdotool getwindowgeometry` and `xdotool getwindowname` print of a window, read over the
// same connection: the tests poll a window's place many times a second. The position in root
// coordinates (of the border's outer corner when the parent is the root, as xdotool reads it), the
// size; the title (_NET_WM_NAME, else WM_NAME). Nothing when the window is gone or there is no display.
struct X11WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
};
std::optional<X11WindowRect> x11WindowRect(unsigned long window);
std::optional<std::string> x11WindowName(unsigned long window);

// Where a top-level window sits, read in one look with the server grabbed, so that no move of
// the window manager falls between its parts: the client rectangle in root coordinates, the
// decorations of _NET_FRAME_EXTENTS (none until the window manager sets them) and the window
// manager's frame around the client (its ancestor just under the root, border included; the
// client itself when it is not reparented). Nothing when the window is gone or there is no display.
struct X11WindowPlacement {
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };
    Rect client;
    Rect frame;
    bool hasExtents = false;
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const X11WindowPlacement&) const = default;

    // The window manager has done with it: it announced its decorations, and its frame is the
    // client grown by them, or holds that with thin invisible borders around (mutter's, where the
    // pointer takes hold of an edge to resize: 8 px above the title bar, 10 px elsewhere).
    bool managed() const {
        const Rect visible{client.x - left, client.y - top, client.width + left + right,
                           client.height + top + bottom};
        const int margins[] = {visible.x - frame.x, visible.y - frame.y,
                               frame.x + frame.width - visible.x - visible.width,
                               frame.y + frame.height - visible.y - visible.height};
        return hasExtents && std::ranges::all_of(margins, [](int m) { return m >= 0 && m <= 16; });
    }
};
std::optional<X11WindowPlacement> windowPlacement(unsigned long window);

// Whether the X server stacks the top-level window holding `upper` (the window manager's frame around
// it, or the window itself where it is not reparented) above the one holding `lower`: once a raise
// has been served, the screen shows the upper one where they overlap as soon as it has painted.
// Nothing when either is gone or there is no display.
std::optional<bool> stackedAbove(unsigned long upper, unsigned long lower);
