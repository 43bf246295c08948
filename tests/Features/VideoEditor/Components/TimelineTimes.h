#pragma once

#include "Features/VideoEditor/Models/MediaTime.h"

inline MediaTime seconds(double s) {
    return MediaTime::fromSeconds(s);
}

// Seconds of a time, −1 for one that is no number.
inline double at(MediaTime t) {
    return t.seconds().value_or(-1);
}
