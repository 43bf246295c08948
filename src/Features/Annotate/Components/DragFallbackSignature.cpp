/*
 * Boils the editor state down to strings and whole numbers that can be compared field by field.
 * Measurements are rounded to a fixed grid, colours, shapes and styles become tagged text, and
 * images are named by cache key and size. `of` gathers it all from the state, using the smaller
 * helpers for each part. Two signatures are equal only if every field matches, including the order
 * of the annotations.
 */
#include "Features/Annotate/Components/DragFallbackSignature.h"

#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Shared/Models/RGBAColor.h"

#include <QStringList>

#include <cmath>

namespace {

QString number(qint64 v) {
    return QString::number(v);
}

// An empty list gives an empty string, and the order of the points counts.
QString points(const QList<QPointF>& list) {
    QStringList parts;
    parts.reserve(list.size());
    for (const auto& p : list)
        parts << DragFallbackSignature::pointSignature(p);
    return parts.join(u';');
}

} // namespace

// Differences well below 0.0001 usually vanish here, so floating-point noise does not make two
// equal documents look different. For example 12.34567 becomes 123457.
qint64 DragFallbackSignature::quantize(double value) {
    return static_cast<qint64>(std::llround(value * 10000));
}

// The point (1.5, 2) gives "15000,20000".
QString DragFallbackSignature::pointSignature(QPointF p) {
    return number(quantize(p.x())) + u',' + number(quantize(p.y()));
}

QString DragFallbackSignature::rectSignature(const QRectF& r) {
    // A rectangle dragged out backwards must match the same area dragged forwards: origin (10, 10)
    // with size −4 × −4 becomes origin (6, 6) with size 4 × 4, giving "60000,60000,40000,40000".
    const QRectF s = r.normalized();
    return QStringList{number(quantize(s.x())), number(quantize(s.y())), number(quantize(s.width())),
                       number(quantize(s.height()))}
        .join(u',');
}

std::optional<QString> DragFallbackSignature::imageIdentity(const SharedImage& image) {
    if (!image)
        return std::nullopt;
    // The size is in device-independent units, so a 200 × 100 pixel image with a device pixel
    // ratio of 2 enters as "1000000x500000". The same pixels shown at another ratio therefore give
    // another identity.
    const QSizeF size = image->deviceIndependentSize();
    return QString::number(static_cast<quint64>(image->cacheKey())) + u'|' + number(quantize(size.width())) +
           u'x' + number(quantize(size.height()));
}

// Records the source image and the effective one separately, next to the URL and the cut-out flag,
// so replacing either image shows up even while the URL stays the same. A missing part is written
// as "nil", which keeps the other parts in place.
QString DragFallbackSignature::sourceIdentityOf(const AnnotateState& state) {
    const auto url = state.sourceURL();
    return (url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("nil")) + u'|' +
           imageIdentity(state.sourceImage()).value_or(QStringLiteral("nil")) + u'|' +
           imageIdentity(state.effectiveSourceImage()).value_or(QStringLiteral("nil")) +
           QStringLiteral("|cutout=") +
           (state.isCutoutApplied() ? QStringLiteral("true") : QStringLiteral("false"));
}

QString DragFallbackSignature::colorSignature(const QColor& color) {
    const auto rgba = RGBAColor::from(color);
    // A colour that does not convert still gets a usable signature: its #AARRGGBB name if it is
    // valid, or one fixed word if it is not.
    if (!rgba)
        return color.isValid() ? color.name(QColor::HexArgb) : QStringLiteral("invalid");
    return QStringList{number(quantize(rgba->red)), number(quantize(rgba->green)),
                       number(quantize(rgba->blue)), number(quantize(rgba->alpha))}
        .join(u',');
}

