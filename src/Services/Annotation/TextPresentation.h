#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// How a text annotation is drawn. Help texts are not localized.
enum class TextPresentation { plain, outline, label, callout, tag };

template <> struct EnumCases<TextPresentation> {
    static constexpr std::array all{TextPresentation::plain, TextPresentation::outline,
                                    TextPresentation::label, TextPresentation::callout,
                                    TextPresentation::tag};
};

QString toRaw(TextPresentation value);
QString icon(TextPresentation value);

QString helpText(TextPresentation value);
// Label, callout and tag are drawn in a bubble.
bool usesBubble(TextPresentation value);

inline size_t qHash(TextPresentation value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
