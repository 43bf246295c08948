/*
 * Converts annotation styling between the live properties, a stored struct and JSON. Saving turns
 * colours into RGBA values and enumerated settings into texts; restoring reverses this. Decoding
 * checks only that keys and JSON types fit, and annotationProperties() resolves the texts later,
 * so an unknown style name costs that one setting and not the whole item.
 */
#include "Services/Annotation/PersistedAnnotationProperties.h"

#include "Services/Annotation/CanvasGeometry.h"

// Each field is compared here by hand, so a field added to the struct must be added here too or
// differences in it go unnoticed. The numbers are compared exactly, and a NaN makes a value
// unequal even to itself.
bool PersistedAnnotationProperties::operator==(const PersistedAnnotationProperties& o) const {
    return strokeColor == o.strokeColor && fillColor == o.fillColor && strokeWidth == o.strokeWidth &&
           cornerRadius == o.cornerRadius && fontSize == o.fontSize && fontName == o.fontName &&
           opacity == o.opacity && rotationDegrees == o.rotationDegrees &&
           watermarkStyle == o.watermarkStyle && spotlightOpacity == o.spotlightOpacity &&
           textPresentation == o.textPresentation &&
           CanvasGeometry::same(calloutTailTarget, o.calloutTailTarget) && lineStyle == o.lineStyle;
}

// The values are matched to the fields by position, so they must follow the declaration order in
// the header. Several neighbours are doubles, and swapping two of them would still compile.
PersistedAnnotationProperties PersistedAnnotationProperties::from(const AnnotationProperties& p) {
    return {RGBAColor::from(p.strokeColor).value_or(RGBAColor{1, 0, 0, 1}),
            RGBAColor::from(p.fillColor).value_or(RGBAColor{0, 0, 0, 0}),
            p.strokeWidth,
            p.cornerRadius,
            p.fontSize,
            p.fontName,
            p.opacity,
            p.rotationDegrees,
            toRaw(p.watermarkStyle),
            p.spotlightOpacity,
            toRaw(p.textPresentation),
            p.calloutTailTarget,
            toRaw(p.lineStyle)};
}

AnnotationProperties PersistedAnnotationProperties::annotationProperties() const {
    AnnotationProperties p;
    p.strokeColor = strokeColor.color();
    p.fillColor = fillColor.color();
    p.strokeWidth = strokeWidth;
    // A missing text and an unknown one both end as solid; the missing case must be tested first
    // because the optional is dereferenced.
    p.lineStyle =
        (lineStyle ? fromRaw<LineDashStyle>(*lineStyle) : std::nullopt).value_or(LineDashStyle::solid);
    p.cornerRadius = cornerRadius;
    p.fontSize = fontSize;
    p.fontName = fontName;
    p.opacity = opacity;
    p.rotationDegrees = rotationDegrees;
    // This text is a required key in JSON, so after decoding, single stands in only for an unknown
    // name.
    p.watermarkStyle = fromRaw<WatermarkStyle>(watermarkStyle).value_or(WatermarkStyle::single);
    // Only a missing value becomes 0.5; a stored 0 stays 0.
    p.spotlightOpacity = spotlightOpacity.value_or(0.5);
    p.textPresentation = (textPresentation ? fromRaw<TextPresentation>(*textPresentation) : std::nullopt)
                             .value_or(TextPresentation::plain);
    p.calloutTailTarget = calloutTailTarget;
    return p;
}

QJsonObject PersistedAnnotationProperties::toJson() const {
    QJsonObject o{{QStringLiteral("strokeColor"), strokeColor.toJson()},
                  {QStringLiteral("fillColor"), fillColor.toJson()},
                  {QStringLiteral("strokeWidth"), strokeWidth},
                  {QStringLiteral("cornerRadius"), cornerRadius},
                  {QStringLiteral("fontSize"), fontSize},
                  {QStringLiteral("fontName"), fontName},
                  {QStringLiteral("opacity"), opacity},
                  {QStringLiteral("rotationDegrees"), rotationDegrees},
                  {QStringLiteral("watermarkStyle"), watermarkStyle}};
    // The optional fields are written only when set, so a reader can tell a missing value from a
    // stored one. from() does set spotlightOpacity, textPresentation and lineStyle, which leaves
    // the tail target as the one that may be absent in a fresh save.
    if (spotlightOpacity)
        o.insert(QStringLiteral("spotlightOpacity"), *spotlightOpacity);
    if (textPresentation)
        o.insert(QStringLiteral("textPresentation"), *textPresentation);
    if (calloutTailTarget)
        o.insert(QStringLiteral("calloutTailTarget"), JsonCoding::toJson(*calloutTailTarget));
    if (lineStyle)
        o.insert(QStringLiteral("lineStyle"), *lineStyle);
    return o;
}

JsonDecoded<PersistedAnnotationProperties> PersistedAnnotationProperties::fromJson(const QJsonObject& o) {
    using namespace JsonCoding;
    ZR_JSON_TRY(strokeObject, object(o, QStringLiteral("strokeColor")));
    const auto stroke = RGBAColor::fromJson(strokeObject);
    if (!stroke)
        return std::unexpected(within(QStringLiteral("strokeColor."), stroke.error()));
    ZR_JSON_TRY(fillObject, object(o, QStringLiteral("fillColor")));
    const auto fill = RGBAColor::fromJson(fillObject);
    if (!fill)
        return std::unexpected(within(QStringLiteral("fillColor."), fill.error()));
    ZR_JSON_TRY(width, number(o, QStringLiteral("strokeWidth")));
    ZR_JSON_TRY(corner, number(o, QStringLiteral("cornerRadius")));
    ZR_JSON_TRY(size, number(o, QStringLiteral("fontSize")));
    ZR_JSON_TRY(font, string(o, QStringLiteral("fontName")));
    ZR_JSON_TRY(opacity, number(o, QStringLiteral("opacity")));
    ZR_JSON_TRY(rotation, number(o, QStringLiteral("rotationDegrees")));
    ZR_JSON_TRY(watermark, string(o, QStringLiteral("watermarkStyle")));
    // From here on the keys may be missing, and the field then stays empty; a value of the wrong
    // JSON type still fails.
    ZR_JSON_TRY(spotlight, optionalNumber(o, QStringLiteral("spotlightOpacity")));
    ZR_JSON_TRY(presentation, optionalString(o, QStringLiteral("textPresentation")));
    ZR_JSON_TRY(tail, optionalPoint(o, QStringLiteral("calloutTailTarget")));
    ZR_JSON_TRY(line, optionalString(o, QStringLiteral("lineStyle")));
    return PersistedAnnotationProperties{*stroke,  *fill,     width,     corner,       size, font, opacity,
                                         rotation, watermark, spotlight, presentation, tail, line};
}
