/*
 * Renders an annotated screenshot to an image, encodes and writes it, and proposes file names.
 * renderFinalImage either composes background, shadow, source and annotations on one flat canvas
 * or, in mockup mode, renders source and annotations first and then projects that bitmap onto a
 * background. renderCanvasEffects follows the flat path without annotations and loads a background
 * image itself, where the snapshot paths take one already resolved. The flat drawing works in y-up
 * points from the bottom left, while compositeMockupImage works y down. Saving encodes first and
 * then writes under scoped file access.
 */
#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/Services/AnnotateSourceWriting.h"

#include "Features/Annotate/Models/AnnotateCanvasDefaults.h"
#include "Features/Annotate/Services/AnnotationRenderer.h"
#include "Features/Annotate/Services/CanvasPainting.h"
#include "Features/Annotate/Services/SpotlightCompositor.h"
#include "Platform/Foundation/FileOperations.h"
#include "Platform/ImageFilters/ImageFilters.h"
#include "Services/Annotation/BlurredBackgroundEffect.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Services/FileAccess/ImageFileEncoding.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Models/AspectRatioOption.h"
#include "Shared/Models/GradientPreset.h"
#include "Shared/Models/WallpaperPreset.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainterPath>
#include <QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const auto category = DiagnosticLogCategory::annotate;

constexpr double shadowRadius = AnnotateCanvasDefaults::shadowRadius;
constexpr double shadowOffsetY = AnnotateCanvasDefaults::shadowOffsetY;

// QRectF calls its smaller y the top, but in the y-up space used here that is the lower edge, so
// this gives the bottom of the rectangle.
double exportMinY(const QRectF& r) {
    return r.top();
}

QString describe(const BackgroundStyle& style) {
    if (const auto* g = style.as<BackgroundStyle::Gradient>())
        return QStringLiteral("gradient(%1)").arg(toRaw(g->preset));
    // A preset wallpaper carries its name in the URL's host. For a file just the file name is
    // taken, which keeps its folder out of the log.
    if (const auto* w = style.as<BackgroundStyle::Wallpaper>())
        return QStringLiteral("wallpaper(%1)")
            .arg(w->url.scheme() == u"preset" ? w->url.host() : w->url.fileName());
    if (const auto* b = style.as<BackgroundStyle::Blurred>())
        return QStringLiteral("blurred(%1)").arg(b->url.fileName());
    if (style.as<BackgroundStyle::SolidColor>())
        return QStringLiteral("solidColor");
    return QStringLiteral("none");
}

// A transparent bitmap for a canvas in points at `scale`, and a painter in its y-up point space.
struct Canvas {
    // The size keeps the exact points asked for, while the bitmap is rounded up to whole pixels,
    // so the two can differ by part of a pixel.
    QImage image;
    QSizeF size;
    double scale = 1;
};

