/*
 * Gives each palette role a text of its own; the empty string after the switch is reached only by
 * a value outside the four enumerators.
 */
#include "Features/Annotate/Services/AnnotateColorPaletteRole.h"

QString toRaw(AnnotateColorPaletteRole role) {
    switch (role) {
    case AnnotateColorPaletteRole::canvasBackground:
        return QStringLiteral("canvasBackground");
    case AnnotateColorPaletteRole::annotationStroke:
        return QStringLiteral("annotationStroke");
    case AnnotateColorPaletteRole::annotationFill:
        return QStringLiteral("annotationFill");
    case AnnotateColorPaletteRole::textBackground:
        return QStringLiteral("textBackground");
    }
    return {};
}
