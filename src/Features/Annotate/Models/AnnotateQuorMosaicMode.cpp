/*
 * Maps each mosaic mode to the text used in the stored settings JSON and in qHash.
 */
#include "Features/Annotate/Models/AnnotateQuorMosaicMode.h"

QString toRaw(AnnotateQuorMosaicMode value) {
    switch (value) {
    case AnnotateQuorMosaicMode::point:
        return QStringLiteral("point");
    case AnnotateQuorMosaicMode::rectangle:
        return QStringLiteral("rectangle");
    }
    return {};
}
