/*
 * Gives each of the nine image positions, three rows of three, a raw name spelled like its
 * enumerator.
 */
#include "Shared/Models/ImageAlignment.h"

QString toRaw(ImageAlignment value) {
    switch (value) {
    case ImageAlignment::topLeft:
        return QStringLiteral("topLeft");
    case ImageAlignment::top:
        return QStringLiteral("top");
    case ImageAlignment::topRight:
        return QStringLiteral("topRight");
    case ImageAlignment::left:
        return QStringLiteral("left");
    case ImageAlignment::center:
        return QStringLiteral("center");
    case ImageAlignment::right:
        return QStringLiteral("right");
    case ImageAlignment::bottomLeft:
        return QStringLiteral("bottomLeft");
    case ImageAlignment::bottom:
        return QStringLiteral("bottom");
    case ImageAlignment::bottomRight:
        return QStringLiteral("bottomRight");
    }
    // A value outside the enumerators ends here with a null string, which differs from each of the
    // nine names.
    return {};
}
