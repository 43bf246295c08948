#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include "Services/Annotation/TextPresentation.h"

#include <array>

// The text style of the compact toolbar, a coarser view of the text presentation.
enum class AnnotateQuorTextStyle { normal, fill, outline };

template <> struct EnumCases<AnnotateQuorTextStyle> {
    static constexpr std::array all{AnnotateQuorTextStyle::normal, AnnotateQuorTextStyle::fill,
                                    AnnotateQuorTextStyle::outline};
};

QString toRaw(AnnotateQuorTextStyle value);
TextPresentation presentation(AnnotateQuorTextStyle value);
// Label, callout and tag all read as fill.
AnnotateQuorTextStyle quorTextStyle(TextPresentation presentation);

inline size_t qHash(AnnotateQuorTextStyle value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
