#pragma once

#include "InlineAreaControlInsets.h"

#include <QRectF>
#include <QSizeF>
#include <optional>

enum class InlineAreaToolbarSide { below, above, inside };
enum class InlineAreaEdge { top, bottom };

// Where the toolbar and its properties bar go around a selection, in panel coordinates.
struct InlineAreaControlPlacement {
    QRectF toolbarFrame;
    InlineAreaToolbarSide toolbarSide = InlineAreaToolbarSide::below;
    std::optional<QRectF> propertiesFrame;
    bool propertiesBelow = true;
    // The caret tip, from the properties bar's left edge.
    double caretX = 0;

    bool operator==(const InlineAreaControlPlacement&) const = default;
};

// Pure placement of the toolbar and the properties bar. The toolbar prefers the space under the
// selection, then above it, then the inside of its bottom edge; the properties bar takes the
// toolbar's side while it fits there.
namespace InlineAreaControlGeometry {

InlineAreaControlPlacement placement(const QRectF& selection, const QSizeF& containerSize,
                                     bool showsProperties, double propertiesContentWidth,
                                     const InlineAreaControlInsets& controlInsets, double toolbarContentWidth,
                                     std::optional<double> propertiesAnchorX);

// Tooltips of the toolbar go above its buttons unless the toolbar sits close to the top inset.
InlineAreaEdge toolbarTooltipEdge(const QRectF& toolbarFrame, const InlineAreaControlInsets& controlInsets);
// Whether the properties bar's font menu must open upwards: always above the toolbar, and
// below it when the menu would not fit under the bar.
bool propertiesMenuOpensUpward(const InlineAreaControlPlacement& placement, const QSizeF& containerSize,
                               const InlineAreaControlInsets& controlInsets);
// A measured width rounded up to whole points; nothing when it is no real change (0.5 or less).
std::optional<double> measuredWidthChange(double reported, double stored);

} // namespace InlineAreaControlGeometry