// The leading tag keeps styles apart that hold the same value, such as a wallpaper and a blurred
// background with one URL. Pictures enter by URL alone, and a style that matches none of the cases
// is written as "none".
QString DragFallbackSignature::backgroundStyleSignature(const BackgroundStyle& style) {
    if (const auto* g = style.as<BackgroundStyle::Gradient>())
        return QStringLiteral("gradient|") + toRaw(g->preset);
    if (const auto* w = style.as<BackgroundStyle::Wallpaper>())
        return QStringLiteral("wallpaper|") + w->url.toString(QUrl::FullyEncoded);
    if (const auto* b = style.as<BackgroundStyle::Blurred>())
        return QStringLiteral("blurred|") + b->url.toString(QUrl::FullyEncoded);
    if (const auto* s = style.as<BackgroundStyle::SolidColor>())
        return QStringLiteral("solid|") + colorSignature(s->color);
    return QStringLiteral("none");
}

QString DragFallbackSignature::annotationTypeSignature(const AnnotationType& type) {
    using T = AnnotationType;
    // Each payload type gets its own tag, so a path and a highlight through the same points
    // differ. A line from (0, 0) to (10, 5) gives "line|0,0|100000,50000". Shapes that write only
    // their tag, such as the rectangle and oval, get their geometry from the bounds in
    // `annotationSignature`. The final else takes every type not named above it, so a new payload
    // type needs its own branch before that one or it will be signed as a spotlight.
    return std::visit(
        [](const auto& v) -> QString {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, T::Path>)
                return QStringLiteral("path|") + points(v.points);
            else if constexpr (std::is_same_v<V, T::Arrow>) {
                const auto& g = v.geometry;
                // An arrow without a control point writes "nil", so the type and heads after it
                // stay in their positions.
                const auto control = g.resolvedControlPoint();
                // Type and heads change the drawing as much as the ends do.
                return QStringList{QStringLiteral("arrow"),
                                   pointSignature(g.start()),
                                   pointSignature(g.end()),
                                   toRaw(g.style()),
                                   control ? pointSignature(*control) : QStringLiteral("nil"),
                                   toRaw(g.arrowType()),
                                   toRaw(g.startHead()),
                                   toRaw(g.endHead())}
                    .join(u'|');
            } else if constexpr (std::is_same_v<V, T::Line>)
                return QStringLiteral("line|") + pointSignature(v.start) + u'|' + pointSignature(v.end);
            else if constexpr (std::is_same_v<V, T::Text>)
                return QStringLiteral("text|") + v.text;
            else if constexpr (std::is_same_v<V, T::Highlight>)
                return QStringLiteral("highlight|") + points(v.points);
            else if constexpr (std::is_same_v<V, T::HighlightShapeFill>)
                return QStringLiteral("highlightShape|") + toRaw(v.shape);
            else if constexpr (std::is_same_v<V, T::Blur>)
                return QStringLiteral("blur|") + toRaw(v.type);
            else if constexpr (std::is_same_v<V, T::BlurStroke>)
                return QStringLiteral("blurStroke|") + toRaw(v.type) + u'|' + points(v.points);
            else if constexpr (std::is_same_v<V, T::Counter>)
                return QStringLiteral("counter|") + number(v.value);
            else if constexpr (std::is_same_v<V, T::Watermark>)
                return QStringLiteral("watermark|") + v.text;
            else if constexpr (std::is_same_v<V, T::EmbeddedImage>)
                return QStringLiteral("embeddedImage|") + v.assetId.toString(QUuid::WithoutBraces);
            else if constexpr (std::is_same_v<V, T::Rectangle>)
                return QStringLiteral("rectangle");
            else if constexpr (std::is_same_v<V, T::FilledRectangle>)
                return QStringLiteral("filledRectangle");
            else if constexpr (std::is_same_v<V, T::Oval>)
                return QStringLiteral("oval");
            else
                return QStringLiteral("spotlight");
        },
        type.payload());
}

