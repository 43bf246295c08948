/*
 * Answers the reduced-motion query from the desktop's setting and builds the two animation specs,
 * keeping nothing between calls.
 */
#include "ZelkMotionPreferences.h"

#include "Platform/Desktop/DesktopModule.h"
#include "ZelkMotionSpec.h"

bool ZelkMotionPreferences::reduceMotion() const {
    const auto desktop = DesktopModule::functions();
    if (!desktop)
        return false;
    const auto value = (*desktop)->readGSettings("org.gnome.desktop.interface", "enable-animations");
    // value(0) gives an empty string for an empty list, so that case reads as not reduced.
    return value && value->values.value(0) == QLatin1String("false");
}

ZelkMotionSpec ZelkMotionSpec::present() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 0.9), QPointF(0.24, 1.0), QPointF(1, 1));
    return {0.4, curve};
}

ZelkMotionSpec ZelkMotionSpec::dismiss() {
    return {0.18, QEasingCurve(QEasingCurve::InCubic)};
}
