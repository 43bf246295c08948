// Another program whose window paints each exposure late, as a desktop shell's window or a busy
// program does: the server leaves what was uncovered as it was (the window has no background) and
// the program draws its pattern there a while later.
//
//   zr_late_painter X,Y,W,H normal|desktop|flat DELAY_MS
//
// A flat window is an ordinary one of one colour (#2060a0) alone.
// Prints "window <id>" once it has first painted. Ends when its standard input closes.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

#include "XcbFixture.h"

using XcbFixture::atom;
using XcbFixture::sync;

namespace {

constexpr uint32_t flatColour = 0x2060a0;

// Squares of 32 pixels in eight colours: a picture no background and no stale pixel matches.
void paint(xcb_connection_t* c, xcb_window_t w, const std::vector<xcb_gcontext_t>& gcs, int width,
           int height) {
    std::vector<std::vector<xcb_rectangle_t>> squares(gcs.size());
    for (int y = 0; y < height; y += 32)
        for (int x = 0; x < width; x += 32)
            squares[size_t((x / 32 * 3 + y / 32 * 5) % int(gcs.size()))].push_back(
                {int16_t(x), int16_t(y), 32, 32});
    for (size_t i = 0; i < gcs.size(); ++i)
        xcb_poly_fill_rectangle(c, w, gcs[i], uint32_t(squares[i].size()), squares[i].data());
    xcb_flush(c);
}

} // namespace

int main(int argc, char** argv) {
    int x = 0, y = 0, width = 0, height = 0;
    if (argc != 4 || std::sscanf(argv[1], "%d,%d,%d,%d", &x, &y, &width, &height) != 4)
        return 2;
    const bool desktop = std::strcmp(argv[2], "desktop") == 0;
    const bool flat = std::strcmp(argv[2], "flat") == 0;
    const int delayMs = std::atoi(argv[3]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    // A flat one's colour is its background, drawn by the server at every exposure: drawn by this
    // program alone, KWin once showed it black for seconds after framing it.
    const uint32_t values[] = {flat ? flatColour : uint32_t(XCB_BACK_PIXMAP_NONE),
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(x), int16_t(y), uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      (flat ? XCB_CW_BACK_PIXEL : XCB_CW_BACK_PIXMAP) | XCB_CW_EVENT_MASK, values);
    const char* title = desktop ? "Late desktop" : "Late painter";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(std::strlen(title)), title);
    const char wmClass[] = "late\0LatePainter";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    // Placed where it asks: USPosition and USSize.
    uint32_t hints[18] = {1 | 2, uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    const xcb_atom_t type = atom(c, desktop ? "_NET_WM_WINDOW_TYPE_DESKTOP" : "_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &type);
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    std::vector<xcb_gcontext_t> gcs;
    for (uint32_t colour :
         {flatColour, 0xe0c040U, 0x40a060U, 0xc03040U, 0x8040c0U, 0x30b0b0U, 0xf08020U, 0x606060U}) {
        gcs.push_back(xcb_generate_id(c));
        xcb_create_gc(c, gcs.back(), w, XCB_GC_FOREGROUND, &colour);
        if (flat)
            break;
    }
    xcb_map_window(c, w);
    xcb_flush(c);

    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> due; // when the exposures owed are painted
    bool told = false;
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const uint8_t kind = e->response_type & 0x7f;
            if (kind == XCB_EXPOSE && !due)
                due = Clock::now() + std::chrono::milliseconds(delayMs);
            else if (kind == XCB_CONFIGURE_NOTIFY) {
                const auto* n = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
                width = n->width;
                height = n->height;
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            return 1;
        if (due && Clock::now() >= *due) {
            paint(c, w, gcs, width, height);
            due.reset();
            if (!std::exchange(told, true)) {
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                std::printf("window %u\n", w);
                std::fflush(stdout);
            }
        }
        int timeout = -1;
        if (due)
            timeout = int(std::max<long long>(
                1, std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now()).count()));
        ::poll(fds, 2, timeout);
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[64];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
    }
    xcb_disconnect(c);
    return 0;
}
