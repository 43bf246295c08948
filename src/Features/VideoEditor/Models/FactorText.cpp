#include "Features/VideoEditor/Models/FactorText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

QString formatted(double factor, std::chars_format format, int precision) {
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), factor, format, precision);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data()) + QLatin1Char('x');
}

bool isWhole(double factor) {
    return factor == std::floor(factor);
}

} // namespace

namespace FactorText {

QString fixed(double factor) {
    return formatted(factor, std::chars_format::fixed, isWhole(factor) ? 0 : 1);
}

QString significant(double factor) {
    if (isWhole(factor))
        return formatted(factor, std::chars_format::fixed, 0);
    return formatted(factor, std::chars_format::general, 2);
}

} // namespace FactorText
