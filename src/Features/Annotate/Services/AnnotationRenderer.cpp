/*
 * Paints finished annotations, and previews of those still being drawn, on a painter in image
 * points with y up. draw dispatches on an item's kind and drawCurrentStroke on the active tool;
 * both end in the same shape, path, arrow and watermark helpers. Text and bitmaps run y down, so
 * they pass through CanvasPainting's upright helpers. Blurs read the source bitmap, through the
 * cache manager when one is set. Helpers that change painter state save and restore it, except
 * clipToMosaicStroke, whose callers must do so.
 */
#include "Features/Annotate/Services/AnnotationRenderer.h"

#include "Features/Annotate/Services/BlurCacheManager.h"
#include "Features/Annotate/Services/BlurEffectRenderer.h"
#include "Features/Annotate/Services/CanvasPainting.h"
#include "Services/Annotation/HighlightShape.h"
#include "Services/Annotation/TagLabelGeometry.h"
#include "Services/Annotation/TextBubbleGeometry.h"
#include "Shared/Models/RGBAColor.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// What the editor's text layout uses: the narrowest text column and the tallest measured box.
constexpr double minContentWidth = 20;
constexpr double maxTextHeight = 2000;

const QColor systemGray = QColor::fromRgbF(0.5, 0.5, 0.5);

double minY(const QRectF& r) {
    return r.top();
}
double maxY(const QRectF& r) {
    return r.bottom();
}

// Takes the corners in any order, so a drag to the left or downwards still gives a positive size.
QRectF makeRect(QPointF a, QPointF b) {
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                  std::abs(b.y() - a.y()));
}

QPainterPath roundedRectPath(const QRectF& r, double cornerRadius) {
    // The radius stops at half the shorter side: a rectangle 40 by 10 asked for 8 gets 5. Zero or
    // a negative radius gives square corners.
    const double radius = std::max(0.0, std::min(cornerRadius, 0.5 * std::min(r.width(), r.height())));
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(r, radius, radius);
    else
        path.addRect(r);
    return path;
}

QColor withAlpha(QColor c, double alpha) {
    // QColor accepts alpha only from 0 to 1, so the value is clamped before it is set.
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// An invalid colour counts as clear, so an unset fill is treated like a transparent one.
bool isClear(const QColor& c) {
    return !c.isValid() || c.alpha() == 0;
}

struct LaidOutLine {
    QString text;
    QPointF baseline; // y down from the top of the text box
};

// Word-wrapped lines of `text` in a column `width` wide, in a y-down space from the box's top.
QList<LaidOutLine> layoutLines(const QString& text, const QFont& font, const QPaintDevice* device,
                               double width, double* height) {
    QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    QList<LaidOutLine> lines;
    const QFontMetricsF metrics(font, const_cast<QPaintDevice*>(device));
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set first: the text range, ascent and height read below depend on
        // where the line wraps.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        lines.append({text.mid(line.textStart(), line.textLength()), QPointF(0, y + line.ascent())});
        y += std::max(line.height(), metrics.lineSpacing());
        // Bounds the work for very long text. The line that crosses the limit is kept, so the
        // reported height can exceed it by that line.
        if (y > maxTextHeight)
            break;
    }
    layout.endLayout();
    if (height)
        *height = y;
    return lines;
}

} // namespace

namespace AnnotationFonts {

QFont font(const QString& name, double size, const QPaintDevice* device, bool bold) {
    // The family list is read once and reused by later calls. A name that is not in it falls back
    // to the system's general font.
    static const QStringList families = QFontDatabase::families();
    QFont f = families.contains(name, Qt::CaseInsensitive)
                  ? QFont(name)
                  : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Glyphs `size` user units tall whatever the device's resolution.
    const double dpi = device ? device->logicalDpiY() : 72;
    // A point is 1/72 inch, so a size of 24 on a 144 dpi device becomes 12 points, which covers 24
    // units. Without a device, points and units are equal. The floor is there because Qt rejects
    // point sizes of zero or less.
    f.setPointSizeF(std::max(size * 72.0 / (dpi > 0 ? dpi : 72), 0.1));
    f.setBold(bold);
    return f;
}

} // namespace AnnotationFonts