std::optional<Canvas> makeCanvas(QSizeF size, double scale) {
    // Points times the scale in floating point lie a hair past a whole pixel (480 pixels at 1.75
    // are 274.2857 points, which give 480.00000000000006): that hair is no pixel of the image.
    constexpr double slack = 1e-6;
    // Rounds up so that a partly covered pixel still has room: 100.5 points at scale 1 need 101
    // pixels. An empty size still gives one pixel, as a QImage of zero width or height would be
    // null.
    const int w = std::max(1, int(std::ceil(size.width() * scale - slack)));
    const int h = std::max(1, int(std::ceil(size.height() * scale - slack)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    // A new QImage holds uninitialised pixels, so it has to be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    return Canvas{image, size, scale};
}

// Takes the flip height from the bitmap and not from canvas.size, because makeCanvas may have
// rounded up. With 100.5 points at scale 1 the height is 101, which puts y = 0 on the lowest pixel
// edge. It replaces any transform already set, so it must run before other painter changes.
void beginYUp(QPainter& p, const Canvas& canvas) {
    // The device pixel ratio of the image already scales by `scale`; the flip works in points.
    p.setTransform(CanvasPainting::flipTransform(canvas.image.height() / canvas.scale, 1));
    p.setRenderHint(QPainter::Antialiasing, true);
}

// Gives the image's bottom-left corner on a y-up canvas, so the top alignments take all the spare
// height and the bottom ones none. For a 100 by 50 image on a 140 by 90 canvas, topRight gives
// (40, 40), center (20, 20) and bottomLeft (0, 0).
QPointF destinationOrigin(QSizeF image, QSizeF total, ImageAlignment alignment) {
    const double dx = total.width() - image.width(), dy = total.height() - image.height();
    switch (alignment) {
    case ImageAlignment::topLeft:
        return {0, dy};
    case ImageAlignment::top:
        return {dx / 2, dy};
    case ImageAlignment::topRight:
        return {dx, dy};
    case ImageAlignment::left:
        return {0, dy / 2};
    case ImageAlignment::center:
        return {dx / 2, dy / 2};
    case ImageAlignment::right:
        return {dx, dy / 2};
    case ImageAlignment::bottomLeft:
        return {0, 0};
    case ImageAlignment::bottom:
        return {dx / 2, 0};
    case ImageAlignment::bottomRight:
        return {dx, 0};
    }
    return {dx / 2, dy / 2};
}

// Rows counted from the top; nothing when empty.
std::optional<QRect> sourcePixelCropRect(const QRectF& r, QSizeF points, QSize pixels) {
    const double w = points.width(), h = points.height();
    // Keeps the divisions below from dividing by zero.
    if (w <= 0 || h <= 0 || pixels.width() <= 0 || pixels.height() <= 0)
        return std::nullopt;
    const double kx = pixels.width() / w, ky = pixels.height() / h;
    // Points run upward and pixel rows downward, so the first row comes from the rectangle's
    // larger y. Floor and ceil widen the crop to whole pixels. For 100 by 100 points held in 200
    // by 200 pixels, a crop at (10.2, 20) sized 30 by 40 covers columns 20 up to 81 and rows 80 up
    // to 160, the end values excluded.
    const int x0 = int(std::floor(kx * r.left())), y0 = int(std::floor(ky * (h - r.bottom())));
    const int x1 = int(std::ceil(kx * r.right())), y1 = int(std::ceil(ky * (h - r.top())));
    const QRect rect = QRect(x0, y0, x1 - x0, y1 - y0).intersected(QRect(QPoint(0, 0), pixels));
    if (rect.isEmpty())
        return std::nullopt;
    return rect;
}

// The bounds may reach past the image; just the part over the image is drawn, and it keeps its
// place within the bounds. With bounds starting at x = -20 and an origin of 0, the image's left
// edge lands at x = 20.
void drawSourceImage(QPainter& p, const QImage& image, const QRectF& bounds, QPointF origin) {
    const QSizeF points = image.deviceIndependentSize();
    const QRectF visible = bounds.intersected(QRectF(QPointF(0, 0), points));
    if (visible.isEmpty())
        return;
    const QRectF dest(visible.left() + origin.x() - bounds.left(),
                      exportMinY(visible) + origin.y() - exportMinY(bounds), visible.width(),
                      visible.height());
    const auto crop = sourcePixelCropRect(visible, points, image.size());
    if (!crop)
        return;
    const double s = ImageFileEncoding::sourceImageScale(image);
    // When source pixels and canvas pixels match one to one within half a pixel, smoothing is
    // turned off so that the screenshot stays sharp. At scale 2, 30 points make 60 pixels; a crop
    // widened to 61 misses by a whole pixel and is drawn smoothed.
    const bool exact = std::abs(s * dest.width() - crop->width()) < 0.5 &&
                       std::abs(s * dest.height() - crop->height()) < 0.5;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
    CanvasPainting::drawImageUpright(p, dest, image, QRectF(*crop));
    p.restore();
}

// The axis runs from the origin to the opposite corner, which is bottom left to top right once
// beginYUp has flipped the painter.
void drawLinearGradient(QPainter& p, const QList<QColor>& colors, QSizeF size) {
    if (colors.isEmpty())
        return;
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
    // Spaces the stops evenly, so three colours sit at 0, 0.5 and 1. A single colour is placed at
    // 0 by its own case, since the general formula would divide zero by zero.
    for (qsizetype i = 0; i < colors.size(); ++i)
        gradient.setColorAt(colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1), colors[i]);
    gradient.setSpread(QGradient::PadSpread);
    p.fillRect(QRectF(QPointF(0, 0), size), gradient);
}

// The opacity replaces any alpha that tintColor returned. The fill blends over what is already
// painted, so it must follow the background it tints.
void drawTint(QPainter& p, BlurredBackgroundEffect effect, const QRectF& rect) {
    QColor tint = tintColor(effect);
    tint.setAlphaF(float(tintOpacity(effect)));
    p.fillRect(rect, tint);
}

// Draws everything of a background but an image the caller resolves; true when it was drawn.
bool drawBackgroundWithoutImage(QPainter& p, const BackgroundStyle& style, bool effectActive,
                                BlurredBackgroundEffect effect, QSizeF size) {
    // Having no background also counts as drawn, so false means that the style needs an image. The
    // preset test comes first among wallpapers because a preset is painted from three colours
    // rather than from an image.
    const QRectF canvas(QPointF(0, 0), size);
    if (const auto* g = style.as<BackgroundStyle::Gradient>()) {
        const auto c = colors(g->preset);
        drawLinearGradient(p, {c[0], c[1]}, size);
        return true;
    }
    if (auto preset = style.wallpaperPreset()) {
        const auto c = colors(*preset);
        drawLinearGradient(p, {c[0], c[1], c[2]}, size);
        return true;
    }
    if (const auto* s = style.as<BackgroundStyle::SolidColor>()) {
        p.fillRect(canvas, s->color);
        // Only a solid colour is tinted here; a gradient or preset wallpaper ignores effectActive.
        if (effectActive)
            drawTint(p, effect, canvas);
        return true;
    }
    return style.isNone();
}

// Fills the canvas without keeping the image's proportions, unlike the aspect fill in
// compositeMockupImage: a square image on a 200 by 100 canvas comes out twice as wide as high. The
// tint goes on last so that it covers the image.
void drawStretchedBackgroundImage(QPainter& p, const QImage& image, bool tinted,
                                  BlurredBackgroundEffect effect, QSizeF size) {
    const QRectF canvas(QPointF(0, 0), size);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    CanvasPainting::drawImageUpright(p, canvas, image);
    p.restore();
    if (tinted)
        drawTint(p, effect, canvas);
}

void drawCanvasShadow(QPainter& p, const QRectF& imageRect, const QRectF& canvasRect, double cornerRadius,
                      double intensity) {
    // Intensities above 1 count as 1. Zero skips the work, and callers pass zero when there is no
    // background, which keeps a transparent export free of shadow.
    const double a = std::clamp(intensity, 0.0, 1.0);
    if (a == 0 || imageRect.width() <= 0 || imageRect.height() <= 0)
        return;
    // Caps the radius at half the shorter side and raises a negative one to 0: a 100 by 40 image
    // with radius 30 gets 20.
    const double r =
        std::min(0.5 * std::min(imageRect.width(), imageRect.height()), std::max(cornerRadius, 0.0));
    QPainterPath rounded;
    rounded.addRoundedRect(imageRect, r, r);
    QPainterPath outside;
    outside.addRect(canvasRect);
    outside.addPath(rounded);
    // Under the odd-even rule the rounded image area lies inside both shapes and so falls outside
    // the path, leaving just its surroundings to draw in.
    outside.setFillRule(Qt::OddEvenFill);
    p.save();
    // The shadow can only show outside the image, so a transparent image never shows a dark fill.
    p.setClipPath(outside, Qt::IntersectClip);
    // Shadow offset and blur are in device pixels, as a bitmap context's shadow is.
    CanvasPainting::drawWithShadow(p,
                                   {QPointF(0, -shadowOffsetY), shadowRadius, QColor::fromRgbF(0, 0, 0, a)},
                                   imageRect, [&](QPainter& q) {
                                       q.setRenderHint(QPainter::Antialiasing, true);
                                       q.fillPath(rounded, Qt::black);
                                   });
    p.restore();
}

// The two providers capture copies of the snapshot's image maps, but context is a plain pointer to
// the painter, so the renderer may be used only while that painter is alive.
AnnotationRenderer exportRenderer(QPainter& p, const AnnotateRenderSnapshot& snapshot) {
    AnnotationRenderer renderer;
    renderer.context = &p;
    renderer.sourceImage = snapshot.sourceImage;
    renderer.embeddedImageProvider = [images = snapshot.embeddedImages](const QUuid& id) {
        return images.value(id);
    };
    renderer.embeddedCGImageProvider = [images = snapshot.embeddedCGImages](const QUuid& id) {
        return images.value(id);
    };
    return renderer;
}

// Normalising lets a rectangle with negative width or height take part. The strict comparisons
// mean that shapes which merely touch do not overlap, while a vertical line of zero width at x =
// 50 still meets a crop from 0 to 100. QRectF::intersects would reject that line as empty.
bool intersects(const QRectF& a, const QRectF& b) {
    const QRectF x = a.normalized(), y = b.normalized();
    return x.left() < y.right() && y.left() < x.right() && x.top() < y.bottom() && y.top() < x.bottom();
}

// Whether anything the item draws lies in the crop: a stroke's extent is its path's, not its box's.
bool reachesCrop(const AnnotationItem& item, const std::optional<QRectF>& crop) {
    return !crop || intersects(item.selectionBounds(), *crop);
}

// The item stays in image space and the painter moves instead, so that a blur samples the source
// image under the item wherever the image lands on the canvas.
void drawOffset(QPainter& p, const AnnotationRenderer& renderer, const AnnotationItem& item, QPointF offset) {
    p.save();
    p.translate(offset);
    renderer.draw(item);
    p.restore();
}

} // namespace

