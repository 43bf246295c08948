/*
 * Turns a double into text by taking the shortest digits from std::to_chars and laying them out
 * again by their decimal exponent. NaN, infinities and zeros return early, so the layout code can
 * count on a non-zero first digit.
 */
#include "SwiftNumberFormat.h"

#include <charconv>
#include <cmath>
#include <string>

QString swiftDescription(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in scientific form: d[.ddd]e[+-]x
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string sci(buffer, result.ptr);
    const bool negative = sci.front() == '-';
    if (negative)
        sci.erase(0, 1);
    const auto ePos = sci.find('e');
    std::string mantissa = sci.substr(0, ePos);
    const int exponent = std::stoi(sci.substr(ePos + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits.push_back(c);

    std::string out;
    if (negative)
        out.push_back('-');
    const double magnitude = std::fabs(value);
    // 2^53 itself still prints in decimal, as 9007199254740992.0, while 0.00001 has exponent -5
    // and prints as 1e-05.
    if (exponent < -4 || magnitude > 9007199254740992.0 /* 2^53 */) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        const std::string exp = std::to_string(std::abs(exponent));
        if (exp.size() < 2)
            out.push_back('0'); // at least two exponent digits
        out += exp;
    } else if (exponent < 0) {
        out += "0.";
        // 0.00123 arrives as digits 123 with exponent -3, so two zeros go in before them.
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        const size_t intDigits = static_cast<size_t>(exponent) + 1;
        // 1250 has digits 125 and four integer places, so one zero and .0 are added. 12.5 has the
        // same digits but two integer places, so the point falls inside them.
        if (digits.size() <= intDigits) {
            out += digits;
            out.append(intDigits - digits.size(), '0');
            out += ".0";
        } else {
            out.append(digits, 0, intDigits);
            out.push_back('.');
            out.append(digits, intDigits);
        }
    }
    return QString::fromStdString(out);
}
