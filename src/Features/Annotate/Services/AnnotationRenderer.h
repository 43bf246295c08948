#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Features/Annotate/Services/AnnotateTextSnapping.h"
#include "Features/Annotate/Services/AnnotationFactory.h"
#include "Services/Annotation/AnnotationItem.h"
#include "Services/Annotation/AnnotationToolType.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QUuid>
#include <functional>
#include <optional>

class BlurCacheManager;

// Draws one annotation per call into a painter whose user space is the annotations' own (image
// points, y up: see CanvasPainting::flipTransform). The canvas, the exporter and the recording
// overlay all draw through it. Spotlights are not drawn here (SpotlightCompositor). Built anew for
// each drawing pass; degenerate input draws nothing and nothing is reported.
struct AnnotationRenderer {
    QPainter* context = nullptr;
    std::optional<QUuid> editingTextId;
    // The image under the annotations (its point size is its device-independent size).
    SharedImage sourceImage;
    // The same image as a premultiplied bitmap, when the caller already holds one.
    SharedImage sourceCGImage;
    BlurCacheManager* blurCacheManager = nullptr;
    QSet<QUuid> interactiveBlurAnnotationIds;
    std::optional<QUuid> interactiveEmbeddedImageAnnotationId;
    std::function<SharedImage(const QUuid&)> embeddedImageProvider;
    std::function<SharedImage(const QUuid&)> embeddedCGImageProvider;

    // A blur rectangle dragged out to this many square points or more previews as an outline only.
    static constexpr double livePreviewFullQualityAreaThreshold = 120000;

    void draw(const AnnotationItem& item) const;

    // What the drag of `tool` would create if released now, from what the creation would use.
    void drawCurrentStroke(AnnotationToolType tool, QPointF start, const QList<QPointF>& currentPath,
                           const AnnotationFactory::CreationContext& style) const;
    void drawBlurPreview(QPointF start, QPointF currentPoint, const QColor& strokeColor, BlurType blurType,
                         double controlValue) const;
    void drawBlurStrokePreview(const QList<QPointF>& points, const QColor& strokeColor, BlurType blurType,
                               double controlValue) const;
    void drawHighlightShapePreview(HighlightShape shape, QPointF start, QPointF currentPoint,
                                   const QColor& color, double opacity) const;
    void drawSnappedHighlightPreview(const QList<AnnotateTextSnapSegment>& segments,
                                     const QColor& strokeColor) const;
    void drawHighlightShape(HighlightShape shape, const QRectF& rect, const QColor& color,
                            double opacity) const;
    // Intersects the clip with the 20-point mosaic brush along the points.
    void clipToMosaicStroke(const QList<QPointF>& points) const;

    // The rectangle grown outward to whole source pixels.
    QRectF alignToSourcePixelGrid(const QRectF& rect) const;
    // Dark halo for light text, white for everything else.
    static QColor outlineHaloColor(const QColor& color);

private:
    void drawPath(const QList<QPointF>& points, bool isHighlight, double strokeWidth,
                  const QColor& color) const;
    void drawArrow(const ArrowGeometry& arrow, double strokeWidth, const QColor& color,
                   LineDashStyle lineStyle) const;
    static void drawArrowEndpoint(QPainter& p, ArrowEndpointStyle style, QPointF at, double outwardAngle,
                                  double strokeWidth, const QColor& color);
    void drawCounter(qint64 value, const QRectF& bounds, const AnnotationProperties& properties) const;
    void drawTagDot(QPointF at, const AnnotationProperties& properties) const;
    void drawText(const QString& text, const QRectF& bounds, const AnnotationProperties& properties) const;
    void drawWatermark(const QString& text, const QRectF& bounds,
                       const AnnotationProperties& properties) const;
    void drawEmbeddedImage(const QUuid& assetId, const QUuid& annotationId, const QRectF& bounds) const;
    void drawBlur(const QRectF& bounds, const QUuid& annotationId, BlurType type, double controlValue) const;
    void drawEffectDirectly(const QRectF& rect, BlurType type, double value) const;
    void strokeShape(const QPainterPath& path, const QColor& stroke, double width, LineDashStyle lineStyle,
                     const std::optional<QColor>& fill) const;
    QImage sourceBitmap() const;
};

// The fonts the renderer draws with, shared with the text measuring of the editor.
namespace AnnotationFonts {
// The named family at `size` user units, or the system font when no such family is installed.
QFont font(const QString& name, double size, const QPaintDevice* device, bool bold = false);
} // namespace AnnotationFonts
