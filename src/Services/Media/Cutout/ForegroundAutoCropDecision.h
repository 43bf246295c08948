/*
 * Names the outcomes of the crop evaluation and carries them to and from JSON as strings.
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QJsonValue>

enum class ForegroundAutoCropDecision {
    suggested,
    skippedNoOpaquePixels,
    skippedTouchesEdge,
    skippedSubjectTooSmall,
    skippedNotMeaningful,
};

QString toRaw(ForegroundAutoCropDecision decision);

// Lists every enumerator; a new one has to be added here and in toRaw.
template <> struct EnumCases<ForegroundAutoCropDecision> {
    using D = ForegroundAutoCropDecision;
    static constexpr std::array all{D::suggested, D::skippedNoOpaquePixels, D::skippedTouchesEdge,
                                    D::skippedSubjectTooSmall, D::skippedNotMeaningful};
};

// Encoded as its raw value.
inline QJsonValue toJson(ForegroundAutoCropDecision decision) {
    return toRaw(decision);
}
// A JSON value that is not a string gives none without a lookup.
inline std::optional<ForegroundAutoCropDecision> decisionFromJson(const QJsonValue& value) {
    return value.isString() ? fromRaw<ForegroundAutoCropDecision>(value.toString()) : std::nullopt;
}
