/*
 * Turns an orientation into its raw name and into the name of a matching rectangle symbol; a value
 * outside the enumerators gives a null raw name but the portrait symbol.
 */
#include "Shared/Models/AspectRatioOrientation.h"

QString toRaw(AspectRatioOrientation value) {
    switch (value) {
    case AspectRatioOrientation::horizontal:
        return QStringLiteral("horizontal");
    case AspectRatioOrientation::vertical:
        return QStringLiteral("vertical");
    }
    return {};
}

QString systemImageName(AspectRatioOrientation value) {
    return value == AspectRatioOrientation::horizontal ? QStringLiteral("rectangle")
                                                       : QStringLiteral("rectangle.portrait");
}
