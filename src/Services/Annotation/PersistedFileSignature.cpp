/*
 * Writes a file signature as a JSON object and reads it back, with all three fields required.
 */
#include "Services/Annotation/PersistedFileSignature.h"

QJsonObject PersistedFileSignature::toJson() const {
    return {{QStringLiteral("fileSize"), fileSize},
            {QStringLiteral("modifiedAtMilliseconds"), modifiedAtMilliseconds},
            {QStringLiteral("pathExtension"), pathExtension}};
}

JsonDecoded<PersistedFileSignature> PersistedFileSignature::fromJson(const QJsonObject& o) {
    ZR_JSON_TRY(size, JsonCoding::integer(o, QStringLiteral("fileSize")));
    ZR_JSON_TRY(modified, JsonCoding::integer(o, QStringLiteral("modifiedAtMilliseconds")));
    ZR_JSON_TRY(extension, JsonCoding::string(o, QStringLiteral("pathExtension")));
    // Size and modification time are both qint64, so swapping them here would compile and make
    // signatures compare unequal.
    return PersistedFileSignature{size, modified, extension};
}