namespace AnnotateExporter {

QString editorModeRaw(AnnotateEditorMode mode) {
    switch (mode) {
    case AnnotateEditorMode::annotate:
        return QStringLiteral("annotate");
    case AnnotateEditorMode::mockup:
        return QStringLiteral("mockup");
    case AnnotateEditorMode::preview:
        return QStringLiteral("preview");
    }
    return {};
}

// Blurs first and then adjusts saturation and brightness pixel by pixel. The conversion to
// premultiplied format is required, because the loop reads rows as QRgb and divides the colours by
// alpha. A null source gives a null image.
QImage makeBlurredBackgroundImage(const QImage& source, BlurredBackgroundEffect effect) {
    if (source.isNull())
        return {};
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ImageFilters::shared().gaussianBlur(image, blurRadius(effect), 0, ImageFilters::Border::replicate);
    const double sat = saturation(effect), bright = brightness(effect);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(row[x]);
            if (a == 0)
                continue;
            // Undoes the premultiplication before the colour arithmetic: red 64 at alpha 128 is
            // 0.5 of full red. Fully transparent pixels were skipped above, as they hold no colour
            // and alpha is the divisor.
            const double k = 255.0 / a;
            double r = qRed(row[x]) * k / 255, g = qGreen(row[x]) * k / 255, b = qBlue(row[x]) * k / 255;
            const double luma = 0.2125 * r + 0.7154 * g + 0.0721 * b;
            // Saturation scales each channel's distance from the pixel's luma, so 0 gives grey and
            // 1 changes nothing. With luma 0.4, red 0.6, saturation 1.5 and brightness 0.05, red
            // becomes 0.4 + 0.3 + 0.05 = 0.75. The clamp also keeps a channel from exceeding alpha
            // when it is premultiplied again.
            r = std::clamp(luma + (r - luma) * sat + bright, 0.0, 1.0);
            g = std::clamp(luma + (g - luma) * sat + bright, 0.0, 1.0);
            b = std::clamp(luma + (b - luma) * sat + bright, 0.0, 1.0);
            row[x] = qRgba(int(std::lround(r * a)), int(std::lround(g * a)), int(std::lround(b * a)), a);
        }
    }
    return image;
}