// Prefers sourceCGImage when it holds pixels, then sourceImage. With neither, the result is a null
// image that callers have to check for.
QImage AnnotationRenderer::sourceBitmap() const {
    if (sourceCGImage && !sourceCGImage->isNull())
        return *sourceCGImage;
    return sourceImage ? *sourceImage : QImage();
}

void AnnotationRenderer::strokeShape(const QPainterPath& path, const QColor& stroke, double width,
                                     LineDashStyle lineStyle, const std::optional<QColor>& fill) const {
    QPainter& p = *context;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The fill goes first, so that it does not cover the inner half of the outline.
    if (fill)
        p.fillPath(path, *fill);
    p.strokePath(path, CanvasPainting::pen(stroke, width, dashLengths(lineStyle, width)));
    p.restore();
}

void AnnotationRenderer::draw(const AnnotationItem& item) const {
    if (!context)
        return;
    const AnnotationProperties& props = item.properties;
    // A text under edit loses its bubble and glyphs here, and only the dot of a tag stays. The
    // kind is checked as well as the id.
    if (editingTextId && item.id == *editingTextId && item.type.kind() == AnnotationType::Kind::text) {
        if (auto anchor = item.tagAnchor())
            drawTagDot(*anchor, props);
        return;
    }
    using K = AnnotationType::Kind;
    const QRectF bounds = item.bounds;
    switch (item.type.kind()) {
    case K::path:
        return drawPath(item.type.as<AnnotationType::Path>()->points, false, props.strokeWidth,
                        props.strokeColor);
    case K::highlight:
        return drawPath(item.type.as<AnnotationType::Highlight>()->points, true, props.strokeWidth,
                        props.strokeColor);
    case K::arrow:
        return drawArrow(item.type.as<AnnotationType::Arrow>()->geometry, props.strokeWidth,
                         props.strokeColor, props.lineStyle);
    case K::line: {
        const auto* line = item.type.as<AnnotationType::Line>();
        QPainterPath path(line->start);
        path.lineTo(line->end);
        return strokeShape(path, props.strokeColor, props.strokeWidth, props.lineStyle, std::nullopt);
    }
    case K::text:
        return drawText(item.type.as<AnnotationType::Text>()->text, bounds, props);
    case K::highlightShape:
        return drawHighlightShape(item.type.as<AnnotationType::HighlightShapeFill>()->shape, bounds,
                                  props.strokeColor, props.opacity);
    case K::blur:
        return drawBlur(bounds, item.id, item.type.as<AnnotationType::Blur>()->type, props.strokeWidth);
    case K::blurStroke: {
        const auto* stroke = item.type.as<AnnotationType::BlurStroke>();
        // drawBlur covers the whole bounding box, and the clip cuts that down to the brushed
        // stroke. Without the restore, the clip would also cut off whatever is painted next.
        context->save();
        clipToMosaicStroke(stroke->points);
        drawBlur(bounds, item.id, stroke->type, props.strokeWidth);
        context->restore();
        return;
    }
    case K::counter:
        return drawCounter(item.type.as<AnnotationType::Counter>()->value, bounds, props);
    case K::watermark:
        return drawWatermark(item.type.as<AnnotationType::Watermark>()->text, bounds, props);
    case K::embeddedImage:
        return drawEmbeddedImage(item.type.as<AnnotationType::EmbeddedImage>()->assetId, item.id, bounds);
    case K::rectangle:
        return strokeShape(roundedRectPath(bounds, props.cornerRadius), props.strokeColor, props.strokeWidth,
                           props.lineStyle, std::nullopt);
    case K::filledRectangle:
        return strokeShape(roundedRectPath(bounds, props.cornerRadius), props.strokeColor, props.strokeWidth,
                           props.lineStyle, props.fillColor);
    case K::oval: {
        QPainterPath path;
        path.addEllipse(bounds);
        return strokeShape(path, props.strokeColor, props.strokeWidth, props.lineStyle, std::nullopt);
    }
    // A spotlight paints nothing here; the case keeps the switch explicit about it.
    case K::spotlight:
        return;
    }
}

