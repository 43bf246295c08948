/*
 * Gives each strip direction its fixed text, which qHash in the header hashes; a value outside the
 * enum gives a null string.
 */
#include "Services/Annotation/CombineImagesDirection.h"

QString toRaw(CombineImagesDirection value) {
    switch (value) {
    case CombineImagesDirection::smart:
        return QStringLiteral("smart");
    case CombineImagesDirection::horizontal:
        return QStringLiteral("horizontal");
    case CombineImagesDirection::vertical:
        return QStringLiteral("vertical");
    }
    return {};
}