// Joins the id, shape, bounds and styling in a fixed order. The id is part of it, so deleting an
// item and drawing an identical one with a new id changes the signature. A property added to the
// item that affects drawing has to be added here too, or a change to it goes unnoticed.
QString DragFallbackSignature::annotationSignature(const AnnotationItem& item) {
    const auto& p = item.properties;
    return QStringList{item.id.toString(QUuid::WithoutBraces),
                       annotationTypeSignature(item.type),
                       rectSignature(item.bounds),
                       colorSignature(p.strokeColor),
                       colorSignature(p.fillColor),
                       number(quantize(p.strokeWidth)),
                       number(quantize(p.cornerRadius)),
                       number(quantize(p.fontSize)),
                       p.fontName,
                       number(quantize(p.opacity)),
                       number(quantize(p.rotationDegrees)),
                       toRaw(p.watermarkStyle),
                       toRaw(p.textPresentation),
                       p.calloutTailTarget ? pointSignature(*p.calloutTailTarget) : QStringLiteral("nil"),
                       toRaw(p.lineStyle),
                       number(quantize(p.spotlightOpacity))}
        .join(u'|');
}

std::optional<DragFallbackSignature> DragFallbackSignature::of(const AnnotateState& state) {
    if (!state.sourceImage())
        return std::nullopt;
    // The canvas effects are read once, so all the effect fields below describe the same moment.
    const auto effects = state.canvasEffectsSnapshot();
    // Fields keep their defaults unless they are set below. The comparison covers every field of
    // the struct, but one that is never filled in here would match each time.
    DragFallbackSignature s;
    s.sourceIdentity = sourceIdentityOf(state);
    s.editorMode = AnnotateExporter::editorModeRaw(state.editorMode());
    // Without a crop the field stays empty, which differs from a crop that covers the whole image.
    if (const auto crop = state.cropRect())
        s.cropRect = rectSignature(*crop);
    s.backgroundStyle = backgroundStyleSignature(effects.backgroundStyle);
    s.isBlurredBackgroundEnabled = effects.isBlurredBackgroundEnabled;
    s.blurredBackgroundEffect = toRaw(effects.blurredBackgroundEffect);
    s.padding = quantize(effects.padding);
    s.inset = quantize(effects.inset);
    s.autoBalance = effects.autoBalance;
    s.shadowIntensity = quantize(effects.shadowIntensity);
    s.cornerRadius = quantize(effects.cornerRadius);
    s.imageAlignment = toRaw(effects.imageAlignment);
    s.aspectRatio = toRaw(effects.aspectRatio);
    s.aspectRatioOrientation = toRaw(effects.aspectRatioOrientation);
    s.isCombineMode = state.isCombineMode();
    s.contentBounds = rectSignature(state.effectiveContentBounds());
    s.mockupRotationX = quantize(state.mockup().mockupRotationX());
    s.mockupRotationY = quantize(state.mockup().mockupRotationY());
    s.mockupRotationZ = quantize(state.mockup().mockupRotationZ());
    s.mockupPerspective = quantize(state.mockup().mockupPerspective());
    s.mockupShadowIntensity = quantize(state.mockup().mockupShadowIntensity());
    s.mockupCornerRadius = quantize(state.mockup().mockupCornerRadius());
    s.mockupPadding = quantize(state.mockup().mockupPadding());
    const auto& items = state.annotations();
    s.annotations.reserve(items.size());
    for (const auto& item : items) {
        s.annotations << annotationSignature(item);
        // The annotation's own signature holds just the asset id, so the image behind the id is
        // recorded here as well. Swapping that image under the same id then changes the result,
        // and an id with no image enters as "nil".
        if (const auto* embedded = item.type.as<AnnotationType::EmbeddedImage>())
            s.embeddedAssets << embedded->assetId.toString(QUuid::WithoutBraces) + u'|' +
                                    imageIdentity(state.embeddedImageAssets().value(embedded->assetId))
                                        .value_or(QStringLiteral("nil"));
    }
    return s;
}
