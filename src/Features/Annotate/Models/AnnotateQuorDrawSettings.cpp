/*
 * Carries the compact toolbar's drawing settings between storage and new annotations. Loading goes
 * from bytes through decode and fromJson to sanitized, so whatever is decoded is within limits;
 * saving writes the fields as they stand, so fields set directly are limited only by a call to
 * sanitized or by the next load. creationProperties lays the settings over a base style for one
 * tool. toJson and fromJson must agree on key names, because a key that is not found quietly
 * leaves the default.
 */
#include "Features/Annotate/Models/AnnotateQuorDrawSettings.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QJsonDocument>
#include <QTextBoundaryFinder>

#include <algorithm>

// The font size range is wider than the fontSizes list: 60 stays as it is, 100 becomes 72. An
// effect outside mosaicEffects is replaced by pixelated.
AnnotateQuorDrawSettings AnnotateQuorDrawSettings::sanitized() const {
    AnnotateQuorDrawSettings s = *this;
    s.fontSize = std::clamp(fontSize, 12.0, 72.0);
    if (std::ranges::find(mosaicEffects, mosaicEffect) == mosaicEffects.end())
        s.mosaicEffect = BlurType::pixelated;
    s.mosaicIntensity = AnnotationProperties::clampedControlValue(mosaicIntensity);
    s.highlightOpacity = std::clamp(highlightOpacity, 0.1, 0.65);
    s.watermarkOpacity = std::clamp(watermarkOpacity, 0.1, 0.65);
    s.watermarkText = limitedWatermarkText(watermarkText);
    return s;
}

// Cuts at the end of the 20th grapheme rather than after 20 UTF-16 units, so an emoji or a
// combined letter is not split. A text of 20 graphemes or fewer comes back whole.
QString AnnotateQuorDrawSettings::limitedWatermarkText(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() != -1)
        if (++count == 20)
            return text.left(graphemes.position());
    return text;
}

QJsonObject AnnotateQuorDrawSettings::toJson() const {
    return {{QStringLiteral("thickness"), toRaw(thickness)},
            {QStringLiteral("color"), toRaw(color)},
            {QStringLiteral("fontSize"), fontSize},
            {QStringLiteral("textStyle"), toRaw(textStyle)},
            {QStringLiteral("tagSize"), toRaw(tagSize)},
            {QStringLiteral("mosaicEffect"), toRaw(mosaicEffect)},
            {QStringLiteral("mosaicMode"), toRaw(mosaicMode)},
            {QStringLiteral("mosaicIntensity"), mosaicIntensity},
            {QStringLiteral("highlightShape"), toRaw(highlightShape)},
            {QStringLiteral("highlightOpacity"), highlightOpacity},
            {QStringLiteral("watermarkText"), watermarkText},
            {QStringLiteral("watermarkOpacity"), watermarkOpacity}};
}

namespace {

// A value that is no string, or a text fromRaw does not know, leaves the field as it was, so the
// caller must have set the default first.
template <typename E> void readEnum(const QJsonObject& o, const char* key, E& field) {
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (v.isString())
        field = fromRaw<E>(v.toString()).value_or(field);
}

// Accepts JSON numbers only: a size stored as the string "16" leaves the field unchanged.
void readNumber(const QJsonObject& o, const char* key, double& field) {
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (v.isDouble())
        field = v.toDouble();
}

} // namespace

AnnotateQuorDrawSettings AnnotateQuorDrawSettings::fromJson(const QJsonObject& o) {
    AnnotateQuorDrawSettings s;
    readEnum(o, "thickness", s.thickness);
    readEnum(o, "color", s.color);
    readNumber(o, "fontSize", s.fontSize);
    readEnum(o, "textStyle", s.textStyle);
    readEnum(o, "tagSize", s.tagSize);
    readEnum(o, "mosaicEffect", s.mosaicEffect);
    readEnum(o, "mosaicMode", s.mosaicMode);
    readNumber(o, "mosaicIntensity", s.mosaicIntensity);
    readEnum(o, "highlightShape", s.highlightShape);
    readNumber(o, "highlightOpacity", s.highlightOpacity);
    if (const QJsonValue text = o.value(QStringLiteral("watermarkText")); text.isString())
        s.watermarkText = text.toString();
    readNumber(o, "watermarkOpacity", s.watermarkOpacity);
    return s.sanitized();
}

// Fails only on the outer form: malformed JSON or a top-level array gives nothing, while an empty
// object gives the defaults.
std::optional<AnnotateQuorDrawSettings> AnnotateQuorDrawSettings::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

AnnotateQuorDrawSettings AnnotateQuorDrawSettings::load(const UserDefaults& defaults) {
    const QByteArray data = defaults.data(defaultsKey);
    if (data.isEmpty())
        return {};
    return decode(data).value_or(AnnotateQuorDrawSettings{});
}

void AnnotateQuorDrawSettings::save(UserDefaults& defaults) const {
    defaults.set(defaultsKey, QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

AnnotationProperties AnnotateQuorDrawSettings::creationProperties(AnnotationToolType tool,
                                                                  const AnnotationProperties& base) const {
    using T = AnnotationToolType;
    // Starting from the base keeps whatever the tool's case does not set, such as the
    // highlighter's stroke width; the last group of tools gets the base unchanged.
    AnnotationProperties p = base;
    // The member color hides the free function of that name, hence the leading ::.
    const QColor paint = ::color(color);
    switch (tool) {
    case T::rectangle:
    case T::oval:
    case T::arrow:
    case T::line:
    case T::pencil:
        p.strokeColor = paint;
        p.strokeWidth = strokeWidth(thickness);
        break;
    case T::filledRectangle:
        p.strokeColor = paint;
        p.fillColor = paint;
        p.strokeWidth = strokeWidth(thickness);
        break;
    case T::text:
        p.fontSize = fontSize;
        p.textPresentation = presentation(textStyle);
        p.calloutTailTarget = std::nullopt;
        // Needs textPresentation already set, since that decides between bubble and plain
        // colouring.
        applyTextColor(color, p);
        break;
    case T::tag:
        p.fontSize = tagFontSize(tagSize);
        p.textPresentation = TextPresentation::tag;
        applyTextColor(color, p);
        break;
    case T::highlighter:
        p.strokeColor = paint;
        p.opacity = highlightOpacity;
        break;
    case T::blur:
        // Blur carries its strength in strokeWidth; the mosaic effect and mode are not applied
        // here.
        p.strokeWidth = mosaicIntensity;
        break;
    case T::watermark:
        p.strokeColor = paint;
        p.opacity = watermarkOpacity;
        break;
    case T::selection:
    case T::crop:
    case T::spotlight:
    case T::counter:
    case T::mockup:
        break;
    }
    return p;
}

void AnnotateQuorDrawSettings::applyTextColor(AnnotateQuorColor c, AnnotationProperties& p) {
    if (usesBubble(p.textPresentation)) {
        p.fillColor = ::color(c);
        p.strokeColor = contrastingTextColor(c);
    } else {
        p.strokeColor = ::color(c);
        p.fillColor = QColor(Qt::transparent);
    }
}

// Reads back the colour that applyTextColor put in; both test usesBubble, so the presentation must
// not change in between.
QColor AnnotateQuorDrawSettings::accentColor(const AnnotationProperties& p) {
    return usesBubble(p.textPresentation) ? p.fillColor : p.strokeColor;
}
