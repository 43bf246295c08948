#include "Shared/Extensions/ByteCountFormatter.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <span>

namespace ByteCountFormatter {

namespace {

struct Unit {
    double size;
    const char* name;
    int digits;
};

// Decimal stops at GB ("5,000 GB"), as the file style of the capture storage writes it.
constexpr Unit decimalUnits[] = {{1e3, "KB", 0}, {1e6, "MB", 1}, {1e9, "GB", 2}};
constexpr Unit binaryUnits[] = {{1024.0, "KB", 0},
                                {1048576.0, "MB", 1},
                                {1073741824.0, "GB", 2},
                                {1099511627776.0, "TB", 2},
                                {1125899906842624.0, "PB", 2}};

} // namespace

QString string(qint64 bytes, Base base, const QLocale& locale) {
    const std::span<const Unit> units =
        base == Base::decimal ? std::span<const Unit>(decimalUnits) : std::span<const Unit>(binaryUnits);
    const double magnitude = std::abs(double(bytes));
    if (magnitude < units[0].size)
        return QStringLiteral("%1 %2").arg(locale.toString(bytes), bytes == 1 || bytes == -1
                                                                       ? QStringLiteral("byte")
                                                                       : QStringLiteral("bytes"));
    std::size_t index = 0;
    while (index + 1 < units.size() && magnitude >= units[index + 1].size)
        ++index;
    // 999,999 bytes reads "1 MB", not "1,000 KB".
    const auto rounded = [&](std::size_t i) {
        const double scale = std::pow(10.0, units[i].digits);
        return std::round(magnitude / units[i].size * scale) / scale;
    };
    const double nextStep = units.size() > 1 ? units[1].size / units[0].size : 1000.0;
    if (index + 1 < units.size() && rounded(index) >= nextStep)
        ++index;
    const Unit& unit = units[index];
    QString number = locale.toString(double(bytes) / unit.size, 'f', unit.digits);
    if (unit.digits > 0) {
        const QString decimal = locale.decimalPoint();
        while (number.endsWith(locale.zeroDigit()) && number.contains(decimal))
            number.chop(1);
        if (number.endsWith(decimal))
            number.chop(decimal.size());
    }
    return QStringLiteral("%1 %2").arg(number, QLatin1String(unit.name));
}

} // namespace ByteCountFormatter
