// Gives the test display a wallpaper as desktops set one: a pixmap of one colour as the root
// window's background, announced in _XROOTPMAP_ID.
//
//   zr_root_background RRGGBB
//
// Prints "ready" once the server has it. When its standard input closes, the root goes back to a
// black background without the property, and the helper ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/xcb.h>

#include "XcbFixture.h"

using XcbFixture::atom;
using XcbFixture::sync;

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    int n = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &n);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t colour = uint32_t(std::strtoul(argv[1], nullptr, 16));
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, screen->width_in_pixels,
                      screen->height_in_pixels);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t all{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    const xcb_atom_t property = atom(c, "_XROOTPMAP_ID");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, property, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    sync(c);
    std::printf("ready\n");
    std::fflush(stdout);

    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    xcb_delete_property(c, screen->root, property);
    const uint32_t black = screen->black_pixel;
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXEL, &black);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_free_pixmap(c, pixmap);
    sync(c);
    xcb_disconnect(c);
    return 0;
}
