/*
 * Reads window state straight from the X server over one Xlib connection that the public functions
 * share. The searches walk the window tree with a predicate; the others query the given window,
 * and two of them climb to its ancestor under the root. Each public query swaps in an error
 * handler that ignores failures, since a window may vanish at any moment, and puts the previous
 * one back before returning. The two that need several reads to agree also grab the server
 * meanwhile. Failure comes back as an empty optional.
 */
#include "X11WindowSearch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <regex.h>

namespace {

Display* display() {
    // Opened on first use and kept until the process ends, so the atoms cached in statics below
    // stay valid. A failed open is kept too: later calls get null without trying again.
    static Display* const d = XOpenDisplay(nullptr);
    return d;
}

// A window destroyed while the search reads it fails that request alone (the default handler
// would end the process, and xdotool's search stops there with nothing printed).
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

bool nameMatches(Display* d, Window w, const regex_t& re) {
    XTextProperty text{};
    if (!XGetWMName(d, w, &text) || text.nitems == 0) {
        if (text.value)
            XFree(text.value);
        // An unnamed window still faces the pattern: "^$" or ".*" finds it, "editor" does not.
        return regexec(&re, "", 0, nullptr, 0) == 0;
    }
    char** list = nullptr;
    int count = 0;
    bool matched = false;
    // A positive result counts characters that could not be converted, and the list is still
    // filled then; only negative values are errors.
    if (Xutf8TextPropertyToTextList(d, &text, &list, &count) >= Success && list) {
        for (int i = 0; i < count && !matched; ++i)
            matched = regexec(&re, list[i], 0, nullptr, 0) == 0;
        XFreeStringList(list);
    }
    XFree(text.value);
    return matched;
}

// Gives 0 when the window has no such property or it is not a 32-bit cardinal.
unsigned long pidOf(Display* d, Window w) {
    static const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    unsigned long pid = 0;
    // Xlib hands out format 32 items as longs, even where a long has 64 bits, hence the cast to
    // unsigned long and not to a 32-bit type.
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &value) ==
            Success &&
        value && items > 0 && format == 32)
        pid = *reinterpret_cast<unsigned long*>(value);
    if (value)
        XFree(value);
    return pid;
}

bool viewable(Display* d, Window w) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable;
}

// Shared by both searches; `matches` is asked only about viewable windows. The roots themselves
// are never tested, only what lies under them.
std::optional<std::vector<unsigned long>> search(const std::function<bool(Display*, Window)>& matches) {
    Display* d = display();
    if (!d)
        return std::nullopt;
    std::vector<unsigned long> found;
    const std::function<void(Window)> walk = [&](Window parent) {
        Window root = None, up = None;
        Window* children = nullptr;
        unsigned int count = 0;
        // The parent went away after it was listed: its subtree is skipped and the walk goes on.
        if (!XQueryTree(d, parent, &root, &up, &children, &count))
            return;
        // All siblings are tested before any is descended into. With A and B under the root and A1
        // inside A, the order is A, B, A1.
        for (unsigned int i = 0; i < count; ++i)
            if (viewable(d, children[i]) && matches(d, children[i]))
                found.push_back(children[i]);
        for (unsigned int i = 0; i < count; ++i)
            walk(children[i]);
        if (children)
            XFree(children);
    };
    // Xlib has one error handler for the whole process, so the one in place is remembered and
    // restored.
    const auto previous = XSetErrorHandler(ignoreError);
    for (int screen = 0; screen < ScreenCount(d); ++screen)
        walk(RootWindow(d, screen));
    // The errors of this search are all in by the next round trip.
    XSync(d, False);
    XSetErrorHandler(previous);
    return found;
}

// The ancestor of `window` just under the root (itself when it is one); None when it is gone.
Window topLevelOf(Display* d, Window window) {
    for (Window w = window;;) {
        Window root = None, up = None;
        Window* children = nullptr;
        unsigned int count = 0;
        const bool ok = XQueryTree(d, w, &root, &up, &children, &count);
        if (children)
            XFree(children);
        if (!ok)
            return None;
        // `up` is None when `w` is a root window itself, which is then returned as it is.
        if (up == root || up == None)
            return w;
        w = up;
    }
}

} // namespace

std::optional<std::vector<unsigned long>> visibleWindowsNamed(const std::string& pattern) {
    regex_t re;
    if (regcomp(&re, pattern.c_str(), REG_EXTENDED | REG_ICASE) != 0)
        return std::nullopt;
    auto found = search([&](Display* d, Window w) { return nameMatches(d, w, re); });
    regfree(&re);
    return found;
}

// Windows without a pid read as 0, so asking for 0 finds those.
std::optional<std::vector<unsigned long>> visibleWindowsOfPid(unsigned long pid) {
    return search([&](Display* d, Window w) { return pidOf(d, w) == pid; });
}

