/*
 * Builds the monitor list of one X screen and yields at least one entry as soon as the screen is
 * found. The version check gates the monitor request, because sending it to a server without RandR
 * 1.5 is not allowed. An old server, a failed reply or an empty answer all leave the list empty
 * and lead to the same fallback, one entry covering the root window.
 */
#include "XcbRandr.h"

#include "XcbConnection.h"
#include "XcbReply.h"

#include <algorithm>
#include <xcb/randr.h>

namespace XcbRandr {

namespace {

// A request of an extension the server lacks would close the connection: ask first.
bool hasRandr15(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return false;
    // The reply carries the version the server will speak, which may be lower than the 1.5 asked
    // for: 1.4 fails the test, 1.5 and 2.0 pass.
    const auto v = xcbReply(xcb_randr_query_version_reply, c, xcb_randr_query_version(c, 1, 5));
    return v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
}

} // namespace

std::vector<RandrMonitor> monitors(xcb_connection_t* c, int screenNumber) {
    std::vector<RandrMonitor> out;
    const xcb_screen_t* screen = XcbConnection::screenOf(c, screenNumber);
    if (!screen)
        return out;
    if (hasRandr15(c)) {
        // The last argument limits the answer to active monitors.
        if (const auto r =
                xcbReply(xcb_randr_get_monitors_reply, c, xcb_randr_get_monitors(c, screen->root, 1))) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                RandrMonitor monitor;
                const int outputs = xcb_randr_monitor_info_outputs_length(m);
                monitor.id = outputs > 0 ? xcb_randr_monitor_info_outputs(m)[0] : m->name;
                monitor.isPrimary = m->primary;
                monitor.frame = QRect(m->x, m->y, m->width, m->height);
                // A failed name lookup leaves the name empty; the monitor is still listed.
                if (const auto n = xcbReply(xcb_get_atom_name_reply, c, xcb_get_atom_name(c, m->name)))
                    monitor.name = QString::fromUtf8(xcb_get_atom_name_name(n.get()),
                                                     xcb_get_atom_name_name_length(n.get()));
                out.push_back(monitor);
            }
        }
    }
    if (out.empty())
        out.push_back(
            RandrMonitor{QStringLiteral("screen"), 1, true, XcbConnection::rootBounds(c, screen->root)});
    // The primary monitor leads the list, as the main screen does.
    std::stable_partition(out.begin(), out.end(), [](const RandrMonitor& m) { return m.isPrimary; });
    // The fallback guarantees a first element here. When the server named a primary this changes
    // nothing.
    out.front().isPrimary = true;
    return out;
}

} // namespace XcbRandr
