/*
 * Works out how the canvas content is tilted on screen and eases it from one look to the next. The
 * projection goes through the exporter's quad, and the shadow is derived from the same set of
 * values. TiltSpring runs no timer: it stores the target, the look it left and the start time, and
 * computes the look for whatever time the caller passes in. The caller can ask isMoving whether
 * more frames are needed.
 */
#include "Features/Annotate/Components/MockupTransform.h"

#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Shared/Models/SpringMotion.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace MockupTransform {

// Perspective, shadow and corner radius alone do not count as a tilt.
bool hasTransforms(const Values& v) {
    return v.rotationX != 0 || v.rotationY != 0 || v.rotationZ != 0;
}

bool shouldShow(AnnotateEditorMode mode, const Values& v) {
    return mode != AnnotateEditorMode::annotate && hasTransforms(v);
}

std::optional<QTransform> projection(QSizeF size, const Values& v) {
    if (size.isEmpty())
        return std::nullopt;
    const auto quad =
        AnnotateExporter::mockupQuad(size, v.rotationX, v.rotationY, v.rotationZ, v.perspective);
    const QPointF centre(size.width() / 2, size.height() / 2);
    QPolygonF target;
    for (const QPointF& corner : quad)
        target << corner + centre;
    // An edge-on picture has no area to map onto.
    const QRectF box = target.boundingRect();
    if (box.width() < 1e-6 || box.height() < 1e-6)
        return std::nullopt;
    QTransform t;
    // Four corners: the closed polygon of a QRectF has five points, which quadToQuad refuses.
    const QPolygonF source{QPointF(0, 0), QPointF(size.width(), 0), QPointF(size.width(), size.height()),
                           QPointF(0, size.height())};
    if (!QTransform::quadToQuad(source, target, t))
        return std::nullopt;
    return t;
}

Shadow shadow(const Values& v) {
    return {QPointF(AnnotateRenderSnapshot::mockupShadowOffsetXFor(v.rotationY),
                    AnnotateRenderSnapshot::mockupShadowOffsetYFor(v.rotationX)),
            std::max(0.0, AnnotateRenderSnapshot::mockupShadowRadiusFor(v.perspective, v.shadowIntensity)),
            std::clamp(v.shadowIntensity, 0.0, 1.0)};
}

namespace {

constexpr double tiltResponse = 0.3;
constexpr double tiltDamping = 0.8;

bool sameTilt(const Values& a, const Values& b) {
    return a.rotationX == b.rotationX && a.rotationY == b.rotationY && a.rotationZ == b.rotationZ &&
           a.perspective == b.perspective;
}

} // namespace

// The first target is only stored, so it shows at once. On a later tilt change m_from must be read
// before m_start and m_target are overwritten, because current uses both: halfway from 0 to 20, a
// new target of 0 starts from 10. A change of shadow or corner radius alone leaves a running
// spring undisturbed.
void TiltSpring::setTarget(const Values& target, double now) {
    if (m_target && !sameTilt(*m_target, target)) {
        // A change mid-way starts from where the picture is now.
        m_from = current(now);
        m_start = now;
        m_springing = true;
    }
    m_target = target;
}

void TiltSpring::reset() {
    m_target.reset();
    m_springing = false;
}

Values TiltSpring::current(double now) const {
    if (!m_target)
        return {};
    // At rest the exact target is returned, so a tilt sprung back to 0 passes the exact zero test
    // in hasTransforms.
    if (!isMoving(now))
        return *m_target;
    const double k = SpringMotion::position(now - m_start, tiltResponse, tiltDamping);
    const auto along = [k](double from, double to) { return from + (to - from) * k; };
    Values v = *m_target;
    v.rotationX = along(m_from.rotationX, m_target->rotationX);
    v.rotationY = along(m_from.rotationY, m_target->rotationY);
    v.rotationZ = along(m_from.rotationZ, m_target->rotationZ);
    v.perspective = along(m_from.perspective, m_target->perspective);
    return v;
}

bool TiltSpring::isMoving(double now) const {
    return m_springing && !SpringMotion::settled(now - m_start, tiltResponse, tiltDamping);
}

} // namespace MockupTransform