// A Blurred style that supports the effect is active whatever the switch says;
// isBlurredBackgroundEnabled decides for the other supporting styles.
bool isBlurredBackgroundEffectActive(const AnnotationCanvasEffects& effects) {
    if (!effects.backgroundStyle.supportsBlurredBackgroundEffect())
        return false;
    if (effects.backgroundStyle.as<BackgroundStyle::Blurred>())
        return true;
    return effects.isBlurredBackgroundEnabled;
}

// Combine mode returns early: it keeps its padding even without a background and ignores aspect
// ratio and alignment, so 300 by 200 content with padding 20 gives 340 by 240. Otherwise a missing
// background drops the padding before canvasSize is asked.
QSizeF flatCanvasSize(const AnnotateRenderSnapshot& snapshot) {
    const QSizeF source = snapshot.sourceImage ? snapshot.sourceImage->deviceIndependentSize() : QSizeF();
    QRectF content = snapshot.cropRect.value_or(QRectF(QPointF(0, 0), source));
    double padding = snapshot.backgroundStyle.isNone() ? 0 : snapshot.padding;
    if (snapshot.isCombineMode) {
        content = snapshot.effectiveContentBounds;
        padding = snapshot.padding;
        return {content.width() + 2 * padding, content.height() + 2 * padding};
    }
    // renderCanvasEffects passes the same 40 for an image that is not centred; the two must agree
    // for both paths to give the same canvas size.
    const double space = snapshot.imageAlignment == ImageAlignment::center ? 0 : 40;
    return canvasSize(snapshot.aspectRatio, content.size(), padding, space, snapshot.aspectRatioOrientation);
}

