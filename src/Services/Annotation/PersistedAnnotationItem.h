#pragma once

#include "Services/Annotation/AnnotationItem.h"
#include "Services/Annotation/PersistedAnnotationProperties.h"
#include "Services/Annotation/PersistedAnnotationType.h"

#include <QJsonObject>
#include <QRectF>
#include <QUuid>

#include <optional>

// The stored form of one annotation, in session manifests and on the annotation clipboard.
struct PersistedAnnotationItem {
    QUuid id;
    PersistedAnnotationType type;
    QRectF bounds;
    PersistedAnnotationProperties properties;

    bool operator==(const PersistedAnnotationItem& other) const;

    static PersistedAnnotationItem from(const AnnotationItem& item);
    // Nothing when the stored type cannot be rebuilt; callers leave such an item out.
    std::optional<AnnotationItem> annotationItem() const;

    QJsonObject toJson() const;
    static JsonDecoded<PersistedAnnotationItem> fromJson(const QJsonObject& object);
};
