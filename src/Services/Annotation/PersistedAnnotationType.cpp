/*
 * Flattens an annotation's type, a variant with a different payload per kind, into one struct of
 * optional fields plus a kind, and back. from() fills only the fields its payload carries, and the
 * JSON holds only those. Decoding does not check that the fields suit the kind; annotationType()
 * does so when the live type is rebuilt, so incomplete geometry loses one annotation and not the
 * whole manifest.
 */
#include "Services/Annotation/PersistedAnnotationType.h"

#include "Services/Annotation/CanvasGeometry.h"

namespace {

// Two empty values are equal, and an empty one never equals a set one. The has_value() test comes
// first, so when a is set, b is too and both can be dereferenced.
template <typename T> bool samePoints(const std::optional<T>& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a || CanvasGeometry::same(*a, *b));
}

} // namespace

// The fields are listed by hand, so a new one must be added here to count in comparisons.
bool PersistedAnnotationType::operator==(const PersistedAnnotationType& o) const {
    return kind == o.kind && samePoints(points, o.points) && arrow == o.arrow &&
           samePoints(lineStart, o.lineStart) && samePoints(lineEnd, o.lineEnd) && text == o.text &&
           blurType == o.blurType && highlightShape == o.highlightShape && counterValue == o.counterValue &&
           embeddedImageAssetId == o.embeddedImageAssetId;
}

PersistedAnnotationType PersistedAnnotationType::from(const AnnotationType& type) {
    using T = AnnotationType;
    PersistedAnnotationType stored;
    stored.kind = type.kind();
    // Rectangle, FilledRectangle, Oval and Spotlight match no branch, as their kind says
    // everything. A new payload type would match none either and still compile, losing its data on
    // save until it gets a branch here.
    std::visit(
        [&stored](const auto& payload) {
            using P = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<P, T::Path> || std::is_same_v<P, T::Highlight>)
                stored.points = payload.points;
            else if constexpr (std::is_same_v<P, T::Arrow>)
                stored.arrow = PersistedArrowGeometry::from(payload.geometry);
            else if constexpr (std::is_same_v<P, T::Line>) {
                stored.lineStart = payload.start;
                stored.lineEnd = payload.end;
            } else if constexpr (std::is_same_v<P, T::Text> || std::is_same_v<P, T::Watermark>)
                stored.text = payload.text;
            else if constexpr (std::is_same_v<P, T::HighlightShapeFill>)
                stored.highlightShape = toRaw(payload.shape);
            else if constexpr (std::is_same_v<P, T::Blur>)
                stored.blurType = toRaw(payload.type);
            else if constexpr (std::is_same_v<P, T::BlurStroke>) {
                // A blur stroke needs both its effect and its points; the blurType field is shared
                // with Blur, and points with Path and Highlight.
                stored.blurType = toRaw(payload.type);
                stored.points = payload.points;
            } else if constexpr (std::is_same_v<P, T::Counter>)
                stored.counterValue = payload.value;
            else if constexpr (std::is_same_v<P, T::EmbeddedImage>)
                stored.embeddedImageAssetId = payload.assetId;
        },
        type.payload());
    return stored;
}

// The kind decides what a gap means: texts, counters and effects have a default, while an arrow,
// line, blur stroke or embedded image without its data yields nothing. Fields that do not belong
// to the kind are ignored.
std::optional<AnnotationType> PersistedAnnotationType::annotationType() const {
    using T = AnnotationType;
    // A missing or unknown blur name becomes pixelated, for both blur kinds.
    const auto effect = [this] {
        return (blurType ? fromRaw<BlurType>(*blurType) : std::nullopt).value_or(BlurType::pixelated);
    };
    switch (kind) {
    case Kind::path:
        // Missing points give an empty path that is still kept, unlike the blur stroke below.
        return T::Path{points.value_or(QList<QPointF>())};
    case Kind::rectangle:
        return T::Rectangle{};
    case Kind::filledRectangle:
        return T::FilledRectangle{};
    case Kind::oval:
        return T::Oval{};
    case Kind::arrow:
        if (!arrow)
            return std::nullopt;
        return T::Arrow{arrow->arrowGeometry()};
    case Kind::line:
        if (!lineStart || !lineEnd)
            return std::nullopt;
        return T::Line{*lineStart, *lineEnd};
    case Kind::text:
        return T::Text{text.value_or(QString())};
    case Kind::highlight:
        return T::Highlight{points.value_or(QList<QPointF>())};
    case Kind::highlightShape:
        return T::HighlightShapeFill{
            (highlightShape ? fromRaw<HighlightShape>(*highlightShape) : std::nullopt)
                .value_or(HighlightShape::rectangle)};
    case Kind::blur:
        return T::Blur{effect()};
    case Kind::blurStroke:
        if (!points || points->isEmpty())
            return std::nullopt;
        return T::BlurStroke{effect(), *points};
    case Kind::counter:
        // A stored 0 or negative number is kept; only a missing value becomes 1.
        return T::Counter{counterValue.value_or(1)};
    case Kind::watermark:
        return T::Watermark{text.value_or(QString())};
    case Kind::embeddedImage:
        if (!embeddedImageAssetId)
            return std::nullopt;
        return T::EmbeddedImage{*embeddedImageAssetId};
    case Kind::spotlight:
        return T::Spotlight{};
    }
    return std::nullopt;
}