// Paints in a fixed order: background, shadow, source image, spotlight overlay, then the other
// annotations as renderOrdered sorts them. The result is empty without a source image or when the
// bitmap cannot be created.
std::optional<QImage> renderFlatFinalImage(const AnnotateRenderSnapshot& snapshot) {
    if (!snapshot.sourceImage)
        return std::nullopt;
    QElapsedTimer timer;
    timer.start();
    const auto embedded =
        std::count_if(snapshot.annotations.begin(), snapshot.annotations.end(),
                      [](const auto& a) { return a.type.kind() == AnnotationType::Kind::embeddedImage; });
    logDebug(category, QStringLiteral("Rendering final image"),
             LogContext{{QStringLiteral("annotations"), QString::number(snapshot.annotations.size())},
                        {QStringLiteral("hasCrop"),
                         snapshot.cropRect ? QStringLiteral("true") : QStringLiteral("false")},
                        {QStringLiteral("background"), describe(snapshot.backgroundStyle)}});
    const QImage& source = *snapshot.sourceImage;
    const QSizeF sourcePoints = source.deviceIndependentSize();
    const QRectF content = snapshot.isCombineMode
                               ? snapshot.effectiveContentBounds
                               : snapshot.cropRect.value_or(QRectF(QPointF(0, 0), sourcePoints));
    const QSizeF size = flatCanvasSize(snapshot);
    const QString outputSize = LogText::size(size);
    // Also called when the canvas could not be made, so this log entry marks the end of the work
    // and not its success.
    auto completed = [&] {
        logDebug(category, QStringLiteral("Render final image completed"),
                 LogContext{{QStringLiteral("mode"), editorModeRaw(snapshot.editorMode)},
                            {QStringLiteral("annotations"), QString::number(snapshot.annotations.size())},
                            {QStringLiteral("embeddedLayers"), QString::number(embedded)},
                            {QStringLiteral("outputSize"), outputSize},
                            {QStringLiteral("durationMs"), QString::number(timer.elapsed())}});
    };
    auto canvas = makeCanvas(size, ImageFileEncoding::sourceImageScale(source));
    if (!canvas) {
        completed();
        return std::nullopt;
    }
    {
        // The enclosing block destroys the painter before the image is returned, because QImage
        // makes a deep copy when it is copied while being painted on.
        QPainter p(&canvas->image);
        beginYUp(p, *canvas);
        const bool effectActive = snapshot.isBlurredBackgroundEffectActive;
        const BackgroundStyle& style = snapshot.backgroundStyle;
        if (!drawBackgroundWithoutImage(p, style, effectActive, snapshot.blurredBackgroundEffect, size) &&
            snapshot.resolvedBackgroundImage) {
            // A Blurred style is tinted regardless of the effect flag. The resolved image is drawn
            // as it comes, with no blur applied here.
            const bool tinted = style.as<BackgroundStyle::Blurred>() || effectActive;
            drawStretchedBackgroundImage(p, *snapshot.resolvedBackgroundImage, tinted,
                                         snapshot.blurredBackgroundEffect, size);
        }
        // The spare space around the content. Combine mode halves it on both axes, which matches
        // the equal padding of flatCanvasSize, and does not consult the alignment.
        const double dx = size.width() - content.width(), dy = size.height() - content.height();
        const QPointF origin = snapshot.isCombineMode
                                   ? QPointF(dx / 2, dy / 2)
                                   : destinationOrigin(content.size(), size, snapshot.imageAlignment);
        const QRectF imageRect(origin, content.size());
        const QRectF canvasRect(QPointF(0, 0), size);
        // Must come before the corner clip below, which would cut away the shadow outside the
        // image.
        drawCanvasShadow(p, imageRect, canvasRect, snapshot.cornerRadius,
                         style.isNone() ? 0 : snapshot.shadowIntensity);
        p.save();
        if (snapshot.cornerRadius > 0) {
            QPainterPath clip;
            clip.addRoundedRect(imageRect, snapshot.cornerRadius, snapshot.cornerRadius);
            p.setClipPath(clip, Qt::IntersectClip);
        }
        drawSourceImage(p, source, content, origin);
        // Lifts the corner clip after the source image, so that annotations may extend over the
        // rounded corners and the padding. In combine mode the clip stays on for the annotations
        // too. The new save pairs with the restore at the end.
        if (!snapshot.isCombineMode) {
            p.restore();
            p.save();
        }
        // Takes image coordinates to canvas coordinates. With content starting at (10, 20) and an
        // origin of (40, 40), the shift is (30, 20).
        const double tx = origin.x() - content.left(), ty = origin.y() - exportMinY(content);
        // Spotlights are collected for a single overlay call beneath the other annotations, which
        // is why the later loop skips them. Their bounds are shifted here, whereas the other items
        // stay in image space and the painter moves.
        QList<SpotlightRegion> spotlights;
        for (const auto& item : snapshot.annotations) {
            if (item.type.kind() != AnnotationType::Kind::spotlight)
                continue;
            spotlights.append({item.bounds.translated(tx, ty), item.properties.cornerRadius,
                               item.properties.spotlightOpacity, item.properties.strokeColor,
                               item.properties.strokeWidth, item.properties.lineStyle});
        }
        SpotlightCompositor::drawOverlay(spotlights, std::nullopt, imageRect, p);
        const AnnotationRenderer renderer = exportRenderer(p, snapshot);
        for (const auto& item : renderOrdered(snapshot.annotations)) {
            if (item.type.kind() == AnnotationType::Kind::spotlight)
                continue;
            if (!reachesCrop(item, snapshot.cropRect))
                continue;
            drawOffset(p, renderer, item, QPointF(tx, ty));
        }
        p.restore();
    }
    completed();
    return canvas->image;
}

// Produces just the cropped source with its annotations; padding, background, shadow and rounded
// corners are left to compositeMockupImage. Spotlights get no overlay pass here and go through the
// renderer in order with the other items.
std::optional<QImage> renderMockupFlatImage(const AnnotateRenderSnapshot& snapshot) {
    if (!snapshot.sourceImage)
        return std::nullopt;
    const QImage& source = *snapshot.sourceImage;
    const QRectF r = snapshot.cropRect.value_or(QRectF(QPointF(0, 0), source.deviceIndependentSize()));
    auto canvas = makeCanvas(r.size(), ImageFileEncoding::sourceImageScale(source));
    if (!canvas)
        return std::nullopt;
    QPainter p(&canvas->image);
    beginYUp(p, *canvas);
    drawSourceImage(p, source, r, QPointF(0, 0));
    const AnnotationRenderer renderer = exportRenderer(p, snapshot);
    for (const auto& item : renderOrdered(snapshot.annotations)) {
        if (!reachesCrop(item, snapshot.cropRect))
            continue;
        // The crop's lower-left corner becomes the canvas origin, so a crop starting at (10, 20)
        // shifts the items by (-10, -20).
        drawOffset(p, renderer, item, QPointF(-r.left(), -exportMinY(r)));
    }
    // The painter is still in scope at the return, so it is ended by hand before the image is
    // copied out.
    p.end();
    return canvas->image;
}