std::optional<X11WindowRect> x11WindowRect(unsigned long window) {
    Display* d = display();
    if (!d)
        return std::nullopt;
    const auto previous = XSetErrorHandler(ignoreError);
    Window root = None, parent = None, child = None;
    Window* children = nullptr;
    unsigned int count = 0, width = 0, height = 0, border = 0, depth = 0;
    int x = 0, y = 0;
    bool ok = XGetGeometry(d, window, &root, &x, &y, &width, &height, &border, &depth) &&
              XQueryTree(d, window, &root, &parent, &children, &count);
    if (children)
        XFree(children);
    // XGetGeometry's position is relative to the parent, so it already is in root coordinates for
    // a child of the root. Otherwise the window's own origin, inside its border, is translated.
    if (ok && parent != root)
        ok = XTranslateCoordinates(d, window, root, 0, 0, &x, &y, &child);
    // Each request above waits for its reply, so its error has arrived by now and no XSync is
    // needed.
    XSetErrorHandler(previous);
    if (!ok)
        return std::nullopt;
    return X11WindowRect{x, y, int(width), int(height)};
}

std::optional<std::string> x11WindowName(unsigned long window) {
    Display* d = display();
    if (!d)
        return std::nullopt;
    static const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const auto previous = XSetErrorHandler(ignoreError);
    std::optional<std::string> title;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    // The length is in 32-bit units, so up to 256 KiB of title is read; for format 8 `items`
    // counts bytes.
    if (XGetWindowProperty(d, window, netName, 0, 1 << 16, False, utf8, &type, &format, &items, &after,
                           &value) == Success &&
        value && type == utf8 && format == 8)
        title = std::string(reinterpret_cast<const char*>(value), items);
    if (value)
        XFree(value);
    if (!title) {
        XTextProperty text{};
        if (XGetWMName(d, window, &text) && text.value) {
            title = std::string(reinterpret_cast<const char*>(text.value), text.nitems);
        } else {
            // An unnamed window has the empty title; a gone one none.
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(d, window, &attributes))
                title = std::string();
        }
        if (text.value)
            XFree(text.value);
    }
    XSetErrorHandler(previous);
    return title;
}

std::optional<X11WindowPlacement> windowPlacement(unsigned long window) {
    Display* d = display();
    if (!d)
        return std::nullopt;
    static const Atom extentsAtom = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    const auto previous = XSetErrorHandler(ignoreError);
    // From here to the ungrab there is no early return: leaving in between would keep other
    // clients' requests blocked.
    XGrabServer(d);
    X11WindowPlacement placement;
    bool ok = true;
    // Root coordinates of a window's area, with its size; the frame's with its border, which
    // some window managers draw as part of the decorations.
    const auto rectOf = [&](Window w, X11WindowPlacement::Rect& rect, bool withBorder) {
        Window root = None, child = None;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (!XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth) ||
            !XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child))
            return false;
        // The translated origin lies inside the border. With a border of 1, an origin of 100 and a
        // width of 200 become 99 and 202.
        const int b = withBorder ? int(border) : 0;
        rect = {x - b, y - b, int(width) + 2 * b, int(height) + 2 * b};
        return true;
    };
    ok = rectOf(window, placement.client, false);
    const Window top = ok ? topLevelOf(d, window) : Window(None);
    // A client that is its own top-level is measured without its border, so that `frame` equals
    // `client`.
    ok = top != None && rectOf(top, placement.frame, top != window);
    if (ok) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(d, window, extentsAtom, 0, 4, False, XA_CARDINAL, &type, &format, &items,
                               &after, &value) == Success &&
            value && items == 4 && format == 32) {
            // The property lists left, right, top, bottom, in that order.
            const auto* v = reinterpret_cast<unsigned long*>(value);
            placement.hasExtents = true;
            placement.left = int(v[0]);
            placement.right = int(v[1]);
            placement.top = int(v[2]);
            placement.bottom = int(v[3]);
        }
        if (value)
            XFree(value);
    }
    XUngrabServer(d);
    // Sends the buffered ungrab and collects outstanding errors while they are still ignored.
    XSync(d, False);
    XSetErrorHandler(previous);
    if (!ok)
        return std::nullopt;
    return placement;
}

std::optional<bool> stackedAbove(unsigned long upper, unsigned long lower) {
    Display* d = display();
    if (!d)
        return std::nullopt;
    const auto previous = XSetErrorHandler(ignoreError);
    // Grabbed, so that no restack falls between the reads.
    XGrabServer(d);
    const Window top = topLevelOf(d, upper), bottom = topLevelOf(d, lower);
    std::optional<bool> above;
    Window root = None, up = None;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only the default screen's root is listed; a top-level elsewhere keeps its index at -1 and
    // leaves the answer empty.
    if (top != None && bottom != None && XQueryTree(d, DefaultRootWindow(d), &root, &up, &children, &count)) {
        // Bottom first.
        int topAt = -1, bottomAt = -1;
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == top)
                topAt = int(i);
            if (children[i] == bottom)
                bottomAt = int(i);
        }
        // Two windows inside the same top-level share one index, which gives false.
        if (topAt >= 0 && bottomAt >= 0)
            above = topAt > bottomAt;
    }
    if (children)
        XFree(children);
    XUngrabServer(d);
    XSync(d, False);
    XSetErrorHandler(previous);
    return above;
}
