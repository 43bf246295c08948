/*
 * Answers questions about a background by testing which alternative its variant holds, as as<T>()
 * returns null for the others.
 */
#include "Shared/Models/BackgroundStyle.h"

std::optional<QUrl> BackgroundStyle::blurredEffectImageURL() const {
    // A built-in wallpaper's "preset" URL is returned too, so the result need not name a file.
    if (const auto* w = as<Wallpaper>())
        return w->url;
    if (const auto* b = as<Blurred>())
        return b->url;
    return std::nullopt;
}

bool BackgroundStyle::supportsBlurredBackgroundEffect() const {
    // Gradient and none are the two styles left out.
    return as<Wallpaper>() || as<Blurred>() || as<SolidColor>();
}

std::optional<WallpaperPreset> BackgroundStyle::wallpaperPreset() const {
    const auto* w = as<Wallpaper>();
    if (!w || w->url.scheme() != u"preset")
        return std::nullopt;
    // QUrl lowers the case of hosts ("sunsetglow"); the three raw values differ in more than case.
    const QString host = w->url.host(QUrl::FullyDecoded);
    for (WallpaperPreset preset : allCases<WallpaperPreset>())
        if (toRaw(preset).compare(host, Qt::CaseInsensitive) == 0)
            return preset;
    return std::nullopt;
}
