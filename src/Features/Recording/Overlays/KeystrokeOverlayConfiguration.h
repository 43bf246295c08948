/*
 * Defines where a keystroke badge can sit, how that choice is stored and named, and the settings
 * it is drawn with.
 */
#pragma once

#include <QString>
#include <array>
#include <optional>

class UserDefaults;

enum class KeystrokeOverlayPosition { bottomCenter, bottomLeft, bottomRight, topCenter, topLeft, topRight };

namespace KeystrokeOverlayPositions {
// fromRawValue() searches this list, so a new position must be added here as well, or its stored
// text is not recognised.
inline constexpr std::array all{KeystrokeOverlayPosition::bottomCenter, KeystrokeOverlayPosition::bottomLeft,
                                KeystrokeOverlayPosition::bottomRight,  KeystrokeOverlayPosition::topCenter,
                                KeystrokeOverlayPosition::topLeft,      KeystrokeOverlayPosition::topRight};
QString rawValue(KeystrokeOverlayPosition position);
std::optional<KeystrokeOverlayPosition> fromRawValue(const QString& raw);
QString displayName(KeystrokeOverlayPosition position);
} // namespace KeystrokeOverlayPositions

// The keystroke badge settings, read once per recording.
struct KeystrokeOverlayConfiguration {
    static constexpr double defaultFontSize = 16;
    static constexpr double defaultEdgeOffset = 40;

    double fontSize = defaultFontSize;
    KeystrokeOverlayPosition position = KeystrokeOverlayPosition::bottomCenter;
    // In seconds, counted anew from each key shown.
    double displayDuration = 1.5;
    // Distance to the window edges that the badge is placed against; a centred position uses it
    // only vertically.
    double edgeOffset = defaultEdgeOffset;

    KeystrokeOverlayConfiguration() = default;
    explicit KeystrokeOverlayConfiguration(const UserDefaults& defaults);
};
