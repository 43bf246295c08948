/*
 * Builds the panel's opening and closing animations and reads the reduced-motion setting through
 * the desktop module.
 */
#include "ZelkMotion.h"

#include "Platform/Desktop/DesktopModule.h"

ZelkMotionSpec ZelkMotionSpec::present() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 0.9), QPointF(0.24, 1.0), QPointF(1, 1));
    return {0.4, curve};
}

ZelkMotionSpec ZelkMotionSpec::dismiss() {
    return {0.18, QEasingCurve(QEasingCurve::InQuad)};
}

bool ZelkMotionPreferences::reduceMotion() const {
    const auto functions = DesktopModule::functions();
    if (!functions)
        return false;
    const auto value = (*functions)->readGSettings("org.gnome.desktop.interface", "enable-animations");
    // The whole list is compared, so only a single "false" counts; a missing value reads as not
    // reduced.
    return value && value->values == QStringList{QStringLiteral("false")};
}
