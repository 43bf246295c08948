#include "Features/Annotate/Components/MockupTransform.h"

#include "Features/Annotate/Services/AnnotateExporter.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace MockupTransform {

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

} // namespace MockupTransform
