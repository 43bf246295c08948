/*
 * Converts canvas effects to and from their stored struct, and that struct to and from JSON.
 * Saving runs from() and then toJson(); loading runs fromJson() and then
 * annotationCanvasEffects(). Bad input is met at two points: fromJson() rejects the whole object
 * for a faulty background or an unknown blurred look, while unknown alignment, ratio and
 * orientation texts pass through it and are replaced only in annotationCanvasEffects().
 */
#include "Services/Annotation/PersistedCanvasEffects.h"

PersistedCanvasEffects PersistedCanvasEffects::from(const AnnotationCanvasEffects& e) {
    // This list and the one in annotationCanvasEffects() are filled by position, so a new or moved
    // field must be matched in both; neighbouring doubles or texts would swap without a compile
    // error.
    return {CodableBackgroundStyle::from(e.backgroundStyle).value_or(CodableBackgroundStyle{}),
            e.isBlurredBackgroundEnabled,
            e.blurredBackgroundEffect,
            e.padding,
            e.inset,
            e.autoBalance,
            e.shadowIntensity,
            e.cornerRadius,
            toRaw(e.imageAlignment),
            toRaw(e.aspectRatio),
            toRaw(e.aspectRatioOrientation)};
}

// Unknown texts become center, automatic and horizontal. The struct itself is not changed, so
// toJson() still writes the text that was read.
AnnotationCanvasEffects PersistedCanvasEffects::annotationCanvasEffects() const {
    return {
        backgroundStyle.toBackgroundStyle(),
        isBlurredBackgroundEnabled,
        blurredBackgroundEffect,
        padding,
        inset,
        autoBalance,
        shadowIntensity,
        cornerRadius,
        fromRaw<ImageAlignment>(imageAlignment).value_or(ImageAlignment::center),
        fromRaw<AspectRatioOption>(aspectRatio).value_or(AspectRatioOption::automatic),
        fromRaw<AspectRatioOrientation>(aspectRatioOrientation).value_or(AspectRatioOrientation::horizontal)};
}

QJsonObject PersistedCanvasEffects::toJson() const {
    return {{QStringLiteral("backgroundStyle"), backgroundStyle.toJson()},
            {QStringLiteral("isBlurredBackgroundEnabled"), isBlurredBackgroundEnabled},
            {QStringLiteral("blurredBackgroundEffect"), toRaw(blurredBackgroundEffect)},
            {QStringLiteral("padding"), padding},
            {QStringLiteral("inset"), inset},
            {QStringLiteral("autoBalance"), autoBalance},
            {QStringLiteral("shadowIntensity"), shadowIntensity},
            {QStringLiteral("cornerRadius"), cornerRadius},
            {QStringLiteral("imageAlignment"), imageAlignment},
            {QStringLiteral("aspectRatio"), aspectRatio},
            {QStringLiteral("aspectRatioOrientation"), aspectRatioOrientation}};
}

JsonDecoded<PersistedCanvasEffects> PersistedCanvasEffects::fromJson(const QJsonObject& o) {
    using namespace JsonCoding;
    ZR_JSON_TRY(backgroundObject, object(o, QStringLiteral("backgroundStyle")));
    // The background decodes itself; its error is passed on with the "backgroundStyle." prefix,
    // which ties it to the nested object.
    const auto background = CodableBackgroundStyle::fromJson(backgroundObject);
    if (!background)
        return std::unexpected(within(QStringLiteral("backgroundStyle."), background.error()));
    ZR_JSON_TRY(enabled, boolean(o, QStringLiteral("isBlurredBackgroundEnabled")));
    ZR_JSON_TRY(lookText, string(o, QStringLiteral("blurredBackgroundEffect")));
    // The look is held as an enum, not a text, so it has to be resolved here and an unknown one
    // has nowhere to be kept.
    const auto look = fromRaw<BlurredBackgroundEffect>(lookText);
    if (!look)
        return std::unexpected(JsonDecodingError{QStringLiteral("blurredBackgroundEffect"),
                                                 QStringLiteral("unknown blurred look")});
    ZR_JSON_TRY(padding, number(o, QStringLiteral("padding")));
    ZR_JSON_TRY(inset, number(o, QStringLiteral("inset")));
    ZR_JSON_TRY(autoBalance, boolean(o, QStringLiteral("autoBalance")));
    ZR_JSON_TRY(shadow, number(o, QStringLiteral("shadowIntensity")));
    ZR_JSON_TRY(corner, number(o, QStringLiteral("cornerRadius")));
    ZR_JSON_TRY(alignment, string(o, QStringLiteral("imageAlignment")));
    ZR_JSON_TRY(ratio, string(o, QStringLiteral("aspectRatio")));
    ZR_JSON_TRY(orientation, string(o, QStringLiteral("aspectRatioOrientation")));
    // The order follows the struct's fields, not the order of the reads' names: shadow and corner
    // are both doubles, and the last three are all texts.
    return PersistedCanvasEffects{*background, enabled, *look,     padding, inset,      autoBalance,
                                  shadow,      corner,  alignment, ratio,   orientation};
}
