/*
 * Names the highlight shapes and builds their outlines, normalizing the rectangle first so that a
 * negative width or height gives the same outline.
 */
#include "Services/Annotation/HighlightShape.h"
#include <algorithm>

QString toRaw(HighlightShape value) {
    switch (value) {
    case HighlightShape::rectangle:
        return QStringLiteral("rectangle");
    case HighlightShape::ellipse:
        return QStringLiteral("ellipse");
    case HighlightShape::roundedRectangle:
        return QStringLiteral("roundedRectangle");
    }
    return {};
}

// A 40 by 100 rectangle gives 10; from a shorter side of 48 up, the radius stays 12.
double roundedCornerRadius(const QRectF& r) {
    const QRectF s = r.normalized();
    return std::min(std::min(s.width(), s.height()) * 0.25, 12.0);
}

QPainterPath path(HighlightShape value, const QRectF& r) {
    const QRectF s = r.normalized();
    QPainterPath p;
    switch (value) {
    case HighlightShape::rectangle:
        p.addRect(s);
        break;
    case HighlightShape::ellipse:
        p.addEllipse(s);
        break;
    case HighlightShape::roundedRectangle: {
        const double radius = roundedCornerRadius(s);
        // The radius is 0 when the rectangle has no width or no height, and a plain rectangle is
        // then added.
        if (radius > 0)
            p.addRoundedRect(s, radius, radius);
        else
            p.addRect(s);
        break;
    }
    }
    return p;
}