// Returns top left, top right, bottom right and bottom left, relative to the image's centre;
// compositeMockupImage lists its source corners in the same order. The turns are applied about the
// vertical axis, then the horizontal one, and in the plane last, and changing that order changes
// the shape.
std::array<QPointF, 4> mockupQuad(QSizeF size, double rotationX, double rotationY, double rotationZ,
                                  double perspective) {
    const double w = size.width(), h = size.height();
    const double toRadians = std::numbers::pi / 180;
    const double ay = rotationY * toRadians, ax = rotationX * toRadians, az = rotationZ * toRadians;
    // A larger perspective value brings the eye closer: a 400 by 300 image at 0.5 is seen from
    // 800. Zero or less switches perspective off, with a distance of 0 as the mark for it.
    const double distance = perspective > 0 ? std::max(w, h) / perspective : 0;
    // Corners in a y-down space centred on the image, z towards the viewer.
    const std::array<QPointF, 4> corners{QPointF(-w / 2, -h / 2), QPointF(w / 2, -h / 2),
                                         QPointF(w / 2, h / 2), QPointF(-w / 2, h / 2)};
    std::array<QPointF, 4> out;
    for (size_t i = 0; i < 4; ++i) {
        double x = corners[i].x(), y = corners[i].y(), z = 0;
        // About the vertical axis: the right edge (x > 0) moves away (z < 0) for a positive angle.
        const double x1 = x * std::cos(ay) + z * std::sin(ay);
        const double z1 = -x * std::sin(ay) + z * std::cos(ay);
        // About the horizontal axis: the top edge (y < 0) moves away for a positive angle.
        const double y2 = y * std::cos(ax) - z1 * std::sin(ax);
        const double z2 = y * std::sin(ax) + z1 * std::cos(ax);
        x = x1;
        y = y2;
        z = z2;
        // Corners nearer the viewer grow and farther ones shrink: at distance 800, z = 200 scales
        // by about 1.33 and z = -200 by 0.8. The lower bound keeps the divisor positive if a
        // corner reaches or passes the eye.
        const double k = distance > 0 ? distance / std::max(distance - z, 1e-6) : 1;
        const double px = x * k, py = y * k;
        // Turns the already projected point, so this angle changes no depth. With y pointing down,
        // a positive angle turns clockwise on screen.
        out[i] = QPointF(px * std::cos(az) - py * std::sin(az), px * std::sin(az) + py * std::cos(az));
    }
    return out;
}

std::optional<QImage> compositeMockupImage(const QImage& flatImage, const AnnotateRenderSnapshot& snapshot) {
    const QSizeF imageSize = flatImage.deviceIndependentSize();
    // Adds 50 points a side beyond any padding as room for tilted corners and the shadow; what
    // reaches further is cut off by the bitmap. A 400 point wide image with padding 40 gives 580
    // points, or 1160 pixels at the fixed scale of 2, whatever the source's own scale is.
    const double extra = snapshot.backgroundStyle.isNone() ? 100 : 2 * snapshot.padding + 100;
    const QSizeF size(imageSize.width() + extra, imageSize.height() + extra);
    auto canvas = makeCanvas(size, 2);
    if (!canvas || flatImage.isNull())
        return std::nullopt;
    QPainter p(&canvas->image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF frame(QPointF(0, 0), size);
    // The background layer, y down (top leading to bottom trailing).
    const BackgroundStyle& style = snapshot.backgroundStyle;
    const QColor fallback = QColor::fromRgbF(0.5, 0.5, 0.5, 0.3);
    auto tintIfActive = [&](bool active) {
        if (active)
            drawTint(p, snapshot.blurredBackgroundEffect, frame);
    };
    if (const auto* g = style.as<BackgroundStyle::Gradient>()) {
        const auto c = colors(g->preset);
        QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
        gradient.setColorAt(0, c[0]);
        gradient.setColorAt(1, c[1]);
        p.fillRect(frame, gradient);
    } else if (auto preset = style.wallpaperPreset()) {
        const auto c = colors(*preset);
        QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
        gradient.setColorAt(0, c[0]);
        gradient.setColorAt(0.5, c[1]);
        gradient.setColorAt(1, c[2]);
        p.fillRect(frame, gradient);
    } else if (const auto* s = style.as<BackgroundStyle::SolidColor>()) {
        // A plain colour has nothing to blur, so the effect's brightness is added straight to its
        // channels, clamped to the range QColor accepts. Alpha is kept, and the tint follows as
        // for an image.
        QColor c = s->color.toRgb();
        if (snapshot.isBlurredBackgroundEffectActive) {
            const double b = brightness(snapshot.blurredBackgroundEffect);
            c.setRgbF(std::clamp(c.redF() + b, 0.0, 1.0), std::clamp(c.greenF() + b, 0.0, 1.0),
                      std::clamp(c.blueF() + b, 0.0, 1.0), c.alphaF());
        }
        p.fillRect(frame, c);
        tintIfActive(snapshot.isBlurredBackgroundEffectActive);
    } else if (!style.isNone()) {
        if (const auto& image = snapshot.resolvedBackgroundImage; image && !image->isNull()) {
            // Aspect fill.
            const QSizeF is = image->deviceIndependentSize();
            // The larger ratio makes the image cover both sides. A 100 by 100 image on a 300 by
            // 200 canvas scales by 3 to 300 by 300, and the clip cuts 50 points from its top and
            // bottom.
            const double k = std::max(size.width() / is.width(), size.height() / is.height());
            const QSizeF filled = is * k;
            p.save();
            p.setClipRect(frame);
            p.drawImage(
                QRectF(QPointF((size.width() - filled.width()) / 2, (size.height() - filled.height()) / 2),
                       filled),
                *image);
            p.restore();
            tintIfActive(style.as<BackgroundStyle::Blurred>() || snapshot.isBlurredBackgroundEffectActive);
        } else {
            // A style that needs an image gets this translucent grey when none was resolved or the
            // resolved one is null.
            p.fillRect(frame, fallback);
        }
    }
    // The tilted image with its rounded corners and shadow.
    const auto quad = mockupQuad(imageSize, snapshot.mockupRotationX, snapshot.mockupRotationY,
                                 snapshot.mockupRotationZ, snapshot.mockupPerspective);
    // mockupQuad works around zero, so the frame's centre is added to place the shape in the
    // middle of the canvas.
    QPolygonF target;
    for (const QPointF& corner : quad)
        target << corner + frame.center();
    QTransform projection;
    // Four corners: the closed polygon of a QRectF has five points, which quadToQuad refuses.
    const QPolygonF source{QPointF(0, 0), QPointF(imageSize.width(), 0),
                           QPointF(imageSize.width(), imageSize.height()), QPointF(0, imageSize.height())};
    // Without a usable projection the canvas is returned with its background alone.
    if (!QTransform::quadToQuad(source, target, projection))
        return canvas->image;
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), imageSize), snapshot.cornerRadius, snapshot.cornerRadius);
    // The projected outline serves both as the shadow's bounds and as the clip. The offset and
    // radius below are doubled because the canvas has 2 pixels to a point and the shadow is
    // measured in device pixels.
    const QPainterPath projected = projection.map(rounded);
    // The mockup's shadow: its radius is the blur, its offset points y downward.
    CanvasPainting::drawWithShadow(
        p,
        {QPointF(snapshot.mockupShadowOffsetX * 2, -snapshot.mockupShadowOffsetY * 2),
         snapshot.mockupShadowRadius * 2,
         QColor::fromRgbF(0, 0, 0, std::clamp(snapshot.shadowIntensity, 0.0, 1.0))},
        projected.boundingRect(), [&](QPainter& q) {
            q.setRenderHint(QPainter::Antialiasing, true);
            q.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // The outline is already in canvas coordinates, so the clip must be set before the
            // projection is applied, or it would be projected twice. Passing true combines the
            // projection with the transform q already has instead of replacing it.
            q.setClipPath(projected, Qt::IntersectClip);
            q.setTransform(projection, true);
            q.drawImage(QRectF(QPointF(0, 0), imageSize), flatImage);
        });
    p.end();
    return canvas->image;
}

