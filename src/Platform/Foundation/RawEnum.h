#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// Enumerations with raw text values: each enum E specialises EnumCases<E> with `all`, its cases in
// declaration order, and provides a free `QString toRaw(E)`. fromRaw<E> accepts exactly those texts.
template <typename E> struct EnumCases;

template <typename E> constexpr const auto& allCases() {
    return EnumCases<E>::all;
}

template <typename E> std::optional<E> fromRaw(QStringView raw) {
    for (E e : EnumCases<E>::all)
        if (toRaw(e) == raw)
            return e;
    return std::nullopt;
}
