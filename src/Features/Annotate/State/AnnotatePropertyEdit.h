/*
 * Carries a partial edit as one optional per property, so several can change at once and a present
 * zero still differs from an absent value.
 */
#pragma once

#include "Services/Annotation/LineDashStyle.h"
#include "Services/Annotation/WatermarkStyle.h"

#include <QColor>
#include <optional>

// A change of some of an annotation's properties; absent members stay as they are.
struct AnnotatePropertyEdit {
    // The defaults let a caller name just what it changes, as in {.opacity = 0.5}.
    std::optional<double> strokeWidth = std::nullopt;
    std::optional<double> fontSize = std::nullopt;
    std::optional<QColor> strokeColor = std::nullopt;
    std::optional<QColor> fillColor = std::nullopt;
    std::optional<double> cornerRadius = std::nullopt;
    std::optional<double> opacity = std::nullopt;
    std::optional<double> rotationDegrees = std::nullopt;
    std::optional<WatermarkStyle> watermarkStyle = std::nullopt;
    std::optional<double> spotlightOpacity = std::nullopt;
    std::optional<LineDashStyle> lineStyle = std::nullopt;
};
