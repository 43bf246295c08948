#pragma once

// The inputs of an automatic zoom's camera path, each clamped to its range on creation.
struct AutoFocusSettings {
    bool isEnabled = false;
    double zoomLevel = 1;
    double followSpeed = 0.2;
    double focusMargin = 0.2;

    AutoFocusSettings() = default;
    AutoFocusSettings(bool isEnabled, double zoomLevel, double followSpeed, double focusMargin);

    // Each limits a value to its closed range; not a number gives the lower bound.
    static double clampZoomLevel(double level);    // 1...4
    static double clampFollowSpeed(double speed);  // 0.2...1
    static double clampFocusMargin(double margin); // 0.2...0.9

    bool operator==(const AutoFocusSettings&) const = default;
};

// Lower bound for at or below it and for not a number, upper bound above it.
double clampedToClosedRange(double value, double lower, double upper);