void AnnotationRenderer::drawPath(const QList<QPointF>& points, bool isHighlight, double strokeWidth,
                                  const QColor& color) const {
    // A single point has no segment to stroke, so a press without movement paints nothing.
    if (points.size() < 2)
        return;
    QPainter& p = *context;
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The whole polyline at once, so a highlight's overlaps do not darken.
    p.setOpacity(isHighlight ? 0.4 : 1);
    // This tripling is why snapped bars store a third of their height as stroke width.
    p.strokePath(path, CanvasPainting::pen(color, isHighlight ? 3 * strokeWidth : strokeWidth));
    p.restore();
}

// Classic arrows are a stroked shaft with a separate shape at each end, and the line style applies
// to them alone. Other types fill one outline taken from taperedArrowPath.
void AnnotationRenderer::drawArrow(const ArrowGeometry& arrow, double strokeWidth, const QColor& color,
                                   LineDashStyle lineStyle) const {
    if (!arrow.isRenderable())
        return;
    QPainter& p = *context;
    // The margin leaves room for the heads, the thickness of the stroke and the shadow, all of
    // which reach past the arrow's bounds. A stroke width of 5 adds 60 on each side.
    const QRectF area = arrow.bounds().adjusted(-40 - strokeWidth * 4, -40 - strokeWidth * 4,
                                                40 + strokeWidth * 4, 40 + strokeWidth * 4);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (arrow.arrowType() == ArrowType::classic) {
        CanvasPainting::drawWithShadow(
            p, {QPointF(0, -1), 2, QColor::fromRgbF(0, 0, 0, 0.2)}, area, [&](QPainter& q) {
                QPainterPath shaft(arrow.start());
                const auto control = arrow.resolvedControlPoint();
                // A curve needs both a curved style and a control point; lacking either, the shaft
                // is straight.
                if (arrow.style() != ArrowStyle::straight && control)
                    shaft.quadTo(*control, arrow.end());
                else
                    shaft.lineTo(arrow.end());
                q.setRenderHint(QPainter::Antialiasing, true);
                q.strokePath(shaft,
                             CanvasPainting::pen(color, strokeWidth, dashLengths(lineStyle, strokeWidth)));
                drawArrowEndpoint(q, arrow.endHead(), arrow.end(), arrow.tangentAngleAtEnd(), strokeWidth,
                                  color);
                drawArrowEndpoint(q, arrow.startHead(), arrow.start(), arrow.tangentAngleAtStart(),
                                  strokeWidth, color);
            });
    } else {
        const QPainterPath outline = arrow.taperedArrowPath(strokeWidth);
        const bool outlined = arrow.arrowType() == ArrowType::outlined;
        CanvasPainting::drawWithShadow(
            p, {QPointF(0, -2), 4.5, QColor::fromRgbF(0, 0, 0, 0.3)}, area, [&](QPainter& q) {
                q.setRenderHint(QPainter::Antialiasing, true);
                // Painted before the fill, which then hides the inner half of this stroke. A
                // stroke width of 4 gives a pen of 3, so a white rim of 1.5 stays visible.
                if (outlined)
                    q.strokePath(outline, CanvasPainting::pen(Qt::white, 0.3 * strokeWidth + 1.8));
                QPainterPath filled = outline;
                // QPainterPath fills odd-even by default, which would leave holes where the
                // outline overlaps itself.
                filled.setFillRule(Qt::WindingFill);
                q.fillPath(filled, color);
            });
    }
    p.restore();
}

void AnnotationRenderer::drawArrowEndpoint(QPainter& p, ArrowEndpointStyle style, QPointF at, double theta,
                                           double strokeWidth, const QColor& color) {
    switch (style) {
    case ArrowEndpointStyle::none:
        return;
    case ArrowEndpointStyle::arrow: {
        // The legs grow with the stroke within limits: width 2 gives 12, width 4 gives 14 and
        // width 10 gives 24. They run back from the tip, 30 degrees to either side of the shaft,
        // so theta must point out of the arrow at this end.
        const double legs = std::clamp(3.5 * strokeWidth, 12.0, 24.0);
        const double a = 30 * std::numbers::pi / 180;
        QPainterPath chevron(at);
        chevron.lineTo(at - legs * QPointF(std::cos(theta - a), std::sin(theta - a)));
        chevron.moveTo(at);
        chevron.lineTo(at - legs * QPointF(std::cos(theta + a), std::sin(theta + a)));
        p.strokePath(chevron, CanvasPainting::pen(color, strokeWidth));
        return;
    }
    case ArrowEndpointStyle::circle: {
        // The disc is centred on the end point, so half of it reaches past the arrow. A stroke
        // width of 4 gives a radius of 7.6.
        const double r = std::clamp(1.9 * strokeWidth, 5.0, 14.0);
        QPainterPath disc;
        disc.addEllipse(at, r, r);
        p.fillPath(disc, color);
        return;
    }
    }
}

