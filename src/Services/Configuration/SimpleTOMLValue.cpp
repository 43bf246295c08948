/*
 * Reads a value's payload as a wanted type and compares two values in depth. Only numbers convert
 * between kinds, and other mismatches give no value. Comparison recurses through arrays and tables
 * until it reaches plain payloads.
 */
#include "SimpleTOMLValue.h"

#include <algorithm>
#include <cmath>

std::optional<QString> SimpleTOMLValue::stringValue() const {
    if (const auto* text = std::get_if<QString>(&m_storage))
        return *text;
    return std::nullopt;
}

std::optional<bool> SimpleTOMLValue::boolValue() const {
    if (const auto* flag = std::get_if<bool>(&m_storage))
        return *flag;
    return std::nullopt;
}

std::optional<qint64> SimpleTOMLValue::intValue() const {
    if (const auto* number = std::get_if<qint64>(&m_storage))
        return *number;
    if (const auto* number = std::get_if<double>(&m_storage)) {
        // -2^63 is exact as a double; 2^63 itself no longer fits.
        constexpr double lowest = -9223372036854775808.0;
        // The range is tested before the cast, because casting a double outside it is undefined.
        // 3.0 gives 3; 3.5 and 2^63 give nothing.
        if (std::isfinite(*number) && std::trunc(*number) == *number && *number >= lowest &&
            *number < -lowest)
            return static_cast<qint64>(*number);
    }
    return std::nullopt;
}

std::optional<double> SimpleTOMLValue::doubleValue() const {
    if (const auto* number = std::get_if<double>(&m_storage))
        return *number;
    if (const auto* number = std::get_if<qint64>(&m_storage))
        return static_cast<double>(*number);
    // Integers beyond 2^53 may be rounded here.
    return std::nullopt;
}

std::optional<QStringList> SimpleTOMLValue::stringArrayValue() const {
    const auto* elements = asArray();
    if (!elements)
        return std::nullopt;
    QStringList texts;
    texts.reserve(elements->size());
    for (const SimpleTOMLValue& element : *elements) {
        const auto* text = std::get_if<QString>(&element.m_storage);
        // One element of another kind rejects the whole list; an empty array gives an empty list.
        if (!text)
            return std::nullopt;
        texts.append(*text);
    }
    return texts;
}

bool operator==(const SimpleTOMLValue& lhs, const SimpleTOMLValue& rhs) {
    // Kinds are not converted for comparison: integer 1 differs from double 1.0.
    if (lhs.kind() != rhs.kind())
        return false;
    if (const auto* left = lhs.asArray()) {
        const auto* right = rhs.asArray();
        return std::equal(left->cbegin(), left->cend(), right->cbegin(), right->cend());
    }
    if (const auto* left = lhs.asTable()) {
        const auto* right = rhs.asTable();
        if (left->size() != right->size())
            return false;
        // QMap iterates in key order, so equal tables line up pair by pair. The size check above
        // keeps r from running past its end.
        for (auto l = left->cbegin(), r = right->cbegin(); l != left->cend(); ++l, ++r)
            if (l.key() != r.key() || !(l.value() == r.value()))
                return false;
        return true;
    }
    return lhs.m_storage == rhs.m_storage;
}
