#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"

#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <optional>

// The on-screen tilt of the canvas content in the mockup pages: the content, clipped to its
// rounded corners, turned about the vertical axis, then the horizontal one (both with
// perspective), then in the picture plane, casting a shadow that follows the tilt. Pure geometry
// in view points, y down; the exporter's mockup uses the same projection.
namespace MockupTransform {

struct Values {
    double rotationX = 0;
    double rotationY = 0;
    double rotationZ = 0;
    double perspective = 0;
    double shadowIntensity = 0;
    double cornerRadius = 0;
};

// Any of the three rotations is set.
bool hasTransforms(const Values& v);
// Only the mockup and preview pages tilt, and only with a rotation set.
bool shouldShow(AnnotateEditorMode mode, const Values& v);

// Maps the content rectangle (0, 0, width, height) onto its tilted picture about the same centre;
// nothing when the tilt leaves no area (an edge-on turn).
std::optional<QTransform> projection(QSizeF contentSize, const Values& v);

struct Shadow {
    // y down: 0.8 × rotationY across and 0.5 × rotationX + 8 down.
    QPointF offset;
    // (1.1 − perspective) × 20 × intensity × 2, never below 0.
    double radius = 0;
    double opacity = 0;
};
Shadow shadow(const Values& v);

} // namespace MockupTransform