void AnnotationRenderer::drawHighlightShape(HighlightShape shape, const QRectF& rect, const QColor& color,
                                            double opacity) const {
    const QRectF r = rect.normalized();
    if (r.width() <= 0 || r.height() <= 0 || !context)
        return;
    context->save();
    context->setRenderHint(QPainter::Antialiasing, true);
    // The leading colons are needed: the new variable is already in scope in its own initializer
    // and would hide the function of the same name.
    QPainterPath path = ::path(shape, r);
    path.setFillRule(Qt::WindingFill);
    // The opacity goes into the colour's alpha, unlike freehand highlights, which use a fixed 0.4.
    context->fillPath(path, withAlpha(color, AnnotationProperties::clampedOpacity(opacity)));
    context->restore();
}

void AnnotationRenderer::drawCounter(qint64 value, const QRectF& boundsIn,
                                     const AnnotationProperties& props) const {
    QPainter& p = *context;
    const QRectF b = boundsIn.normalized();
    QRectF disc = b;
    // Bounds without an area are read as a centre point, and the disc takes the default diameter
    // for the stroke width.
    if (b.width() <= 0 || b.height() <= 0) {
        const double d = AnnotationProperties::counterDiameter(props.strokeWidth);
        disc = QRectF(boundsIn.x() - d / 2, boundsIn.y() - d / 2, d, d);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath circle;
    circle.addEllipse(disc);
    p.fillPath(circle, props.strokeColor);
    const QFont font =
        AnnotationFonts::font(QString(), std::clamp(0.5 * disc.height(), 11.0, 56.0), p.device(), true);
    const QFontMetricsF metrics(font, p.device());
    const QString text = QString::number(value);
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    // The line box is centred on the disc.
    CanvasPainting::withUprightSpace(
        p, QPointF(disc.center().x() - size.width() / 2, disc.center().y() + size.height() / 2),
        [&](QPainter& q) {
            q.setFont(font);
            q.setPen(Qt::white);
            // drawText expects a baseline. The origin here is the top left of the line box with y
            // down, so the baseline lies one ascent below it.
            q.drawText(QPointF(0, metrics.ascent()), text);
        });
    p.restore();
}

// Paints a white disc with a shadow and then a smaller disc in the fill colour, so the white shows
// as a ring. With a radius of 5 the ring is 1.8 wide; for small dots it stays at 1.5.
void AnnotationRenderer::drawTagDot(QPointF at, const AnnotationProperties& props) const {
    QPainter& p = *context;
    const double r = TagLabelGeometry::dotRadius(props.fontSize);
    const QRectF square(at.x() - r, at.y() - r, 2 * r, 2 * r);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    CanvasPainting::drawWithShadow(p, {QPointF(0, -0.5), 2, QColor::fromRgbF(0, 0, 0, 0.25)},
                                   square.adjusted(-4, -4, 4, 4), [&](QPainter& q) {
                                       QPainterPath ring;
                                       ring.addEllipse(square);
                                       q.setRenderHint(QPainter::Antialiasing, true);
                                       q.fillPath(ring, Qt::white);
                                   });
    const double inset = std::max(0.18 * 2 * r, 1.5);
    QPainterPath dot;
    dot.addEllipse(square.adjusted(inset, inset, -inset, -inset));
    p.fillPath(dot, props.fillColor);
    p.restore();
}

QColor AnnotationRenderer::outlineHaloColor(const QColor& color) {
    const auto rgba = RGBAColor::from(color);
    if (!rgba)
        return Qt::white;
    // Weighs green most and blue least, as the eye does. Yellow comes to 0.886 and gets the dark
    // halo, while pure red at 0.299 gets white. A colour that cannot be converted also gets white.
    const double luminance = 0.299 * rgba->red + 0.587 * rgba->green + 0.114 * rgba->blue;
    return luminance > 0.7 ? QColor(31, 35, 41) : QColor(Qt::white);
}

void AnnotationRenderer::drawText(const QString& text, const QRectF& bounds,
                                  const AnnotationProperties& props) const {
    QPainter& p = *context;
    const double size = std::clamp(props.fontSize, 8.0, 144.0);
    const QFont font = AnnotationFonts::font(props.fontName, size, p.device());
    const TextPresentation presentation = props.textPresentation;
    const std::optional<QPointF> tagPoint =
        presentation == TextPresentation::tag ? props.calloutTailTarget : std::nullopt;
    const QRectF u = bounds.normalized();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (usesBubble(presentation) && !isClear(props.fillColor)) {
        const double shorter = std::min(u.width(), u.height());
        // A radius set by the user is held to 46 percent of the shorter side: 30 in a bubble 40
        // high becomes 18.4. Otherwise it follows the font size, at least 4 but at most 12 percent
        // of the shorter side, so size 24 in the same bubble gives 4.
        const double radius = props.cornerRadius > 0 ? std::min(props.cornerRadius, 0.46 * shorter)
                                                     : std::min(std::max(0.16 * size, 4.0), 0.12 * shorter);
        // A label gets no tail, even if its properties hold a tail target.
        const std::optional<QPointF> tail =
            presentation == TextPresentation::label ? std::nullopt : props.calloutTailTarget;
        QPainterPath bubble = TextBubbleGeometry::bubblePath(u, radius, tail, size);
        bubble.setFillRule(Qt::WindingFill);
        p.fillPath(bubble, props.fillColor);
    }
    // Comes after the bubble, so the dot lies on top where the two meet.
    if (tagPoint)
        drawTagDot(*tagPoint, props);

    const double inset = TextBubbleGeometry::contentInsets(presentation, size).width();
    const double width = std::max(minContentWidth, u.width() - 2 * inset);
    double measured = 0;
    // Empty text is laid out as a single space, so the measured height is still one line.
    const auto lines =
        layoutLines(text.isEmpty() ? QStringLiteral(" ") : text, font, p.device(), width, &measured);
    // Text shorter than the box is centred: 40 in a box of 100 starts 30 below the top edge.
    // Taller text is held to the box height, so it starts at the top and loses its last lines to
    // the clip.
    const double h = std::min(std::max(u.height(), 0.0), std::ceil(measured));
    const QRectF textRect(u.left() + inset, minY(u) + std::max((u.height() - h) / 2, 0.0), width, h);
    // The clip is set only now because the bubble's tail and the tag dot may lie outside the box.
    // Just the glyphs are cut to it.
    p.setClipRect(u, Qt::IntersectClip);
    CanvasPainting::withUprightSpace(p, QPointF(textRect.left(), maxY(textRect)), [&](QPainter& q) {
        QPainterPath glyphs;
        for (const auto& line : lines)
            glyphs.addText(line.baseline, font, line.text);
        // The halo is stroked under the glyphs, so only its outer half shows. At size 24 the pen
        // is 4.32 wide, which leaves about 2.16 around each letter.
        if (presentation == TextPresentation::outline)
            q.strokePath(glyphs, CanvasPainting::pen(outlineHaloColor(props.strokeColor), 0.18 * size));
        q.fillPath(glyphs, props.strokeColor);
    });
    p.restore();
}

void AnnotationRenderer::drawWatermark(const QString& textIn, const QRectF& boundsIn,
                                       const AnnotationProperties& props) const {
    const QString text = textIn.trimmed();
    const QRectF bounds = boundsIn.normalized();
    if (text.isEmpty() || bounds.width() <= 0 || bounds.height() <= 0)
        return;
    QPainter& p = *context;
    const double size = std::clamp(props.fontSize, 8.0, 144.0);
    QFont font = AnnotationFonts::font(props.fontName, size, p.device(), true);
    font.setLetterSpacing(QFont::AbsoluteSpacing,
                          0.04 * size * 72.0 / std::max(p.device()->logicalDpiY(), 1));
    const QColor color = withAlpha(props.strokeColor, AnnotationProperties::clampedOpacity(props.opacity));
    const QFontMetricsF metrics(font, p.device());
    const double w = metrics.horizontalAdvance(text), h = metrics.height();
    const double angle = props.rotationDegrees;
    const QPointF centre = bounds.center();
    p.save();
    // Rotated text and the outer tiles run past the box, and this clip trims them to it.
    p.setClipRect(bounds, Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The shadow fades along with the text: an alpha of 0.2 gives a shadow of 0.07, and it never
    // exceeds 0.12.
    const QColor shadowColor = QColor::fromRgbF(0, 0, 0, std::min(0.35 * color.alphaF(), 0.12));
    CanvasPainting::drawWithShadow(p, {QPointF(0, 0), 1.5, shadowColor}, bounds, [&](QPainter& q) {
        // Moving the origin to the centre before rotating makes the text turn about the middle of
        // the box. The coordinates given to drawAt are relative to that point.
        q.translate(centre);
        q.rotate(angle);
        auto drawAt = [&](double x, double y) {
            // (x, y) is the bottom left of the line box in y-up space.
            CanvasPainting::withUprightSpace(q, QPointF(x, y + h), [&](QPainter& t) {
                QPainterPath glyphs;
                glyphs.addText(QPointF(0, metrics.ascent()), font, text);
                t.fillPath(glyphs, color);
            });
        };
        if (props.watermarkStyle == WatermarkStyle::tiled) {
            // The grid reaches a full diagonal from the centre each way, while the corners are
            // only half a diagonal off, so the box stays covered at any angle. A box 300 by 400
            // has its corners at 250 and tiles starting at -500.
            const double d = std::hypot(bounds.width(), bounds.height());
            // Spacing follows the text size but has a floor, which also limits how many tiles
            // short text makes. Text 100 by 20 repeats every 148 across and every 72 up.
            const double column = std::max(w + 2.4 * h, 120.0), row = std::max(3.4 * h, 72.0);
            for (double y = -d; y <= d; y += row)
                for (double x = -d; x <= d; x += column)
                    drawAt(x - w / 2, y - h / 2);
        } else {
            drawAt(-w / 2, -h / 2);
        }
    });
    p.restore();
}

void AnnotationRenderer::drawEmbeddedImage(const QUuid& assetId, const QUuid& annotationId,
                                           const QRectF& bounds) const {
    SharedImage image = embeddedCGImageProvider ? embeddedCGImageProvider(assetId) : nullptr;
    // The second provider is asked only if the first gave no pointer. When neither has a usable
    // image, nothing is painted.
    if (!image && embeddedImageProvider)
        image = embeddedImageProvider(assetId);
    if (!image || image->isNull())
        return;
    QPainter& p = *context;
    p.save();
    // The image being manipulated is drawn without smoothing, which is quicker to repaint.
    p.setRenderHint(QPainter::SmoothPixmapTransform, annotationId != interactiveEmbeddedImageAnnotationId);
    CanvasPainting::drawImageUpright(p, bounds, *image);
    p.restore();
}

// Rounds outwards to whole source pixels, so the result covers at least the rectangle asked for.
// At two pixels per point, a span from 10.3 to 50.2 becomes 10 to 50.5. Without usable images or
// sizes the rectangle comes back unchanged.
QRectF AnnotationRenderer::alignToSourcePixelGrid(const QRectF& rect) const {
    const QImage bitmap = sourceBitmap();
    if (!sourceImage || bitmap.isNull())
        return rect;
    const QSizeF points = sourceImage->deviceIndependentSize();
    if (points.width() <= 0 || points.height() <= 0 || bitmap.width() <= 0 || bitmap.height() <= 0)
        return rect;
    const double sx = bitmap.width() / points.width(), sy = bitmap.height() / points.height();
    const QRectF r = rect.normalized();
    return QRectF(QPointF(std::floor(r.left() * sx) / sx, std::floor(minY(r) * sy) / sy),
                  QPointF(std::ceil(r.right() * sx) / sx, std::ceil(maxY(r) * sy) / sy))
        .normalized();
}

// Works without the cache, so the effect is computed on each call. `value` is the strength from
// effectStrength, not the raw control value. Types other than solid dereference sourceImage, so
// callers check it first; solid needs no pixels at all.
void AnnotationRenderer::drawEffectDirectly(const QRectF& rect, BlurType type, double value) const {
    QPainter& p = *context;
    if (type == BlurType::solid) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(roundedRectPath(rect, 3), Qt::black);
        p.restore();
        return;
    }
    BlurEffectRenderer::drawEffect(p, type, sourceBitmap(), sourceImage->deviceIndependentSize(), rect, rect,
                                   value, BlurRenderQuality::export_);
}

void AnnotationRenderer::drawBlur(const QRectF& boundsIn, const QUuid& annotationId, BlurType type,
                                  double controlValue) const {
    const QRectF r = boundsIn.normalized();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    QPainter& p = *context;
    // With no source pixels to blur, the area gets the generic preview in grey.
    if (!sourceImage || sourceImage->isNull()) {
        BlurEffectRenderer::drawBlurPreview(p, r, systemGray);
        return;
    }
    const QRectF a = alignToSourcePixelGrid(r);
    const double v = AnnotationProperties::effectStrength(type, controlValue);
    const bool interactive = interactiveBlurAnnotationIds.contains(annotationId);
    p.save();
    // Clips to the requested rectangle, since the aligned one may be up to a pixel larger on each
    // side and would show past the bounds.
    p.setClipRect(r, Qt::IntersectClip);
    if (blurCacheManager) {
        const auto image = blurCacheManager->getCachedBlur(
            annotationId, a, sourceBitmap(), sourceImage->deviceIndependentSize(), type, v, interactive,
            false, interactive ? BlurRenderQuality::interactive : BlurRenderQuality::settled);
        // If the cache returns no image, the area gets a placeholder rather than nothing.
        if (!image) {
            BlurEffectRenderer::drawBlurPlaceholder(p, r);
        } else if (type == BlurType::solid) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillPath(roundedRectPath(a, 3), Qt::black);
        } else {
            // Pixelated blocks need hard edges, so both smoothing hints are turned off for them
            // and on for the other types.
            const bool pixelated = type == BlurType::pixelated;
            p.setRenderHint(QPainter::Antialiasing, !pixelated);
            p.setRenderHint(QPainter::SmoothPixmapTransform, !pixelated);
            CanvasPainting::drawImageUpright(p, a, *image);
        }
    } else {
        drawEffectDirectly(a, type, v);
    }
    p.restore();
}

