#pragma once

#include "Services/Annotation/LineDashStyle.h"

#include <QColor>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <optional>

// One clear area of the spotlight sheet, in the canvas's coordinates (y up).
struct SpotlightRegion {
    QRectF rect;
    double cornerRadius = 0;
    // Darkness of the sheet, 0 to 1.
    double opacity = 0.5;
    std::optional<QColor> strokeColor;
    double strokeWidth = 0;
    LineDashStyle lineStyle = LineDashStyle::solid;
};

// Darkens the canvas once except in the spotlights' areas: all regions are punched out of one
// sheet, so overlapping spotlights form one clear area and nothing is darkened twice.
namespace SpotlightCompositor {
// The first committed region's opacity (else the preview's) sets the darkness of the sheet.
void drawOverlay(const QList<SpotlightRegion>& regions, const std::optional<SpotlightRegion>& previewRegion,
                 const QRectF& canvasRect, QPainter& p);
} // namespace SpotlightCompositor
