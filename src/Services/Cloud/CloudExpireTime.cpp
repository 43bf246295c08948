/*
 * Maps each retention choice to its stored text, its length in days or seconds and its picker
 * label, and turns stored text back into a choice. The day count is the base for the seconds, and
 * "permanent" has neither, so callers must handle an empty optional. Reading stored text ends in a
 * valid choice for whatever input it gets. The functions share no state.
 */
#include "CloudExpireTime.h"

#include "Shared/Localization/Texts/CloudExpire.h"

#include <QStringList>

// These texts are written to the settings and read back later, so changing one makes values
// already saved under it unknown.
QString toRaw(CloudExpireTime time) {
    switch (time) {
    case CloudExpireTime::day1:
        return QStringLiteral("1d");
    case CloudExpireTime::day3:
        return QStringLiteral("3d");
    case CloudExpireTime::day7:
        return QStringLiteral("7d");
    case CloudExpireTime::day14:
        return QStringLiteral("14d");
    case CloudExpireTime::day30:
        return QStringLiteral("30d");
    case CloudExpireTime::day60:
        return QStringLiteral("60d");
    case CloudExpireTime::day90:
        return QStringLiteral("90d");
    case CloudExpireTime::permanent:
        return QStringLiteral("permanent");
    }
    // Reached only by a number cast to the enum that matches no case. The switch has no default,
    // so a compiler can warn when a new case is left out.
    return {};
}

namespace CloudExpire {

std::optional<int> days(CloudExpireTime time) {
    switch (time) {
    case CloudExpireTime::day1:
        return 1;
    case CloudExpireTime::day3:
        return 3;
    case CloudExpireTime::day7:
        return 7;
    case CloudExpireTime::day14:
        return 14;
    case CloudExpireTime::day30:
        return 30;
    case CloudExpireTime::day60:
        return 60;
    case CloudExpireTime::day90:
        return 90;
    case CloudExpireTime::permanent:
        return std::nullopt;
    }
    return std::nullopt;
}

// Empty for permanent, otherwise days times 86400: day7 gives 604800. The day count is widened
// before the multiplication, so the product is computed in 64 bits.
std::optional<qint64> seconds(CloudExpireTime time) {
    if (auto d = days(time))
        return qint64(*d) * 86400;
    return std::nullopt;
}

QString displayName(CloudExpireTime time) {
    switch (time) {
    case CloudExpireTime::day1:
        return L10n::CloudExpire::day1();
    case CloudExpireTime::day3:
        return L10n::CloudExpire::day3();
    case CloudExpireTime::day7:
        return L10n::CloudExpire::day7();
    case CloudExpireTime::day14:
        return L10n::CloudExpire::day14();
    case CloudExpireTime::day30:
        return L10n::CloudExpire::day30();
    case CloudExpireTime::day60:
        return L10n::CloudExpire::day60();
    case CloudExpireTime::day90:
        return L10n::CloudExpire::day90();
    case CloudExpireTime::permanent:
        return L10n::CloudExpire::permanent();
    }
    return {};
}

// The retired values come first, then the current ones, then a fallback. Periods below a day
// become day1, "5d" goes up to day7, "15d" down to day14 and "24d" up to day30. None of the
// retired texts is a current raw value, so testing them first hides no exact match.
CloudExpireTime fromLegacyRawValue(const QString& stored) {
    static const QStringList hours{QStringLiteral("15m"), QStringLiteral("30m"), QStringLiteral("1h"),
                                   QStringLiteral("2h"),  QStringLiteral("3h"),  QStringLiteral("5h"),
                                   QStringLiteral("8h"),  QStringLiteral("12h")};
    if (hours.contains(stored))
        return CloudExpireTime::day1;
    if (stored == QLatin1String("5d"))
        return CloudExpireTime::day7;
    if (stored == QLatin1String("15d"))
        return CloudExpireTime::day14;
    if (stored == QLatin1String("24d"))
        return CloudExpireTime::day30;
    if (auto exact = fromRaw<CloudExpireTime>(stored))
        return *exact;
    // Text that matches nothing, such as "45d", becomes day7, a limited period, and not permanent.
    return CloudExpireTime::day7;
}

} // namespace CloudExpire