// Every mode but mockup takes the flat path, preview included. A failed flat layer ends the mockup
// before any background is drawn.
std::optional<QImage> renderFinalImage(const AnnotateRenderSnapshot& snapshot) {
    if (snapshot.editorMode != AnnotateEditorMode::mockup)
        return renderFlatFinalImage(snapshot);
    logDebug(category, QStringLiteral("Rendering mockup image"));
    const auto flat = renderMockupFlatImage(snapshot);
    if (!flat)
        return std::nullopt;
    return compositeMockupImage(*flat, snapshot);
}

// Puts a bare image on a canvas, with no crop or annotations. A background file is read and
// blurred during the call, so it can take a while on the calling thread. If the file cannot be
// read, the surroundings stay transparent but for the shadow.
std::optional<QImage> renderCanvasEffects(const QImage& sourceImage, const AnnotationCanvasEffects& effects) {
    if (sourceImage.isNull())
        return std::nullopt;
    QElapsedTimer timer;
    timer.start();
    const QSizeF s = sourceImage.deviceIndependentSize();
    const double padding = effects.backgroundStyle.isNone() ? 0 : effects.padding;
    const double space = effects.imageAlignment == ImageAlignment::center ? 0 : 40;
    const QSizeF size = canvasSize(effects.aspectRatio, s, padding, space, effects.aspectRatioOrientation);
    auto completed = [&] {
        logDebug(category, QStringLiteral("Render canvas effects completed"),
                 LogContext{{QStringLiteral("background"), describe(effects.backgroundStyle)},
                            {QStringLiteral("outputSize"), LogText::size(size)},
                            {QStringLiteral("durationMs"), QString::number(timer.elapsed())}});
    };
    auto canvas = makeCanvas(size, ImageFileEncoding::sourceImageScale(sourceImage));
    if (!canvas) {
        completed();
        return std::nullopt;
    }
    {
        QPainter p(&canvas->image);
        beginYUp(p, *canvas);
        const bool active = isBlurredBackgroundEffectActive(effects);
        const BackgroundStyle& style = effects.backgroundStyle;
        if (!drawBackgroundWithoutImage(p, style, active, effects.blurredBackgroundEffect, size)) {
            if (auto url = style.blurredEffectImageURL()) {
                const bool blurred = style.as<BackgroundStyle::Blurred>() != nullptr;
                // The file is decoded inside the callback, so the image is complete in memory when
                // the scoped access ends.
                QImage image = SandboxFileAccessManager::shared().withScopedAccess(
                    *url, [&] { return QImageReader(url->toLocalFile()).read(); });
                // Blurring comes before stretching, so the radius applies to the file's own pixels
                // and the same effect looks finer on a larger picture.
                if (!image.isNull() && (blurred || active))
                    image = makeBlurredBackgroundImage(image, effects.blurredBackgroundEffect);
                if (!image.isNull())
                    drawStretchedBackgroundImage(p, image, blurred || active, effects.blurredBackgroundEffect,
                                                 size);
            }
        }
        const QPointF origin = destinationOrigin(s, size, effects.imageAlignment);
        const QRectF imageRect(origin, s);
        drawCanvasShadow(p, imageRect, QRectF(QPointF(0, 0), size), effects.cornerRadius,
                         style.isNone() ? 0 : effects.shadowIntensity);
        p.save();
        if (effects.cornerRadius > 0) {
            QPainterPath clip;
            clip.addRoundedRect(imageRect, effects.cornerRadius, effects.cornerRadius);
            p.setClipPath(clip, Qt::IntersectClip);
        }
        drawSourceImage(p, sourceImage, QRectF(QPointF(0, 0), s), origin);
        p.restore();
    }
    completed();
    return canvas->image;
}

