/*
 * Maps each icon style to the text it is saved under and, separately, to the symbol it is drawn
 * with. The two can differ, as cameraFill and camera.fill do.
 */
#include "MenuBarIconStyle.h"

QString toRaw(MenuBarIconStyle style) {
    switch (style) {
    case MenuBarIconStyle::default_:
        return QStringLiteral("default");
    case MenuBarIconStyle::cameraViewfinder:
        return QStringLiteral("cameraViewfinder");
    case MenuBarIconStyle::cameraFill:
        return QStringLiteral("cameraFill");
    case MenuBarIconStyle::scissors:
        return QStringLiteral("scissors");
    case MenuBarIconStyle::photoOnRectangle:
        return QStringLiteral("photoOnRectangle");
    case MenuBarIconStyle::custom:
        return QStringLiteral("custom");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

namespace MenuBarIconStyles {

std::optional<QString> symbolName(MenuBarIconStyle style) {
    switch (style) {
    case MenuBarIconStyle::cameraViewfinder:
        return QStringLiteral("camera.viewfinder");
    case MenuBarIconStyle::cameraFill:
        return QStringLiteral("camera.fill");
    case MenuBarIconStyle::scissors:
        return QStringLiteral("scissors");
    case MenuBarIconStyle::photoOnRectangle:
        return QStringLiteral("photo.on.rectangle");
    // Having no symbol is the normal answer for these two: MenuBarIconRenderer::statusImage
    // handles them in branches of their own.
    case MenuBarIconStyle::default_:
    case MenuBarIconStyle::custom:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace MenuBarIconStyles
