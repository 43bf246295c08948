#pragma once

#include <QEasingCurve>

#include <cmath>

// One animation of the onboarding panel: its duration and curve.
struct ZelkMotionSpec {
    double duration = 0; // seconds
    QEasingCurve curve;

    int durationMs() const { return static_cast<int>(std::lround(duration * 1000)); }

    // Opening: 0.4 s on the Bézier (0.22, 0.9) (0.24, 1.0).
    static ZelkMotionSpec present();
    // Closing: 0.18 s, ease-in.
    static ZelkMotionSpec dismiss();
};
