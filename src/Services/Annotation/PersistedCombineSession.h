#pragma once

#include "Services/Annotation/CombineSessionSnapshot.h"
#include "Shared/Models/JsonCoding.h"

#include <QJsonObject>
#include <QMap>
#include <QRectF>
#include <QString>

// The stored combine layout. Mode and direction are plain texts and fall back when read back;
// the free-canvas map is keyed by UUID text.
struct PersistedCombineSession {
    QString modeRawValue;
    QString directionRawValue;
    double gap = 0;
    QMap<QString, QRectF> freeBoundsByAnnotationID;

    bool operator==(const PersistedCombineSession&) const = default;

    static PersistedCombineSession from(const CombineSessionSnapshot& snapshot);
    // Keys that are not UUID texts are left out with their rectangles.
    CombineSessionSnapshot toSnapshot() const;

    QJsonObject toJson() const;
    static JsonDecoded<PersistedCombineSession> fromJson(const QJsonObject& object);
};
