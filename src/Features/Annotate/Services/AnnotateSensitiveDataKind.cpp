/*
 * Pairs each enumerator with its raw string in one switch that has no default branch.
 */
#include "Features/Annotate/Services/AnnotateSensitiveDataKind.h"

QString toRaw(AnnotateSensitiveDataKind kind) {
    using K = AnnotateSensitiveDataKind;
    switch (kind) {
    case K::email:
        return QStringLiteral("email");
    case K::phoneNumber:
        return QStringLiteral("phoneNumber");
    case K::url:
        return QStringLiteral("url");
    case K::creditCard:
        return QStringLiteral("creditCard");
    case K::paymentCardExpiration:
        return QStringLiteral("paymentCardExpiration");
    case K::paymentCardholderName:
        return QStringLiteral("paymentCardholderName");
    case K::credential:
        return QStringLiteral("credential");
    case K::accessToken:
        return QStringLiteral("accessToken");
    }
    // Reached only when the value equals no enumerator, for example an integer cast to the enum;
    // the result is then a null QString.
    return {};
}
