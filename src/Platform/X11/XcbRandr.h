#pragma once

#include <QRect>
#include <QString>
#include <vector>
#include <xcb/xcb.h>

// One monitor as RandR 1.5 reports it. Its identifier is the monitor's first output (the
// monitor's name atom when it has no output); its name is the one Qt gives the QScreen ("DP-1").
struct RandrMonitor {
    QString name;
    quint32 id = 0;
    bool isPrimary = false;
    QRect frame; // root coordinates, pixels
    bool operator==(const RandrMonitor&) const = default;
};

namespace XcbRandr {

// The one RandR listing: the monitors of screen `screenNumber`, primary first (the first stands as
// primary where the server names none), or the whole root screen as monitor 1 ("screen") where
// RandR reports none. Empty only without a connection or screen.
std::vector<RandrMonitor> monitors(xcb_connection_t* connection, int screenNumber);

} // namespace XcbRandr
