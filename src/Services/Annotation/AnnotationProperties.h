#pragma once

#include "Services/Annotation/BlurType.h"
#include "Services/Annotation/LineDashStyle.h"
#include "Services/Annotation/TextPresentation.h"
#include "Services/Annotation/WatermarkStyle.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>

// The style of one annotation. Lengths are canvas points. For blur, blur-stroke and counter
// annotations `strokeWidth` holds the control value (1 to 20) instead of a line width.
struct AnnotationProperties {
    QColor strokeColor;
    QColor fillColor = QColor(Qt::transparent);
    double strokeWidth = 3;
    LineDashStyle lineStyle = LineDashStyle::solid;
    double cornerRadius = 0;
    double fontSize = 16;
    QString fontName = QStringLiteral("SF Pro");
    double opacity = 1;
    double rotationDegrees = 0;
    WatermarkStyle watermarkStyle = WatermarkStyle::single;
    double spotlightOpacity = 0.5;
    TextPresentation textPresentation = TextPresentation::plain;
    // A callout's tail target, or a tag's anchor (where its dot sits); absent for everything else.
    std::optional<QPointF> calloutTailTarget;

    // Member by member; colours by QColor equality, the tail target exactly.
    bool operator==(const AnnotationProperties& other) const;

    static constexpr double controlValueMinimum = 1;
    static constexpr double controlValueMaximum = 20;
    // The closed range of the control value, for the sliders that edit it.
    static constexpr std::pair<double, double> controlValueRange{controlValueMinimum, controlValueMaximum};
    static constexpr double mosaicBrushWidth = 20;

    static double clampedControlValue(double value);
    static double clampedOpacity(double value);
    static double clampedRotationDegrees(double value);
    static double clampedSpotlightOpacity(double value);
    // c × 4 + 12 with c the clamped control value: 16 to 92.
    static double counterDiameter(double controlValue);
    static double controlValueForCounterDiameter(double diameter);

    static double gaussianBlurRadius(double controlValue);
    static double pixelatedBlurSize(double controlValue);
    static double hexagonalScale(double controlValue);
    static double crystallizeRadius(double controlValue);
    static double pointillismRadius(double controlValue);
    static double halftoneWidth(double controlValue);
    static double tapePatternSpacing(double controlValue);
    static double washiPatternSpacing(double controlValue);
    // The strength function of the effect; solid has the fixed strength 1.
    static double effectStrength(BlurType type, double controlValue);

    // The points' box grown by half the brush width; nothing for no points.
    static std::optional<QRectF> mosaicStrokeBounds(const QList<QPointF>& points);
};
