#pragma once

#include "Services/Annotation/AnnotationType.h"
#include "Services/Annotation/PersistedArrowGeometry.h"

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <optional>

// The stored kind and payload of an annotation: `kind` and only the payload keys of that kind.
struct PersistedAnnotationType {
    // The fifteen kinds, stored by their case names and matched exactly.
    using Kind = AnnotationType::Kind;

    Kind kind = Kind::rectangle;
    std::optional<QList<QPointF>> points;
    std::optional<PersistedArrowGeometry> arrow;
    std::optional<QPointF> lineStart;
    std::optional<QPointF> lineEnd;
    std::optional<QString> text;
    std::optional<QString> blurType;
    std::optional<QString> highlightShape;
    std::optional<qint64> counterValue;
    std::optional<QUuid> embeddedImageAssetId;

    bool operator==(const PersistedAnnotationType& other) const;

    static PersistedAnnotationType from(const AnnotationType& type);
    // Nothing when the stored form lacks a payload its kind cannot do without (an arrow, a line
    // end, an embedded image's asset, a blur stroke's points).
    std::optional<AnnotationType> annotationType() const;

    QJsonObject toJson() const;
    // A kind text outside the fifteen fails; keys the kind does not use are ignored.
    static JsonDecoded<PersistedAnnotationType> fromJson(const QJsonObject& object);
};
