/*
 * Turns a byte count into a number and a unit word. string() picks the table for the base, takes
 * the largest unit the count reaches, moves up one if rounding fills it, then formats and trims
 * the number. The locale argument affects only digits and separators; the words come from the
 * shared language set by setInterfaceLanguage().
 */
#include "Shared/Extensions/ByteCountFormatter.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <span>

namespace ByteCountFormatter {

namespace {

struct Unit {
    double size;
    // A member pointer rather than a word, so the tables stay constant while the language can
    // change.
    QString UnitNames::*name;
    int digits;
};

// Decimal stops at GB ("5,000 GB"), as the file style of the capture storage writes it.
constexpr Unit decimalUnits[] = {
    {1e3, &UnitNames::kb, 0}, {1e6, &UnitNames::mb, 1}, {1e9, &UnitNames::gb, 2}};
constexpr Unit binaryUnits[] = {{1024.0, &UnitNames::kb, 0},
                                {1048576.0, &UnitNames::mb, 1},
                                {1073741824.0, &UnitNames::gb, 2},
                                {1099511627776.0, &UnitNames::tb, 2},
                                {1125899906842624.0, &UnitNames::pb, 2}};

struct Language {
    std::optional<QLocale> locale;
    UnitNames names;
};

Language& language() {
    static Language l;
    return l;
}

} // namespace

void setInterfaceLanguage(const QLocale& locale, UnitNames names) {
    language() = {locale, std::move(names)};
}

QLocale interfaceLocale() {
    return language().locale.value_or(QLocale());
}

QString string(qint64 bytes, Base base, const QLocale& locale) {
    const std::span<const Unit> units =
        base == Base::decimal ? std::span<const Unit>(decimalUnits) : std::span<const Unit>(binaryUnits);
    // Converted before taking the absolute value, since the lowest qint64 has no positive
    // counterpart.
    const double magnitude = std::abs(double(bytes));
    if (magnitude < units[0].size)
        return QStringLiteral("%1 %2").arg(locale.toString(bytes), bytes == 1 || bytes == -1
                                                                       ? language().names.byte
                                                                       : language().names.bytes);
    std::size_t index = 0;
    while (index + 1 < units.size() && magnitude >= units[index + 1].size)
        ++index;
    // 999,999 bytes reads "1 MB", not "1,000 KB".
    const auto rounded = [&](std::size_t i) {
        const double scale = std::pow(10.0, units[i].digits);
        return std::round(magnitude / units[i].size * scale) / scale;
    };
    // 1000 or 1024 by base. In binary, 1,048,575 bytes round to 1024 KB and so read "1 MB".
    const double nextStep = units.size() > 1 ? units[1].size / units[0].size : 1000.0;
    if (index + 1 < units.size() && rounded(index) >= nextStep)
        ++index;
    const Unit& unit = units[index];
    QString number = locale.toString(double(bytes) / unit.size, 'f', unit.digits);
    if (unit.digits > 0) {
        const QString decimal = locale.decimalPoint();
        // Stops at the separator, so "10.0" becomes "10." and then "10", never "1".
        while (number.endsWith(locale.zeroDigit()) && number.contains(decimal))
            number.chop(1);
        if (number.endsWith(decimal))
            number.chop(decimal.size());
    }
    return QStringLiteral("%1 %2").arg(number, language().names.*unit.name);
}

} // namespace ByteCountFormatter
