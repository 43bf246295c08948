/*
 * Carries an arrow between its live geometry, a stored struct and JSON. Saving runs from() and
 * then toJson(); loading runs fromJson() and then arrowGeometry(). Decoding keeps style, type and
 * heads as the texts it read, so an unknown one survives a load and save of the struct and is
 * replaced only when arrowGeometry() maps it to an enum value.
 */
#include "Services/Annotation/PersistedArrowGeometry.h"

#include "Services/Annotation/CanvasGeometry.h"

// A defaulted operator would compare the points with QPointF's own ==, which is approximate; here
// they go through CanvasGeometry::same.
bool PersistedArrowGeometry::operator==(const PersistedArrowGeometry& o) const {
    return CanvasGeometry::same(start, o.start) && CanvasGeometry::same(end, o.end) && style == o.style &&
           CanvasGeometry::same(controlPoint, o.controlPoint) && arrowType == o.arrowType &&
           startHead == o.startHead && endHead == o.endHead;
}

PersistedArrowGeometry PersistedArrowGeometry::from(const ArrowGeometry& g) {
    return {g.start(),
            g.end(),
            toRaw(g.style()),
            g.resolvedControlPoint(),
            toRaw(g.arrowType()),
            toRaw(g.startHead()),
            toRaw(g.endHead())};
}

ArrowGeometry PersistedArrowGeometry::arrowGeometry() const {
    // The style's parse table also takes the older "curve" and "elbow" texts.
    const ArrowStyle s = fromRaw<ArrowStyle>(style).value_or(ArrowStyle::straight);
    // The fallback's type selects the enum to parse. An absent text and an unknown one end alike:
    // without a usable endHead the result is arrow, without a usable startHead it is none.
    const auto parsed = [](const std::optional<QString>& text, auto fallback) {
        return (text ? fromRaw<decltype(fallback)>(*text) : std::nullopt).value_or(fallback);
    };
    // The stored form has no bend direction, so primary is passed beside the stored control point.
    return ArrowGeometry(start, end, s, ArrowBendDirection::primary, controlPoint,
                         parsed(arrowType, ArrowType::outlined), parsed(startHead, ArrowEndpointStyle::none),
                         parsed(endHead, ArrowEndpointStyle::arrow));
}

QJsonObject PersistedArrowGeometry::toJson() const {
    QJsonObject o{{QStringLiteral("start"), JsonCoding::toJson(start)},
                  {QStringLiteral("end"), JsonCoding::toJson(end)},
                  {QStringLiteral("style"), style}};
    // An empty optional leaves its key out of the object instead of writing a null.
    if (controlPoint)
        o.insert(QStringLiteral("controlPoint"), JsonCoding::toJson(*controlPoint));
    if (arrowType)
        o.insert(QStringLiteral("arrowType"), *arrowType);
    if (startHead)
        o.insert(QStringLiteral("startHead"), *startHead);
    if (endHead)
        o.insert(QStringLiteral("endHead"), *endHead);
    return o;
}

JsonDecoded<PersistedArrowGeometry> PersistedArrowGeometry::fromJson(const QJsonObject& o) {
    using namespace JsonCoding;
    ZR_JSON_TRY(start, point(o, QStringLiteral("start")));
    ZR_JSON_TRY(end, point(o, QStringLiteral("end")));
    ZR_JSON_TRY(style, string(o, QStringLiteral("style")));
    ZR_JSON_TRY(control, optionalPoint(o, QStringLiteral("controlPoint")));
    ZR_JSON_TRY(type, optionalString(o, QStringLiteral("arrowType")));
    ZR_JSON_TRY(startHead, optionalString(o, QStringLiteral("startHead")));
    ZR_JSON_TRY(endHead, optionalString(o, QStringLiteral("endHead")));
    // Filled by position: type, startHead and endHead have the same C++ type, so a swapped pair
    // would still compile.
    return PersistedArrowGeometry{start, end, style, control, type, startHead, endHead};
}
