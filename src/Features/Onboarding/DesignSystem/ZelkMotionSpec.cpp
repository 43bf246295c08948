/*
 * Pairs each of the panel's two animations with its duration in seconds and its curve.
 */
#include "ZelkMotionSpec.h"

ZelkMotionSpec ZelkMotionSpec::present() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 0.9), QPointF(0.24, 1.0), QPointF(1, 1));
    return {0.4, curve};
}

ZelkMotionSpec ZelkMotionSpec::dismiss() {
    return {0.18, QEasingCurve(QEasingCurve::InCubic)};
}
