#pragma once

#include <QColor>

class UserDefaults;

// The click and cursor highlight settings, read once per recording.
struct MouseHighlightConfiguration {
    static constexpr double defaultHighlightSize = 50;
    static constexpr double defaultHoldCircleSize = 36;
    static constexpr double defaultRingWidth = 2;
    static QColor defaultHighlightColor();

    double highlightSize = defaultHighlightSize;
    double holdCircleSize = defaultHoldCircleSize;
    double ringWidth = defaultRingWidth;
    double animationDuration = 0.7;
    int rippleCount = 3;
    QColor highlightColor = defaultHighlightColor();
    double highlightOpacity = 0.5;

    MouseHighlightConfiguration() = default;
    // The colour is stored as "#RRGGBB" or "#RRGGBBAA"; a missing, mistyped or unreadable value
    // gives the default.
    explicit MouseHighlightConfiguration(const UserDefaults& defaults);
};
