/*
 * Converts remembered tool styles to and from JSON and forces shared parameters into range. Shared
 * parameters are all optional, so a missing key is fine there, while a per-tool style needs most
 * of its keys to be readable. Decoding is all or nothing: one malformed value rejects the whole
 * object or map, and the caller gets nullopt instead of a partial result. Range limits are not
 * part of decoding; shared values need a separate call to sanitized.
 */
#include "Features/Annotate/State/AnnotateToolDefaults.h"

#include "Services/Annotation/LineDashStyle.h"
#include "Services/Annotation/WatermarkStyle.h"
#include "Shared/Models/RGBAColor.h"

#include <QJsonDocument>

#include <algorithm>

namespace {

void putNumber(QJsonObject& o, const char* key, const std::optional<double>& v) {
    if (v)
        o.insert(QLatin1String(key), *v);
}
void putString(QJsonObject& o, const char* key, const std::optional<QString>& v) {
    if (v)
        o.insert(QLatin1String(key), *v);
}
// A present key of the wrong type makes the whole value unreadable, like any strict decoder.
bool readNumber(const QJsonObject& o, const char* key, std::optional<double>& out) {
    const auto v = o.value(QLatin1String(key));
    // A missing or null key counts as success and leaves the output as it was, which is how an
    // absent parameter stays absent.
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}
bool readString(const QJsonObject& o, const char* key, std::optional<QString>& out) {
    const auto v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}
// An absent value stays absent, so clamping never creates a shared parameter that was not chosen.
std::optional<double> clampedOpt(const std::optional<double>& v, double lo, double hi) {
    if (!v)
        return v;
    return std::clamp(*v, lo, hi);
}

} // namespace

QJsonObject SharedAnnotationParameterDefaults::toJson() const {
    QJsonObject o;
    putNumber(o, "strokeWidth", strokeWidth);
    putNumber(o, "cornerRadius", cornerRadius);
    putNumber(o, "fontSize", fontSize);
    putNumber(o, "watermarkOpacity", watermarkOpacity);
    putNumber(o, "watermarkRotationDegrees", watermarkRotationDegrees);
    putNumber(o, "spotlightCornerRadius", spotlightCornerRadius);
    putString(o, "arrowStyle", arrowStyle);
    putString(o, "arrowType", arrowType);
    putString(o, "arrowBendDirection", arrowBendDirection);
    putString(o, "arrowStartHead", arrowStartHead);
    putString(o, "arrowEndHead", arrowEndHead);
    putString(o, "lineStyle", lineStyle);
    return o;
}

std::optional<SharedAnnotationParameterDefaults>
SharedAnnotationParameterDefaults::fromJson(const QJsonObject& o) {
    SharedAnnotationParameterDefaults d;
    // The chain stops at the first unreadable key. Members read before it are dropped with d,
    // since nullopt is returned.
    const bool ok = readNumber(o, "strokeWidth", d.strokeWidth) &&
                    readNumber(o, "cornerRadius", d.cornerRadius) && readNumber(o, "fontSize", d.fontSize) &&
                    readNumber(o, "watermarkOpacity", d.watermarkOpacity) &&
                    readNumber(o, "watermarkRotationDegrees", d.watermarkRotationDegrees) &&
                    readNumber(o, "spotlightCornerRadius", d.spotlightCornerRadius) &&
                    readString(o, "arrowStyle", d.arrowStyle) && readString(o, "arrowType", d.arrowType) &&
                    readString(o, "arrowBendDirection", d.arrowBendDirection) &&
                    readString(o, "arrowStartHead", d.arrowStartHead) &&
                    readString(o, "arrowEndHead", d.arrowEndHead) && readString(o, "lineStyle", d.lineStyle);
    if (!ok)
        return std::nullopt;
    return d;
}

SharedAnnotationParameterDefaults SharedAnnotationParameterDefaults::sanitized() const {
    SharedAnnotationParameterDefaults d = *this;
    d.strokeWidth = clampedOpt(strokeWidth, AnnotationProperties::controlValueMinimum,
                               AnnotationProperties::controlValueMaximum);
    // Radii have a lower limit and no upper one here.
    if (cornerRadius)
        d.cornerRadius = std::max(*cornerRadius, 0.0);
    if (spotlightCornerRadius)
        d.spotlightCornerRadius = std::max(*spotlightCornerRadius, 0.0);
    d.fontSize = clampedOpt(fontSize, 12, 72);
    // A stored opacity of 0.9 becomes 0.65, and 0.01 becomes 0.05.
    d.watermarkOpacity = clampedOpt(watermarkOpacity, 0.05, 0.65);
    d.watermarkRotationDegrees = clampedOpt(watermarkRotationDegrees, -45, 45);
    // toJson writes the line style and fromJson checks its type, so this reset is what drops it.
    // The arrow names pass through unchecked; whoever parses them must handle unknown ones.
    d.lineStyle.reset();
    return d;
}

