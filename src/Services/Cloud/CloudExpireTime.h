#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

// How long the backend keeps an uploaded file.
enum class CloudExpireTime { day1, day3, day7, day14, day30, day60, day90, permanent };

QString toRaw(CloudExpireTime time);

template <> struct EnumCases<CloudExpireTime> {
    using E = CloudExpireTime;
    static constexpr std::array all{E::day1,  E::day3,  E::day7,  E::day14,
                                    E::day30, E::day60, E::day90, E::permanent};
};

namespace CloudExpire {
std::optional<int> days(CloudExpireTime time);
std::optional<qint64> seconds(CloudExpireTime time);
inline bool isPermanent(CloudExpireTime time) {
    return time == CloudExpireTime::permanent;
}
// The label pickers show.
QString displayName(CloudExpireTime time);
// Any stored text, also the values of earlier versions; never fails.
CloudExpireTime fromLegacyRawValue(const QString& stored);
} // namespace CloudExpire
