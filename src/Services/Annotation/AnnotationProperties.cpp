/*
 * Compares two styles, holds each adjustable style number to its range, and turns the single
 * control value into the size that a blur effect or a counter needs. The size functions clamp
 * their input first, so a value outside 1 to 20 gives the result of the nearer end instead of
 * failing. effectStrength picks the size function for an effect. Nothing here keeps state, so
 * calls may come in any order.
 */
#include "Services/Annotation/AnnotationProperties.h"

#include "Services/Annotation/CanvasGeometry.h"

#include <algorithm>

bool AnnotationProperties::operator==(const AnnotationProperties& o) const {
    return strokeColor == o.strokeColor && fillColor == o.fillColor && strokeWidth == o.strokeWidth &&
           lineStyle == o.lineStyle && cornerRadius == o.cornerRadius && fontSize == o.fontSize &&
           fontName == o.fontName && opacity == o.opacity && rotationDegrees == o.rotationDegrees &&
           watermarkStyle == o.watermarkStyle && spotlightOpacity == o.spotlightOpacity &&
           textPresentation == o.textPresentation &&
           CanvasGeometry::same(calloutTailTarget, o.calloutTailTarget);
}

double AnnotationProperties::clampedControlValue(double value) {
    return std::clamp(value, controlValueMinimum, controlValueMaximum);
}
double AnnotationProperties::clampedOpacity(double value) {
    return std::clamp(value, 0.05, 0.65);
}
double AnnotationProperties::clampedRotationDegrees(double value) {
    return std::clamp(value, -45.0, 45.0);
}
double AnnotationProperties::clampedSpotlightOpacity(double value) {
    return std::clamp(value, 0.1, 0.9);
}

double AnnotationProperties::counterDiameter(double controlValue) {
    return clampedControlValue(controlValue) * 4 + 12;
}
// Inverts counterDiameter: 32 gives (32 - 12) * 0.25 = 5, and 5 * 4 + 12 is 32 again. Diameters
// below 16 count as 16, which is control value 1, and those above 92 end at 20.
double AnnotationProperties::controlValueForCounterDiameter(double diameter) {
    return clampedControlValue((std::max(diameter, 16.0) - 12) * 0.25);
}

// Runs from 12 at control value 1 to 88 at 20.
double AnnotationProperties::gaussianBlurRadius(double c) {
    return clampedControlValue(c) * 4 + 8;
}
double AnnotationProperties::pixelatedBlurSize(double c) {
    return clampedControlValue(c) * 2 + 6;
}
double AnnotationProperties::hexagonalScale(double c) {
    return clampedControlValue(c) * 3 + 8;
}
double AnnotationProperties::crystallizeRadius(double c) {
    return clampedControlValue(c) * 4 + 10;
}
double AnnotationProperties::pointillismRadius(double c) {
    return clampedControlValue(c) * 3 + 8;
}
double AnnotationProperties::halftoneWidth(double c) {
    return clampedControlValue(c) * 2 + 6;
}
double AnnotationProperties::tapePatternSpacing(double c) {
    return clampedControlValue(c) * 2 + 8;
}
double AnnotationProperties::washiPatternSpacing(double c) {
    return clampedControlValue(c) * 2 + 8;
}

double AnnotationProperties::effectStrength(BlurType type, double c) {
    switch (type) {
    case BlurType::gaussian:
        return gaussianBlurRadius(c);
    case BlurType::pixelated:
        return pixelatedBlurSize(c);
    // The control value has no influence here.
    case BlurType::solid:
        return 1;
    case BlurType::hexagonal:
        return hexagonalScale(c);
    case BlurType::crystallized:
        return crystallizeRadius(c);
    case BlurType::pointillism:
        return pointillismRadius(c);
    case BlurType::halftone:
        return halftoneWidth(c);
    case BlurType::tape:
        return tapePatternSpacing(c);
    case BlurType::washi:
        return washiPatternSpacing(c);
    }
    // Reached only when the type matches none of the cases.
    return 1;
}

std::optional<QRectF> AnnotationProperties::mosaicStrokeBounds(const QList<QPointF>& points) {
    const auto box = CanvasGeometry::bounds(points);
    if (!box)
        return std::nullopt;
    // Points (10, 10) and (50, 10) give a box from 0 to 60 across and 0 to 20 down, so even a flat
    // stroke has height.
    return CanvasGeometry::grown(*box, mosaicBrushWidth / 2);
}
