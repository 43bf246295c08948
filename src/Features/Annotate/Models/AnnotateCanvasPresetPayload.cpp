/*
 * Compares canvas effects within a tolerance and converts them to and from JSON. Decoding first
 * reads the raw values and returns on the first that failed, then fills a payload, replacing
 * missing or unknown choices with defaults. The background style is decoded before the rest
 * because the default of the blur switch depends on its kind.
 */
#include "Features/Annotate/Models/AnnotateCanvasPresetPayload.h"

#include <cmath>

bool AnnotateCanvasPresetPayload::approximatelyEquals(const AnnotateCanvasPresetPayload& o,
                                                      double tolerance) const {
    // Styles, the switch, the ratio and the orientation must be equal; the tolerance applies to
    // the three numbers alone.
    if (!(backgroundStyle == o.backgroundStyle) || isBlurredBackgroundEnabled != o.isBlurredBackgroundEnabled)
        return false;
    if (isBlurredBackgroundEnabled && blurredBackgroundEffect != o.blurredBackgroundEffect)
        return false;
    // Written so that a difference that is not a number fails.
    const auto near = [tolerance](double a, double b) { return std::abs(a - b) <= tolerance; };
    // Each number is judged on its own and the limit is inclusive: with a tolerance of 0.5,
    // paddings 20 and 20.5 match, while 20 and 20.75 do not.
    if (!near(padding, o.padding) || !near(shadowIntensity, o.shadowIntensity) ||
        !near(cornerRadius, o.cornerRadius))
        return false;
    return aspectRatio == o.aspectRatio && aspectRatioOrientation == o.aspectRatioOrientation;
}

// The look is written even while the blur is off, so switching the effect on after a reload finds
// the earlier choice.
QJsonObject AnnotateCanvasPresetPayload::toJson() const {
    return {{QStringLiteral("backgroundStyle"), backgroundStyle.toJson()},
            {QStringLiteral("isBlurredBackgroundEnabled"), isBlurredBackgroundEnabled},
            {QStringLiteral("blurredBackgroundEffect"), toRaw(blurredBackgroundEffect)},
            {QStringLiteral("padding"), padding},
            {QStringLiteral("shadowIntensity"), shadowIntensity},
            {QStringLiteral("cornerRadius"), cornerRadius},
            {QStringLiteral("aspectRatio"), toRaw(aspectRatio)},
            {QStringLiteral("aspectRatioOrientation"), toRaw(aspectRatioOrientation)}};
}

JsonDecoded<AnnotateCanvasPresetPayload> AnnotateCanvasPresetPayload::fromJson(const QJsonObject& o) {
    using namespace JsonCoding;
    const auto backgroundObject = object(o, QStringLiteral("backgroundStyle"));
    if (!backgroundObject)
        return std::unexpected(backgroundObject.error());
    const auto background = CodableBackgroundStyle::fromJson(*backgroundObject);
    if (!background)
        return std::unexpected(JsonDecodingError{QStringLiteral("backgroundStyle.") + background.error().path,
                                                 background.error().reason});
    // The optional readers return two layers: the outer tells whether reading failed, the inner
    // whether a value was present. The checks below test only the outer one, so an absent value
    // passes.
    const auto enabled = optionalBoolean(o, QStringLiteral("isBlurredBackgroundEnabled"));
    const auto look = optionalString(o, QStringLiteral("blurredBackgroundEffect"));
    const auto padding = number(o, QStringLiteral("padding"));
    const auto shadow = number(o, QStringLiteral("shadowIntensity"));
    const auto corner = number(o, QStringLiteral("cornerRadius"));
    const auto ratio = optionalString(o, QStringLiteral("aspectRatio"));
    const auto orientation = optionalString(o, QStringLiteral("aspectRatioOrientation"));
    if (!enabled)
        return std::unexpected(enabled.error());
    for (const auto* text : {&look, &ratio, &orientation})
        if (!*text)
            return std::unexpected(text->error());
    // The three numbers have no fallback: one that could not be read fails the whole payload.
    for (const auto* value : {&padding, &shadow, &corner})
        if (!*value)
            return std::unexpected(value->error());

    AnnotateCanvasPresetPayload payload;
    payload.backgroundStyle = *background;
    // A stored value wins over the derived default, so a stored false stays false even for a
    // blurred background.
    payload.isBlurredBackgroundEnabled =
        enabled->value_or(background->kind == CodableBackgroundStyle::Kind::blurred);
    // `*look` is the optional text and `**look` the text itself, hence the test before the second
    // dereference. An unknown text is not kept: writing the payload back stores the default look
    // in its place.
    payload.blurredBackgroundEffect = (*look ? fromRaw<BlurredBackgroundEffect>(**look) : std::nullopt)
                                          .value_or(BlurredBackgroundEffect::soft);
    payload.padding = *padding;
    payload.shadowIntensity = *shadow;
    payload.cornerRadius = *corner;
    payload.aspectRatio =
        (*ratio ? fromRaw<AspectRatioOption>(**ratio) : std::nullopt).value_or(AspectRatioOption::automatic);
    payload.aspectRatioOrientation =
        (*orientation ? fromRaw<AspectRatioOrientation>(**orientation) : std::nullopt)
            .value_or(AspectRatioOrientation::horizontal);
    return payload;
}
