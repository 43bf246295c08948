#pragma once

#include "Services/Annotation/BlurType.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <optional>

// How many source pixels a filter effect may process: fewer while the user drags.
enum class BlurRenderQuality { interactive, settled, export_ };

std::optional<double> maxGaussianSamplePixels(BlurRenderQuality quality);

// Paints the effect of one blur-type annotation over a region. The painter's user space is y-up
// points; a source region is in the source image's points (origin bottom left), the source bitmap
// in pixels from the top left. An effect that cannot be made shows the opaque grey fallback fill
// (the first filter failure of the process is logged), a region without area draws nothing.
namespace BlurEffectRenderer {

inline constexpr double maxAdaptiveGaussianRadius = 120;

void drawGaussianRegion(QPainter& p, const QImage& source, QSizeF sourceSize, const QRectF& sourceRegion,
                        const QRectF& destRegion, double radius, BlurRenderQuality quality);
void drawPixelatedRegion(QPainter& p, const QImage& source, QSizeF sourceSize, const QRectF& sourceRegion,
                         const QRectF& destRegion, double pixelSize);
void drawHexagonalRegion(QPainter& p, const QImage& source, QSizeF sourceSize, const QRectF& sourceRegion,
                         const QRectF& destRegion, double scale, BlurRenderQuality quality);

// The tape covers ignore the source: a torn strip with a pattern.
void drawCrystallizedRegion(QPainter& p, const QRectF& region, double radius);
void drawPointillismRegion(QPainter& p, const QRectF& region, double radius);
void drawHalftoneRegion(QPainter& p, const QRectF& region, double width);
void drawTapeRegion(QPainter& p, const QRectF& region, double patternSpacing);
void drawWashiRegion(QPainter& p, const QRectF& region, double patternSpacing);

// Any effect but solid, dispatched on the type, for callers that treat them alike. Solid is
// the callers' own black fill.
void drawEffect(QPainter& p, BlurType type, const QImage& source, QSizeF sourceSize,
                const QRectF& sourceRegion, const QRectF& destRegion, double effectValue,
                BlurRenderQuality quality);

// Grey at alpha 0.32 while a region's render is pending.
void drawBlurPlaceholder(QPainter& p, const QRectF& region);
// The outline of a region being dragged out: grey fill at 0.5, a 2-point dashed border (6 on, 4 off).
void drawBlurPreview(QPainter& p, const QRectF& region, const QColor& strokeColor);
// Opaque grey: the effect could not be produced, and what it covers stays hidden.
void drawFallbackBlur(QPainter& p, const QRectF& region);

// Exposed for tests: the adaptive blur radius in pixels and the sampling factor of a crop.
double effectiveGaussianRadiusPixels(double baseRadius, double imageScale, QSize pixelRegion);
double samplingFactor(QSize crop, BlurRenderQuality quality);

// The torn-edge outline of a tape strip; the seed changes the wobble.
QPainterPath tornTapePath(const QRectF& rect, qint64 seed);

} // namespace BlurEffectRenderer
