/*
 * Maps each role to the name that keys its row in the stored favourites, so a changed string would
 * no longer find rows already saved.
 */
#include "Shared/Services/ColorPaletteRole.h"

QString toRaw(ColorPaletteRole role) {
    switch (role) {
    case ColorPaletteRole::canvasBackground:
        return QStringLiteral("canvasBackground");
    case ColorPaletteRole::annotationStroke:
        return QStringLiteral("annotationStroke");
    case ColorPaletteRole::annotationFill:
        return QStringLiteral("annotationFill");
    case ColorPaletteRole::textBackground:
        return QStringLiteral("textBackground");
    }
    return {};
}
