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

// The tilt on screen: a change of a rotation or of the perspective springs the whole picture to its
// new look (response 0.3 s, damping 0.8); the corner radius and shadow intensity show at once, and
// so does the first look. Times are seconds on any steady clock.
class TiltSpring {
public:
    void setTarget(const Values& target, double now);
    // Shows the target at once from now on, as the first look does.
    void reset();
    Values current(double now) const;
    bool isMoving(double now) const;

private:
    std::optional<Values> m_target;
    Values m_from;
    double m_start = 0;
    bool m_springing = false;
};

} // namespace MockupTransform