namespace AnnotateToolPropertiesCoding {

// A colour that RGBAColor cannot represent leaves its key out, and decode refuses an object
// without both colours. Check the colours first when the result has to read back, as encodeMap
// does.
QJsonObject encode(const AnnotationProperties& p) {
    QJsonObject o;
    if (auto c = RGBAColor::from(p.strokeColor))
        o.insert(QStringLiteral("strokeColor"), c->toJson());
    if (auto c = RGBAColor::from(p.fillColor))
        o.insert(QStringLiteral("fillColor"), c->toJson());
    o.insert(QStringLiteral("strokeWidth"), p.strokeWidth);
    o.insert(QStringLiteral("cornerRadius"), p.cornerRadius);
    o.insert(QStringLiteral("fontSize"), p.fontSize);
    o.insert(QStringLiteral("fontName"), p.fontName);
    o.insert(QStringLiteral("opacity"), p.opacity);
    o.insert(QStringLiteral("rotationDegrees"), p.rotationDegrees);
    o.insert(QStringLiteral("watermarkStyle"), toRaw(p.watermarkStyle));
    o.insert(QStringLiteral("spotlightOpacity"), p.spotlightOpacity);
    o.insert(QStringLiteral("lineStyle"), toRaw(p.lineStyle));
    return o;
}

std::optional<AnnotationProperties> decode(const QJsonObject& o) {
    const auto stroke = o.value(QStringLiteral("strokeColor"));
    const auto fill = o.value(QStringLiteral("fillColor"));
    if (!stroke.isObject() || !fill.isObject())
        return std::nullopt;
    auto strokeColor = RGBAColor::fromJson(stroke.toObject());
    auto fillColor = RGBAColor::fromJson(fill.toObject());
    if (!strokeColor || !fillColor)
        return std::nullopt;
    for (const char* key : {"strokeWidth", "cornerRadius", "fontSize", "opacity", "rotationDegrees"})
        if (!o.value(QLatin1String(key)).isDouble())
            return std::nullopt;
    if (!o.value(QStringLiteral("fontName")).isString() ||
        !o.value(QStringLiteral("watermarkStyle")).isString())
        return std::nullopt;
    AnnotationProperties p;
    p.strokeColor = strokeColor->color();
    p.fillColor = fillColor->color();
    p.strokeWidth = o.value(QStringLiteral("strokeWidth")).toDouble();
    p.cornerRadius = o.value(QStringLiteral("cornerRadius")).toDouble();
    p.fontSize = o.value(QStringLiteral("fontSize")).toDouble();
    p.fontName = o.value(QStringLiteral("fontName")).toString();
    p.opacity = o.value(QStringLiteral("opacity")).toDouble();
    p.rotationDegrees = o.value(QStringLiteral("rotationDegrees")).toDouble();
    // The key must hold a string, but a name that matches no style falls back to single and does
    // not reject the object.
    p.watermarkStyle = fromRaw<WatermarkStyle>(o.value(QStringLiteral("watermarkStyle")).toString())
                           .value_or(WatermarkStyle::single);
    const auto spot = o.value(QStringLiteral("spotlightOpacity"));
    // Unlike the numbers above, this one is optional: a missing or mistyped value reads as 0.5.
    p.spotlightOpacity = spot.isDouble() ? spot.toDouble() : 0.5;
    p.lineStyle = fromRaw<LineDashStyle>(o.value(QStringLiteral("lineStyle")).toString())
                      .value_or(LineDashStyle::solid);
    // encode does not store the presentation or the tail target, so a decoded style is plain and
    // has no tail.
    p.textPresentation = TextPresentation::plain;
    p.calloutTailTarget.reset();
    return p;
}

QByteArray encodeMap(const QHash<AnnotationToolType, AnnotationProperties>& map) {
    QJsonObject root;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Skipping the entry protects the others: written without a colour, it would make
        // decodeMap reject the whole map on the next read.
        if (!RGBAColor::from(it->strokeColor) || !RGBAColor::from(it->fillColor))
            continue;
        root.insert(toRaw(it.key()), encode(*it));
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<QHash<AnnotationToolType, AnnotationProperties>> decodeMap(const QByteArray& data) {
    // Empty or invalid data yields a null document, which is not an object and so ends in nullopt.
    const auto doc = QJsonDocument::fromJson(data);
    if (!doc.isObject())
        return std::nullopt;
    QHash<AnnotationToolType, AnnotationProperties> result;
    const auto root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!it->isObject())
            return std::nullopt;
        auto props = decode(it->toObject());
        if (!props)
            return std::nullopt;
        // The key is looked up after the value has been decoded, so a malformed style under an
        // unknown tool key still rejects the whole map, while a well-formed one is skipped.
        if (auto tool = fromRaw<AnnotationToolType>(it.key()))
            result.insert(*tool, *props);
    }
    return result;
}

} // namespace AnnotateToolPropertiesCoding
