#pragma once

#include <QEasingCurve>

// The feature-overview panel's motion: whether the desktop asks for less of it, and its two
// animations.
struct ZelkMotionSpec {
    double duration = 0; // seconds
    QEasingCurve curve;

    static ZelkMotionSpec present(); // 0.4 s, cubic Bézier (0.22, 0.9) (0.24, 1.0)
    static ZelkMotionSpec dismiss(); // 0.18 s, ease-in
};

class ZelkMotionPreferences {
public:
    // GNOME's enable-animations, read anew on every call; false where GSettings lacks it.
    bool reduceMotion() const;
};