// Access is requested for the folder and not just the file, as an atomic write puts a temporary
// file beside the target and renames it. The capture history hears of the change only after a
// successful write.
std::expected<void, FileOperationError> writeImageData(const QByteArray& bytes, const QUrl& target) {
    const QString path = target.toLocalFile();
    const auto written = SandboxFileAccessManager::shared().withScopedAccess(
        QUrl::fromLocalFile(QFileInfo(path).absolutePath()),
        [&] { return FileOperations::writeAtomically(path, bytes); });
    if (written)
        CaptureHistoryStore::shared().markFileChanged(target);
    return written;
}

void logWriteFailure(const QString& message, const FileOperationError& error) {
    DiagnosticLogger::shared().logError(
        category, DiagnosticError(QStringLiteral("FileOperations"), qint64(error.code), error.message),
        message);
}

namespace {
// The in-place saves' write: silent, a failure only logged.
bool writeBackgroundSave(const std::optional<QByteArray>& bytes, const QUrl& target) {
    // Missing bytes mean that encoding gave nothing; the target is then left untouched.
    if (!bytes)
        return false;
    const auto written = writeImageData(*bytes, target);
    if (!written) {
        logWriteFailure(QStringLiteral("Background save failed"), written.error());
        return false;
    }
    return true;
}
} // namespace

// Encodes and writes on the calling thread, returning when both are done; saveToFileOffMain moves
// the encoding to a worker.
bool saveToFile(const QImage& image, const QUrl& target) {
    const QString path = target.toLocalFile();
    logInfo(category, QStringLiteral("Background save"),
            LogContext{{QStringLiteral("file"), QFileInfo(path).fileName()}});
    return writeBackgroundSave(AnnotateSourceWriting::encodedForFile(image, target), target);
}

// The parameters are taken by value because the coroutine can outlive the call that started it,
// and references could dangle after the co_await.
QCoro::Task<bool> saveToFileOffMain(QImage image, QUrl target) {
    const QString path = target.toLocalFile();
    auto encoding = QtConcurrent::run([image = std::move(image), path, target] {
        logInfo(category, QStringLiteral("Background save"),
                LogContext{{QStringLiteral("file"), QFileInfo(path).fileName()}});
        return AnnotateSourceWriting::encodedForFile(image, target);
    });
    // Only the encoding runs on the pool. QCoro resumes on the thread that awaited, so the write
    // and the history update happen there.
    const std::optional<QByteArray> bytes = co_await encoding;
    co_return writeBackgroundSave(bytes, target);
}

// Combine mode ignores the source and uses the local time to the second, so two names made within
// one second are the same. A name taken from a source loses just its last suffix and gets no new
// extension: shot.v2.png gives shot.v2_annotated.
QString generateFileName(const std::optional<QUrl>& source, bool isCombine) {
    if (isCombine)
        return QStringLiteral("combined-%1.png")
            .arg(QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"));
    if (!source)
        return L10n::AnnotateUI::defaultAnnotatedFileName();
    return QFileInfo(source->toLocalFile()).completeBaseName() + QStringLiteral("_annotated");
}

// JPEG cannot hold transparency, so a cutout saved as one needs the user's consent. The suffix is
// lowered first, so JPG matches too. When nothing needs asking, proceed runs before this function
// returns, and the caller must be ready for that.
void confirmTransparencyLossIfNeeded(bool isCutoutApplied, const QUrl& target, SaveDialogs& dialogs,
                                     QWidget* window, EditorAnswer<bool> proceed) {
    const QString extension = QFileInfo(target.path()).suffix().toLower();
    if (!isCutoutApplied || (extension != u"jpg" && extension != u"jpeg"))
        proceed(true);
    else
        dialogs.confirmJPEGFlattening(window, std::move(proceed));
}

} // namespace AnnotateExporter
