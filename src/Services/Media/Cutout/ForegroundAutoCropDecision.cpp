/*
 * Turns a crop decision into the fixed string that toJson and the cutout log write, so changing
 * one changes the JSON format.
 */
#include "ForegroundAutoCropDecision.h"

QString toRaw(ForegroundAutoCropDecision decision) {
    switch (decision) {
    case ForegroundAutoCropDecision::suggested:
        return QStringLiteral("suggested");
    case ForegroundAutoCropDecision::skippedNoOpaquePixels:
        return QStringLiteral("skippedNoOpaquePixels");
    case ForegroundAutoCropDecision::skippedTouchesEdge:
        return QStringLiteral("skippedTouchesEdge");
    case ForegroundAutoCropDecision::skippedSubjectTooSmall:
        return QStringLiteral("skippedSubjectTooSmall");
    case ForegroundAutoCropDecision::skippedNotMeaningful:
        return QStringLiteral("skippedNotMeaningful");
    }
    // Reached only by a value outside the enumerators.
    return {};
}
