#include "Services/Annotation/CodableBackgroundStyle.h"

QString toRaw(CodableBackgroundStyle::Kind kind) {
    using Kind = CodableBackgroundStyle::Kind;
    switch (kind) {
    case Kind::none:
        return QStringLiteral("none");
    case Kind::gradient:
        return QStringLiteral("gradient");
    case Kind::wallpaper:
        return QStringLiteral("wallpaper");
    case Kind::blurred:
        return QStringLiteral("blurred");
    case Kind::solidColor:
        return QStringLiteral("solidColor");
    }
    return {};
}

namespace {

QString urlText(const BackgroundStyle& style, const QUrl& url) {
    // Keeps the raw value's case in a built-in wallpaper's URL, which QUrl would lower.
    if (const auto preset = style.wallpaperPreset())
        return QStringLiteral("preset://") + toRaw(*preset);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

std::optional<CodableBackgroundStyle> CodableBackgroundStyle::from(const BackgroundStyle& style) {
    CodableBackgroundStyle stored;
    if (const auto* g = style.as<BackgroundStyle::Gradient>()) {
        stored.kind = Kind::gradient;
        stored.gradientPresetRawValue = toRaw(g->preset);
    } else if (const auto* w = style.as<BackgroundStyle::Wallpaper>()) {
        stored.kind = Kind::wallpaper;
        stored.urlString = urlText(style, w->url);
    } else if (const auto* b = style.as<BackgroundStyle::Blurred>()) {
        stored.kind = Kind::blurred;
        stored.urlString = urlText(style, b->url);
    } else if (const auto* s = style.as<BackgroundStyle::SolidColor>()) {
        const auto rgba = RGBAColor::from(s->color);
        if (!rgba)
            return std::nullopt;
        stored.kind = Kind::solidColor;
        stored.solidColorRGBA = rgba;
    }
    return stored;
}

BackgroundStyle CodableBackgroundStyle::toBackgroundStyle() const {
    switch (kind) {
    case Kind::none:
        return BackgroundStyle::None{};
    case Kind::gradient:
        if (const auto preset =
                gradientPresetRawValue ? fromRaw<GradientPreset>(*gradientPresetRawValue) : std::nullopt)
            return BackgroundStyle::Gradient{*preset};
        return BackgroundStyle::None{};
    case Kind::wallpaper:
    case Kind::blurred: {
        // An absolute URL only: an empty or relative text names no image.
        const QUrl url = urlString ? QUrl(*urlString, QUrl::StrictMode) : QUrl();
        if (!url.isValid() || url.isRelative())
            return BackgroundStyle::None{};
        if (kind == Kind::wallpaper)
            return BackgroundStyle::Wallpaper{url};
        return BackgroundStyle::Blurred{url};
    }
    case Kind::solidColor:
        if (solidColorRGBA)
            return BackgroundStyle::SolidColor{solidColorRGBA->color()};
        return BackgroundStyle::None{};
    }
    return BackgroundStyle::None{};
}

QJsonObject CodableBackgroundStyle::toJson() const {
    QJsonObject o{{QStringLiteral("kind"), toRaw(kind)}};
    if (gradientPresetRawValue)
        o.insert(QStringLiteral("gradientPresetRawValue"), *gradientPresetRawValue);
    if (urlString)
        o.insert(QStringLiteral("urlString"), *urlString);
    if (solidColorRGBA)
        o.insert(QStringLiteral("solidColorRGBA"), solidColorRGBA->toJson());
    return o;
}

JsonDecoded<CodableBackgroundStyle> CodableBackgroundStyle::fromJson(const QJsonObject& o) {
    const auto kindText = JsonCoding::string(o, QStringLiteral("kind"));
    if (!kindText)
        return std::unexpected(kindText.error());
    const auto kind = fromRaw<Kind>(*kindText);
    if (!kind)
        return std::unexpected(
            JsonDecodingError{QStringLiteral("kind"), QStringLiteral("unknown background kind")});
    auto gradient = JsonCoding::optionalString(o, QStringLiteral("gradientPresetRawValue"));
    auto url = JsonCoding::optionalString(o, QStringLiteral("urlString"));
    auto colorObject = JsonCoding::optionalObject(o, QStringLiteral("solidColorRGBA"));
    if (!gradient)
        return std::unexpected(gradient.error());
    if (!url)
        return std::unexpected(url.error());
    if (!colorObject)
        return std::unexpected(colorObject.error());
    CodableBackgroundStyle stored{*kind, *gradient, *url, std::nullopt};
    if (*colorObject) {
        auto color = RGBAColor::fromJson(**colorObject);
        if (!color)
            return std::unexpected(JsonDecodingError{QStringLiteral("solidColorRGBA.") + color.error().path,
                                                     color.error().reason});
        stored.solidColorRGBA = *color;
    }
    return stored;
}