// Narrows the painter's clip and leaves it that way, so the caller must save before and restore
// after. It intersects with any clip already set.
void AnnotationRenderer::clipToMosaicStroke(const QList<QPointF>& points) const {
    if (points.isEmpty() || !context)
        return;
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    // A path with one point has no length to stroke. A minute line gives the round caps something
    // to sit on, and the clip becomes a disc as wide as the brush.
    if (points.size() == 1)
        path.lineTo(points.first() + QPointF(1e-3, 0));
    QPainterPathStroker stroker;
    stroker.setWidth(AnnotationProperties::mosaicBrushWidth);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // A stroke that crosses itself has an overlapping outline; simplifying it and filling by
    // winding keeps the crossings inside the clip.
    QPainterPath outline = stroker.createStroke(path).simplified();
    outline.setFillRule(Qt::WindingFill);
    context->setClipPath(outline, Qt::IntersectClip);
}

void AnnotationRenderer::drawCurrentStroke(AnnotationToolType tool, QPointF start,
                                           const QList<QPointF>& currentPath,
                                           const AnnotationFactory::CreationContext& c) const {
    if (!context)
        return;
    const AnnotationProperties& s = c.properties;
    // Before the pointer has moved the path may be empty, and the shape then starts and ends at
    // the same point.
    const QPointF e = currentPath.isEmpty() ? start : currentPath.last();
    using T = AnnotationToolType;
    switch (tool) {
    case T::rectangle:
        return strokeShape(roundedRectPath(makeRect(start, e), s.cornerRadius), s.strokeColor, s.strokeWidth,
                           s.lineStyle, std::nullopt);
    case T::filledRectangle:
        // A clear fill is replaced by the stroke colour, so the shape looks filled while it is
        // dragged.
        return strokeShape(roundedRectPath(makeRect(start, e), s.cornerRadius), s.strokeColor, s.strokeWidth,
                           s.lineStyle, isClear(s.fillColor) ? s.strokeColor : s.fillColor);
    case T::oval: {
        QPainterPath path;
        path.addEllipse(makeRect(start, e));
        return strokeShape(path, s.strokeColor, s.strokeWidth, s.lineStyle, std::nullopt);
    }
    case T::arrow: {
        ArrowStyle style = c.arrowStyle;
        // A straight style has no mirror image, so only the two curved ones are swapped.
        if (c.arrowBendDirection == ArrowBendDirection::alternate && style != ArrowStyle::straight)
            style = style == ArrowStyle::curvedRight ? ArrowStyle::curvedLeft : ArrowStyle::curvedRight;
        const ArrowGeometry arrow(start, e, style, ArrowBendDirection::primary, std::nullopt, c.arrowType,
                                  c.arrowStartHead, c.arrowEndHead);
        return drawArrow(arrow, s.strokeWidth, s.strokeColor, s.lineStyle);
    }
    case T::line: {
        QPainterPath path(start);
        path.lineTo(e);
        return strokeShape(path, s.strokeColor, s.strokeWidth, s.lineStyle, std::nullopt);
    }
    case T::highlighter:
    case T::pencil:
        return drawPath(currentPath, tool == T::highlighter, s.strokeWidth, s.strokeColor);
    case T::watermark: {
        const QRectF r = makeRect(start, e);
        // Below 24 either way nothing is previewed. The factory ignores such a drag's rectangle
        // too and places a default box instead.
        if (r.width() < 24 || r.height() < 24)
            return;
        return drawWatermark(c.watermarkText, r, s);
    }
    // Blur and highlight shapes have preview methods of their own below.
    default:
        return;
    }
}

