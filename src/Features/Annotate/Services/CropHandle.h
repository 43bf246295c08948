/*
 * Defines the crop handles together with their listing, raw names, corner and edge groups and
 * hash. The tables are written by hand, so a change to the enum has to be carried into each of
 * them.
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// The handles of the crop rectangle; body moves the whole rectangle.
enum class CropHandle { topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight, body };

template <> struct EnumCases<CropHandle> {
    static constexpr std::array all{CropHandle::topLeft, CropHandle::top,         CropHandle::topRight,
                                    CropHandle::left,    CropHandle::right,       CropHandle::bottomLeft,
                                    CropHandle::bottom,  CropHandle::bottomRight, CropHandle::body};
};

inline QString toRaw(CropHandle value) {
    static const char* const names[] = {"topLeft",    "top",    "topRight",    "left", "right",
                                        "bottomLeft", "bottom", "bottomRight", "body"};
    // The enumerator's value is the index, so the names must keep the declaration order:
    // bottomLeft is 5 and picks the sixth name. An enumerator without a name would read past the
    // array.
    return QString::fromLatin1(names[static_cast<int>(value)]);
}

namespace CropHandles {
inline constexpr std::array corners{CropHandle::topLeft, CropHandle::topRight, CropHandle::bottomLeft,
                                    CropHandle::bottomRight};
inline constexpr std::array edges{CropHandle::top, CropHandle::bottom, CropHandle::left, CropHandle::right};
} // namespace CropHandles

inline size_t qHash(CropHandle value, size_t seed = 0) {
    return ::qHash(static_cast<int>(value), seed);
}
