#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// The sample capture the card preview draws on: one of our light and dark wallpapers, or a
// three-colour gradient with a soft band when neither loads. The wallpapers are read once per
// process; each drawn size is kept, since a preview draws three of them on every hover change.
namespace QuickAccessSettingsPreviewThumbnail {

inline const QString lightWallpaperName = QStringLiteral("default-aurora-light");
inline const QString darkWallpaperName = QStringLiteral("default-aurora-dark");

// A shipped wallpaper by name, or nothing.
std::optional<QImage> loadBundledWallpaper(const QString& name);
// The wallpaper for a scheme: its own, else the other one, else nothing.
std::optional<QImage> previewWallpaperImage(bool dark);
// The thumbnail at `size` points, at `devicePixelRatio`.
QImage image(QSize size, bool dark, qreal devicePixelRatio = 1);
// The gradient and band alone, as drawn without a wallpaper.
QImage fallbackWallpaperGradient(QSize size, bool dark, qreal devicePixelRatio = 1);

// Tests stand in for the shipped wallpapers: nothing loaded, or the images given. Clears the kept sizes.
void setWallpapersForTesting(std::optional<QImage> light, std::optional<QImage> dark);
void restoreShippedWallpapers();

} // namespace QuickAccessSettingsPreviewThumbnail