QJsonObject PersistedAnnotationType::toJson() const {
    // The kind is the one key written in each case, and fromJson() requires it.
    QJsonObject o{{QStringLiteral("kind"), toRaw(kind)}};
    if (points)
        o.insert(QStringLiteral("points"), JsonCoding::toJson(*points));
    if (arrow)
        o.insert(QStringLiteral("arrow"), arrow->toJson());
    if (lineStart)
        o.insert(QStringLiteral("lineStart"), JsonCoding::toJson(*lineStart));
    if (lineEnd)
        o.insert(QStringLiteral("lineEnd"), JsonCoding::toJson(*lineEnd));
    if (text)
        o.insert(QStringLiteral("text"), *text);
    if (blurType)
        o.insert(QStringLiteral("blurType"), *blurType);
    if (highlightShape)
        o.insert(QStringLiteral("highlightShape"), *highlightShape);
    if (counterValue)
        o.insert(QStringLiteral("counterValue"), *counterValue);
    if (embeddedImageAssetId)
        o.insert(QStringLiteral("embeddedImageAssetId"), JsonCoding::uuidText(*embeddedImageAssetId));
    return o;
}

JsonDecoded<PersistedAnnotationType> PersistedAnnotationType::fromJson(const QJsonObject& o) {
    using namespace JsonCoding;
    ZR_JSON_TRY(kindText, string(o, QStringLiteral("kind")));
    // Unlike blurType and highlightShape, which fall back later, an unknown kind fails here,
    // because without it no payload can be chosen.
    const auto kind = fromRaw<Kind>(kindText);
    if (!kind)
        return std::unexpected(
            JsonDecodingError{QStringLiteral("kind"), QStringLiteral("unknown annotation kind")});
    ZR_JSON_TRY(points, optionalPoints(o, QStringLiteral("points")));
    ZR_JSON_TRY(arrowObject, optionalObject(o, QStringLiteral("arrow")));
    std::optional<PersistedArrowGeometry> arrow;
    if (arrowObject) {
        auto decoded = PersistedArrowGeometry::fromJson(*arrowObject);
        if (!decoded)
            return std::unexpected(within(QStringLiteral("arrow."), decoded.error()));
        arrow = *decoded;
    }
    ZR_JSON_TRY(lineStart, optionalPoint(o, QStringLiteral("lineStart")));
    ZR_JSON_TRY(lineEnd, optionalPoint(o, QStringLiteral("lineEnd")));
    ZR_JSON_TRY(text, optionalString(o, QStringLiteral("text")));
    ZR_JSON_TRY(blurType, optionalString(o, QStringLiteral("blurType")));
    ZR_JSON_TRY(highlightShape, optionalString(o, QStringLiteral("highlightShape")));
    ZR_JSON_TRY(counterValue, optionalInteger(o, QStringLiteral("counterValue")));
    ZR_JSON_TRY(assetId, optionalUuid(o, QStringLiteral("embeddedImageAssetId")));
    // The order must match the field declarations; lineStart and lineEnd have the same type, so
    // swapping them would compile and reverse the line.
    return PersistedAnnotationType{*kind, points,   arrow,          lineStart,    lineEnd,
                                   text,  blurType, highlightShape, counterValue, assetId};
}
