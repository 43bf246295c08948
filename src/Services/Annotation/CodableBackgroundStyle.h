#pragma once

#include "Shared/Models/BackgroundStyle.h"
#include "Shared/Models/JsonCoding.h"
#include "Shared/Models/RGBAColor.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The stored form of a background, in canvas presets and session manifests.
struct CodableBackgroundStyle {
    enum class Kind { none, gradient, wallpaper, blurred, solidColor };

    Kind kind = Kind::none;
    std::optional<QString> gradientPresetRawValue;
    std::optional<QString> urlString;
    std::optional<RGBAColor> solidColorRGBA;

    // Nothing for a solid colour that has no sRGB form.
    static std::optional<CodableBackgroundStyle> from(const BackgroundStyle& style);
    // Falls back to none whenever the fields do not make a valid style.
    BackgroundStyle toBackgroundStyle() const;

    QJsonObject toJson() const;
    // An unknown kind, or an optional text holding another JSON type, fails.
    static JsonDecoded<CodableBackgroundStyle> fromJson(const QJsonObject& object);

    bool operator==(const CodableBackgroundStyle&) const = default;
};

QString toRaw(CodableBackgroundStyle::Kind kind);
template <> struct EnumCases<CodableBackgroundStyle::Kind> {
    using K = CodableBackgroundStyle::Kind;
    static constexpr std::array all{K::none, K::gradient, K::wallpaper, K::blurred, K::solidColor};
};
