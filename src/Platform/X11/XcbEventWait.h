#pragma once

#include <xcb/xcb.h>

#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <poll.h>

namespace XcbEventWait {

// Waits on `c` for events, without an event loop: hands each one read to `take` as it comes (it
// owns the event), then asks `left` how much longer to wait at most (ms), or nothing once the wait
// is over. Ends at once when the connection breaks.
template <typename Take, typename Left> void await(xcb_connection_t* c, Take&& take, Left&& left) {
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            take(e);
        if (xcb_connection_has_error(c))
            return;
        const std::optional<qint64> ms = left();
        if (!ms)
            return;
        ::poll(&fd, 1, int(std::max<qint64>(1, *ms)));
    }
}

} // namespace XcbEventWait
