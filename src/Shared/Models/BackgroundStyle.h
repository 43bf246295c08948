#pragma once

#include "Shared/Models/GradientPreset.h"
#include "Shared/Models/WallpaperPreset.h"

#include <QColor>
#include <QUrl>

#include <optional>
#include <variant>

// The canvas background behind the image.
class BackgroundStyle {
public:
    struct Gradient {
        GradientPreset preset;
        bool operator==(const Gradient&) const = default;
    };
    // An image file, or a built-in wallpaper when the URL's scheme is "preset".
    struct Wallpaper {
        QUrl url;
        bool operator==(const Wallpaper&) const = default;
    };
    // An image file, always shown blurred.
    struct Blurred {
        QUrl url;
        bool operator==(const Blurred&) const = default;
    };
    struct SolidColor {
        QColor color;
        bool operator==(const SolidColor&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };
    using Value = std::variant<Gradient, Wallpaper, Blurred, SolidColor, None>;

    BackgroundStyle() : m_value(None{}) {}
    template <typename T>
    requires std::is_constructible_v<Value, T> BackgroundStyle(T value) : m_value(std::move(value)) {}

    const Value& value() const { return m_value; }
    template <typename T> const T* as() const { return std::get_if<T>(&m_value); }
    bool isNone() const { return std::holds_alternative<None>(m_value); }

    // The URL of a wallpaper or blurred style.
    std::optional<QUrl> blurredEffectImageURL() const;
    // Wallpaper, blurred and solid colour can be drawn with the blurred effect.
    bool supportsBlurredBackgroundEffect() const;
    // The built-in wallpaper a "preset" URL names; nothing for files and unknown hosts.
    std::optional<WallpaperPreset> wallpaperPreset() const;

    bool operator==(const BackgroundStyle&) const = default;

private:
    Value m_value;
};
