#include "Features/VideoEditor/Models/AutoFocusSettings.h"

#include <cmath>

double clampedToClosedRange(double value, double lower, double upper) {
    if (std::isnan(value) || value <= lower)
        return lower;
    return value > upper ? upper : value;
}

AutoFocusSettings::AutoFocusSettings(bool isEnabled, double zoomLevel, double followSpeed, double focusMargin)
    : isEnabled(isEnabled), zoomLevel(clampZoomLevel(zoomLevel)), followSpeed(clampFollowSpeed(followSpeed)),
      focusMargin(clampFocusMargin(focusMargin)) {}

double AutoFocusSettings::clampZoomLevel(double level) {
    return clampedToClosedRange(level, 1, 4);
}

double AutoFocusSettings::clampFollowSpeed(double speed) {
    return clampedToClosedRange(speed, 0.2, 1.0);
}

double AutoFocusSettings::clampFocusMargin(double margin) {
    return clampedToClosedRange(margin, 0.2, 0.9);
}
