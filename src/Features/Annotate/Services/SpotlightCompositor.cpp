/*
 * Darkens the canvas except inside the spotlight regions, then strokes the region borders. The
 * dimming and the holes are made in a separate layer, so clearing a hole reveals the picture below
 * instead of erasing it.
 */
#include "Features/Annotate/Services/SpotlightCompositor.h"

#include "Features/Annotate/Services/CanvasPainting.h"

#include <QPainterPath>

#include <algorithm>

namespace {

QPainterPath pathFor(const SpotlightRegion& region) {
    const QRectF r = region.rect.normalized();
    // Limits the radius to half the shorter side: a 40 x 20 region gets at most 10, and a negative
    // radius becomes 0.
    const double radius = std::min(std::max(region.cornerRadius, 0.0), 0.5 * std::min(r.width(), r.height()));
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    path.setFillRule(Qt::WindingFill);
    return path;
}

void drawBorder(const SpotlightRegion& region, QPainter& p) {
    const QRectF r = region.rect.normalized();
    if (!region.strokeColor || region.strokeColor->alphaF() <= 0.001 || region.strokeWidth <= 0 ||
        r.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.strokePath(pathFor(region), CanvasPainting::pen(*region.strokeColor, region.strokeWidth,
                                                      dashLengths(region.lineStyle, region.strokeWidth)));
    p.restore();
}

} // namespace

namespace SpotlightCompositor {

void drawOverlay(const QList<SpotlightRegion>& committed, const std::optional<SpotlightRegion>& preview,
                 const QRectF& canvasRect, QPainter& p) {
    QList<SpotlightRegion> regions = committed;
    if (preview)
        regions.append(*preview);
    if (regions.isEmpty())
        return;
    // One opacity dims the whole canvas, the first committed region's. Without committed regions
    // the preview must exist, since the list is not empty.
    const double f = committed.isEmpty() ? preview->opacity : committed.first().opacity;
    p.save();
    if (f > 0) {
        CanvasPainting::drawInTransparencyLayer(p, canvasRect, [&](QPainter& layer) {
            layer.setRenderHint(QPainter::Antialiasing, true);
            layer.fillRect(canvasRect, QColor::fromRgbF(0, 0, 0, std::min(f, 1.0)));
            layer.setCompositionMode(QPainter::CompositionMode_Clear);
            for (const auto& region : regions)
                layer.fillPath(pathFor(region), Qt::black);
        });
    }
    // Borders come after the layer is composited, so neither the dimming nor another region's hole
    // affects them.
    for (const auto& region : regions)
        drawBorder(region, p);
    p.restore();
}

} // namespace SpotlightCompositor
