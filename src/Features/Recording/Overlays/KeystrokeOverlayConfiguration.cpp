/*
 * Translates badge positions to and from their stored text and loads the badge settings from the
 * defaults. rawValue() is the single table of stored names, and fromRawValue() searches by calling
 * it, so the two directions cannot drift apart.
 */
#include "KeystrokeOverlayConfiguration.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "Shared/Localization/Texts/KeystrokePosition.h"

namespace KeystrokeOverlayPositions {

// Stored settings are compared with these texts, so renaming one would send settings saved under
// the old name back to the default position.
QString rawValue(KeystrokeOverlayPosition position) {
    switch (position) {
    case KeystrokeOverlayPosition::bottomCenter:
        return QStringLiteral("bottomCenter");
    case KeystrokeOverlayPosition::bottomLeft:
        return QStringLiteral("bottomLeft");
    case KeystrokeOverlayPosition::bottomRight:
        return QStringLiteral("bottomRight");
    case KeystrokeOverlayPosition::topCenter:
        return QStringLiteral("topCenter");
    case KeystrokeOverlayPosition::topLeft:
        return QStringLiteral("topLeft");
    case KeystrokeOverlayPosition::topRight:
        return QStringLiteral("topRight");
    }
    // Reached only by a value outside the enumeration. As the switch has no default case, a
    // compiler can warn about a position left out.
    return {};
}

// The comparison is exact: "topLeft" is found, while "TopLeft" gives nullopt.
std::optional<KeystrokeOverlayPosition> fromRawValue(const QString& raw) {
    for (KeystrokeOverlayPosition p : all)
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

QString displayName(KeystrokeOverlayPosition position) {
    switch (position) {
    case KeystrokeOverlayPosition::bottomCenter:
        return L10n::KeystrokePosition::bottomCenter();
    case KeystrokeOverlayPosition::bottomLeft:
        return L10n::KeystrokePosition::bottomLeft();
    case KeystrokeOverlayPosition::bottomRight:
        return L10n::KeystrokePosition::bottomRight();
    case KeystrokeOverlayPosition::topCenter:
        return L10n::KeystrokePosition::topCenter();
    case KeystrokeOverlayPosition::topLeft:
        return L10n::KeystrokePosition::topLeft();
    case KeystrokeOverlayPosition::topRight:
        return L10n::KeystrokePosition::topRight();
    }
    return {};
}

} // namespace KeystrokeOverlayPositions

// edgeOffset is not read and keeps its initial 40. Size and duration are taken over without a
// range check; the overlay window applies its own lower bounds.
KeystrokeOverlayConfiguration::KeystrokeOverlayConfiguration(const UserDefaults& defaults) {
    fontSize = RecordingSettings::keystrokeFontSize.read(defaults);
    position = KeystrokeOverlayPositions::fromRawValue(RecordingSettings::keystrokePosition.read(defaults))
                   .value_or(KeystrokeOverlayPosition::bottomCenter);
    displayDuration = RecordingSettings::keystrokeDisplayDuration.read(defaults);
}
