/*
 * Converts one annotation between its live form, its stored form and JSON, handing the type and
 * the properties to their own stored structs while id and bounds are handled here. Saving runs
 * from() and then toJson(); restoring runs fromJson() and then annotationItem(). The two restoring
 * steps fail separately: the first on malformed JSON, the second on a type that lacks data it
 * needs.
 */
#include "Services/Annotation/PersistedAnnotationItem.h"

#include "Services/Annotation/CanvasGeometry.h"

bool PersistedAnnotationItem::operator==(const PersistedAnnotationItem& o) const {
    return id == o.id && type == o.type && CanvasGeometry::same(bounds, o.bounds) &&
           properties == o.properties;
}

PersistedAnnotationItem PersistedAnnotationItem::from(const AnnotationItem& item) {
    return {item.id, PersistedAnnotationType::from(item.type), item.bounds,
            PersistedAnnotationProperties::from(item.properties)};
}

// The type is rebuilt first because it alone can fail; properties fall back to defaults instead.
std::optional<AnnotationItem> PersistedAnnotationItem::annotationItem() const {
    auto live = type.annotationType();
    if (!live)
        return std::nullopt;
    return AnnotationItem{id, std::move(*live), bounds, properties.annotationProperties()};
}

QJsonObject PersistedAnnotationItem::toJson() const {
    return {{QStringLiteral("id"), JsonCoding::uuidText(id)},
            {QStringLiteral("type"), type.toJson()},
            {QStringLiteral("bounds"), JsonCoding::toJson(bounds)},
            {QStringLiteral("properties"), properties.toJson()}};
}

JsonDecoded<PersistedAnnotationItem> PersistedAnnotationItem::fromJson(const QJsonObject& o) {
    using namespace JsonCoding;
    ZR_JSON_TRY(id, uuid(o, QStringLiteral("id")));
    ZR_JSON_TRY(typeObject, object(o, QStringLiteral("type")));
    // The nested error gets the outer key in front, so an unknown kind is reported at type.kind.
    const auto type = PersistedAnnotationType::fromJson(typeObject);
    if (!type)
        return std::unexpected(within(QStringLiteral("type."), type.error()));
    ZR_JSON_TRY(bounds, rect(o, QStringLiteral("bounds")));
    ZR_JSON_TRY(propertiesObject, object(o, QStringLiteral("properties")));
    const auto properties = PersistedAnnotationProperties::fromJson(propertiesObject);
    if (!properties)
        return std::unexpected(within(QStringLiteral("properties."), properties.error()));
    return PersistedAnnotationItem{id, *type, bounds, *properties};
}