void AnnotationRenderer::drawBlurPreview(QPointF start, QPointF currentPoint, const QColor& strokeColor,
                                         BlurType blurType, double controlValue) const {
    const QRectF r = makeRect(start, currentPoint);
    if (r.width() <= 0 || r.height() <= 0 || !context)
        return;
    // The real effect is computed afresh on each call, so it is shown only for areas under the
    // threshold. The generic preview is drawn on top in both cases, and alone for larger areas.
    if (r.width() * r.height() < livePreviewFullQualityAreaThreshold && sourceImage && !sourceImage->isNull())
        drawEffectDirectly(r, blurType, AnnotationProperties::effectStrength(blurType, controlValue));
    BlurEffectRenderer::drawBlurPreview(*context, r, strokeColor);
}

void AnnotationRenderer::drawBlurStrokePreview(const QList<QPointF>& points, const QColor& strokeColor,
                                               BlurType blurType, double controlValue) const {
    const auto bounds = AnnotationProperties::mosaicStrokeBounds(points);
    if (points.size() < 2 || !bounds || !context)
        return;
    context->save();
    clipToMosaicStroke(points);
    // Hands the stroke's box over as two opposite corners. The clip set just before limits both
    // the effect and the preview to the brushed area.
    drawBlurPreview(bounds->topLeft(), bounds->bottomRight(), strokeColor, blurType, controlValue);
    context->restore();
}

void AnnotationRenderer::drawHighlightShapePreview(HighlightShape shape, QPointF start, QPointF currentPoint,
                                                   const QColor& color, double opacity) const {
    drawHighlightShape(shape, makeRect(start, currentPoint), color, opacity);
}

// Uses the same inset points and the same third of the height as the finished highlights, so the
// bars do not shift when the drag ends. `context` must be set, because drawPath uses it unchecked.
void AnnotationRenderer::drawSnappedHighlightPreview(const QList<AnnotateTextSnapSegment>& segments,
                                                     const QColor& strokeColor) const {
    for (const auto& segment : segments)
        drawPath(segment.highlightPoints(), true, segment.strokeWidth(), strokeColor);
}
