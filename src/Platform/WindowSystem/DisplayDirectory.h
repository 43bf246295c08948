#pragma once

#include <QRect>
#include <QString>
#include <vector>

// The displays the window system reports, with the numeric identifier that display identifiers
// carry throughout the system. On X11 a display is a RandR monitor: its name is the one Qt gives
// the matching QScreen ("DP-1"), and its identifier is the monitor's first RandR output (the
// monitor's name atom when it has no output). Without RandR the one root screen is display 1.
class DisplayDirectory {
public:
    struct Display {
        QString name;
        quint32 displayID = 0;
        bool isPrimary = false;
        QRect frame; // root coordinates, pixels
        bool operator==(const Display&) const = default;
    };

    virtual ~DisplayDirectory() = default;
    // Primary first. Empty when no display can be reached.
    virtual std::vector<Display> displays() const = 0;

    // The list the application installed (the window system's); an empty one until then. Tests
    // install a double; nullptr removes it.
    static DisplayDirectory& system();
    static void setSystemOverride(DisplayDirectory* directory);
};
