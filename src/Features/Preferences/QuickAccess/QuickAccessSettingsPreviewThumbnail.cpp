/*
 * Draws the backdrop picture for a given size, scheme and pixel ratio and keeps the result under a
 * text key. A request looks in the kept pictures first; on a miss it paints the scheme's
 * wallpaper, or the gradient when there is none, and lays a dark shade over it. The wallpaper pair
 * and the kept pictures are function-local statics without a lock, so all calls belong on one
 * thread. Because the key doesn't name the wallpaper, whatever replaces the pair must also clear
 * the kept pictures.
 */
#include "QuickAccessSettingsPreviewThumbnail.h"

#include "Platform/ImageFilters/ImageFilters.h"

#include <QHash>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <array>
#include <cmath>

namespace QuickAccessSettingsPreviewThumbnail {

namespace {

// An empty member means that the image did not load; previewWallpaperImage then turns to the other
// one.
struct Wallpapers {
    std::optional<QImage> light, dark;
};

// Loads both images on the first call. The reference is writable, which is how the two functions
// at the end swap the pair.
Wallpapers& wallpapers() {
    static Wallpapers loaded{loadBundledWallpaper(lightWallpaperName),
                             loadBundledWallpaper(darkWallpaperName)};
    return loaded;
}

QHash<QString, QImage>& drawnSizes() {
    static QHash<QString, QImage> cache;
    return cache;
}

QColor rgb(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QLinearGradient diagonal(const QRectF& r) {
    return QLinearGradient(r.topLeft(), r.bottomRight());
}

// Sizes round up so that a fractional ratio never cuts the edge: 101 points at 1.5 give 152
// pixels, not 151. With the ratio set on the image, painters work in points. The fill is needed
// because a new QImage holds uninitialised memory.
QImage canvas(QSize size, qreal dpr) {
    QImage out(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    return out;
}

} // namespace

std::optional<QImage> loadBundledWallpaper(const QString& name) {
    // Shipped inside the application, in the folders a bundle would hold them.
    const QStringList candidates{QStringLiteral(":/quick-access-preview/Wallpapers/%1.jpg"),
                                 QStringLiteral(":/quick-access-preview/Resources/Wallpapers/%1.jpg"),
                                 QStringLiteral(":/quick-access-preview/%1.jpg")};
    for (const QString& candidate : candidates) {
        // A path that is absent or doesn't decode yields a null image, and the next folder is
        // tried; the first readable one wins.
        QImageReader reader(candidate.arg(name));
        QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return std::nullopt;
}

std::optional<QImage> previewWallpaperImage(bool dark) {
    const Wallpapers& w = wallpapers();
    const auto& own = dark ? w.dark : w.light;
    return own ? own : (dark ? w.light : w.dark);
}

QImage fallbackWallpaperGradient(QSize size, bool dark, qreal devicePixelRatio) {
    QImage out = canvas(size, devicePixelRatio);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient base = diagonal(r);
    const std::array<QColor, 3> colours =
        dark ? std::array{rgb(0.02, 0.03, 0.24), rgb(0.04, 0.26, 0.78), rgb(0.58, 0.42, 0.94)}
             : std::array{rgb(0.68, 0.84, 0.98), rgb(0.88, 0.94, 0.98), rgb(0.78, 0.74, 0.96)};
    base.setColorAt(0, colours[0]);
    base.setColorAt(0.5, colours[1]);
    base.setColorAt(1, colours[2]);
    p.fillRect(r, base);

    // The soft band, drawn on a layer of its own so that it is blurred once, alone.
    QImage band = canvas(size, devicePixelRatio);
    {
        // The inner scope ends this painter before the blur changes the same image.
        QPainter b(&band);
        b.setRenderHint(QPainter::Antialiasing);
        const QSizeF bandSize(0.78 * r.width(), 1.34 * r.height());
        // In a 200 by 100 frame the band measures 156 by 134 and is centred at (156, 42), so it
        // runs off the right, top and bottom edges.
        const QPointF centre = r.center() + QPointF(0.28 * r.width(), -0.08 * r.height());
        b.translate(centre);
        b.rotate(-24);
        const QRectF shape(QPointF(-bandSize.width() / 2, -bandSize.height() / 2), bandSize);
        QLinearGradient fill = diagonal(shape);
        fill.setColorAt(0, rgb(0.82, 0.72, 1.0, 0.52));
        fill.setColorAt(1, rgb(0.14, 0.54, 1.0, 0.18));
        // Half the shorter side is the largest radius that fits. For 200 by 100 that is 67, which
        // wins over 0.7 * 100 = 70 and gives the band fully round ends.
        const double radius = std::min(0.7 * r.height(), std::min(bandSize.width(), bandSize.height()) / 2);
        QPainterPath path;
        path.addRoundedRect(shape, radius, radius);
        b.fillPath(path, fill);
    }
    // Without the filters the band stays sharp; the picture is the same otherwise.
    ImageFilters::shared().gaussianBlur(band, 2.5 * devicePixelRatio, 0, ImageFilters::Border::zero);
    p.drawImage(r, band);
    return out;
}

QImage image(QSize size, bool dark, qreal devicePixelRatio) {
    // Returns a null image before anything is cached, since a painter can't open on an empty
    // canvas.
    if (size.isEmpty())
        return {};
    // For example "200x120@2/1" for the dark picture of 200 by 120 points at ratio 2.
    const QString key = QStringLiteral("%1x%2@%3/%4")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(devicePixelRatio)
                            .arg(dark ? 1 : 0);
    auto& cache = drawnSizes();
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QImage out = canvas(size, devicePixelRatio);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (const auto wallpaper = previewWallpaperImage(dark)) {
            // Filled with the aspect ratio kept, centred, clipped to the frame.
            const QSizeF filled = QSizeF(wallpaper->size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
            // A 1600 by 1000 wallpaper in a 200 by 100 frame becomes 200 by 125 and starts at y =
            // -12.5, losing the same strip above and below.
            const QRectF target(r.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
            p.setClipRect(r);
            p.drawImage(target, *wallpaper);
        } else {
            p.drawImage(r, fallbackWallpaperGradient(size, dark, devicePixelRatio));
        }
        QLinearGradient shade = diagonal(r);
        shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.04f));
        shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.22f));
        p.fillRect(r, shade);
    }
    // A few scales and two schemes: the cache stays small.
    if (cache.size() > 32)
        cache.clear();
    // Inserted after the clearing, so the new picture survives it; at most 33 are held. Callers
    // have their own implicitly shared QImage, which a clearing doesn't touch.
    cache.insert(key, out);
    return out;
}

void setWallpapersForTesting(std::optional<QImage> light, std::optional<QImage> dark) {
    wallpapers() = Wallpapers{std::move(light), std::move(dark)};
    // Pictures drawn from the former pair would otherwise still be found under the same keys.
    drawnSizes().clear();
}

void restoreShippedWallpapers() {
    wallpapers() =
        Wallpapers{loadBundledWallpaper(lightWallpaperName), loadBundledWallpaper(darkWallpaperName)};
    drawnSizes().clear();
}

} // namespace QuickAccessSettingsPreviewThumbnail
