/*
 * Gives each layout mode its fixed text, which the header's qHash also builds on.
 */
#include "Services/Annotation/CombineImagesMode.h"

QString toRaw(CombineImagesMode value) {
    switch (value) {
    case CombineImagesMode::autoStitch:
        return QStringLiteral("autoStitch");
    case CombineImagesMode::freeCanvas:
        return QStringLiteral("freeCanvas");
    }
    return {};
}
