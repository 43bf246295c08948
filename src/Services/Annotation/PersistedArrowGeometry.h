#pragma once

#include "Services/Annotation/ArrowGeometry.h"
#include "Shared/Models/JsonCoding.h"

#include <QJsonObject>
#include <QPointF>
#include <QString>

#include <optional>

// The stored form of an arrow. Style, type and heads stay texts: an unknown one falls back when
// the arrow is rebuilt instead of failing the manifest.
struct PersistedArrowGeometry {
    QPointF start;
    QPointF end;
    QString style;
    std::optional<QPointF> controlPoint;
    std::optional<QString> arrowType;
    std::optional<QString> startHead;
    std::optional<QString> endHead;

    bool operator==(const PersistedArrowGeometry& other) const;

    // A curved arrow always stores its resolved control point.
    static PersistedArrowGeometry from(const ArrowGeometry& geometry);
    // Unknown style: straight; absent or unknown type: outlined; heads: none and arrow.
    ArrowGeometry arrowGeometry() const;

    QJsonObject toJson() const;
    static JsonDecoded<PersistedArrowGeometry> fromJson(const QJsonObject& object);
};
