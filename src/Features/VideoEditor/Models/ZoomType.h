#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

// Whether a zoom follows the recorded cursor (auto) or holds a fixed centre (manual).
enum class ZoomType { auto_, manual };

template <> struct EnumCases<ZoomType> {
    static constexpr std::array all{ZoomType::auto_, ZoomType::manual};
};

QString toRaw(ZoomType type);
QString displayName(ZoomType type);

inline size_t qHash(ZoomType type, size_t seed = 0) {
    return ::qHash(toRaw(type), seed);
}
