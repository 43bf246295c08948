/*
 * Reads the desktop's animation switch and compares its text.
 */
#include "DesktopMotion.h"

bool DesktopMotion::reducesMotion(GSettingsReader read) {
    if (!read)
        return false;
    const std::optional<GSettingsText> animations = read("org.gnome.desktop.interface", "enable-animations");
    // A missing schema or key gives no value and so counts as false.
    return animations && animations->values == QStringList{QStringLiteral("false")};
}

bool DesktopMotion::reducesMotion() {
    const auto desktop = DesktopModule::functions();
    return desktop && reducesMotion((*desktop)->readGSettings);
}
