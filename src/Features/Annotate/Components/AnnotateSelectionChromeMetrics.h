#pragma once

#include <algorithm>

// Sizes of the selection chrome in screen points, and their lengths in the canvas's view points
// and in image points for the current fit scale and zoom, so the chrome keeps its on-screen size
// at every zoom.
struct AnnotateSelectionChromeMetrics {
    static constexpr double handleSize = 8;
    static constexpr double selectionLineWidth = 1;
    static constexpr double selectionDashLength = 4;
    static constexpr double selectionHaloWidth = 4;

    double fitScale = 1;
    double zoom = 1;

    double imageLength(double screenPoints) const {
        return screenPoints / (std::max(fitScale, 0.0001) * std::max(zoom, 0.0001));
    }
    double canvasLength(double screenPoints) const { return screenPoints / std::max(zoom, 0.0001); }
};
