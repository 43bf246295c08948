#pragma once

#include "Shared/Models/JsonCoding.h"

#include <QJsonObject>
#include <QString>

// The identity of an image file when its session was written; a session is valid only for a
// file whose current signature equals it in all three fields.
struct PersistedFileSignature {
    qint64 fileSize = 0;
    qint64 modifiedAtMilliseconds = 0;
    // Lower case, without the dot; empty when there is none.
    QString pathExtension;

    bool operator==(const PersistedFileSignature&) const = default;

    QJsonObject toJson() const;
    static JsonDecoded<PersistedFileSignature> fromJson(const QJsonObject& object);
};
