/*
 * Defines the kinds of a hit together with what containers and generic code need to use them: a
 * case list, a raw string and a hash.
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// What kind of sensitive data a hit is; the raw values are the case names.
enum class AnnotateSensitiveDataKind {
    email,
    phoneNumber,
    url,
    creditCard,
    paymentCardExpiration,
    paymentCardholderName,
    credential,
    accessToken,
};

template <> struct EnumCases<AnnotateSensitiveDataKind> {
    using K = AnnotateSensitiveDataKind;
    // Kept by hand in declaration order. A new enumerator has to be added here and in the switch
    // of toRaw.
    static constexpr std::array all{K::email,
                                    K::phoneNumber,
                                    K::url,
                                    K::creditCard,
                                    K::paymentCardExpiration,
                                    K::paymentCardholderName,
                                    K::credential,
                                    K::accessToken};
};

QString toRaw(AnnotateSensitiveDataKind kind);

// Makes the kind usable as a QHash or QSet key.
inline size_t qHash(AnnotateSensitiveDataKind kind, size_t seed = 0) {
    return ::qHash(int(kind), seed);
}
