#pragma once

#include "Services/Annotation/ArrowBendDirection.h"
#include "Services/Annotation/ArrowEndpointStyle.h"
#include "Services/Annotation/ArrowStyle.h"
#include "Services/Annotation/ArrowType.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

// The geometry of an arrow annotation: a straight segment, or one quadratic curve from start to
// end through a control point. A straight arrow never holds a control point; a curved one given
// none gets the default bend of its side. Every constructor and copy below keeps that rule.
class ArrowGeometry {
public:
    // `bendDirection` does not enter the result: the side of the bend always follows `style`.
    // (An arrow's bend is never stored apart from its style; callers that want the other side
    // pass the other curved style or call withBendDirection.)
    ArrowGeometry(QPointF start, QPointF end, ArrowStyle style = ArrowStyle::straight,
                  ArrowBendDirection bendDirection = ArrowBendDirection::primary,
                  std::optional<QPointF> controlPoint = std::nullopt,
                  ArrowType arrowType = ArrowType::outlined,
                  ArrowEndpointStyle startHead = ArrowEndpointStyle::none,
                  ArrowEndpointStyle endHead = ArrowEndpointStyle::arrow);

    QPointF start() const { return m_start; }
    QPointF end() const { return m_end; }
    ArrowStyle style() const { return m_style; }
    std::optional<QPointF> controlPoint() const { return m_controlPoint; }
    ArrowType arrowType() const { return m_arrowType; }
    ArrowEndpointStyle startHead() const { return m_startHead; }
    ArrowEndpointStyle endHead() const { return m_endHead; }

    // alternate for curvedRight, primary otherwise.
    ArrowBendDirection bendDirection() const;
    // Nothing for a straight arrow; the stored control point, or the default bend of the style.
    std::optional<QPointF> resolvedControlPoint() const;
    static QPointF defaultCurveControlPoint(QPointF start, QPointF end, ArrowBendDirection bendDirection);

    // Straight: [start, end]; curved: n + 1 points of the curve. Exactly equal neighbours collapse.
    QList<QPointF> sampledPoints(int curveSegments = 16) const;
    bool isRenderable() const;
    // The box of the 16-segment sample; each side at least 1, about its centre.
    QRectF bounds() const;
    // Radians, both pointing outward, away from the arrow's body.
    double tangentAngleAtStart() const;
    double tangentAngleAtEnd() const;
    QPainterPath path() const;
    // The closed outline of a tapered arrow: round tail cap, widening shaft, pointed head at end.
    // Empty for a chord of 1 or less.
    QPainterPath taperedArrowPath(double strokeWidth) const;

    ArrowGeometry withEndpoints(QPointF start, QPointF end) const;
    ArrowGeometry withControlPoint(QPointF p) const;
    ArrowGeometry withStyle(ArrowStyle style) const;
    ArrowGeometry withBendDirection(ArrowBendDirection direction) const;
    ArrowGeometry withArrowType(ArrowType type) const;
    ArrowGeometry withStartHead(ArrowEndpointStyle head) const;
    ArrowGeometry withEndHead(ArrowEndpointStyle head) const;
    ArrowGeometry translatedBy(double dx, double dy) const;
    ArrowGeometry remapped(const QRectF& from, const QRectF& to) const;

    static QPointF mirroredControlPoint(QPointF c, QPointF start, QPointF end);
    static QPointF controlPointPreservingRelativeShape(QPointF c, QPointF oldStart, QPointF oldEnd,
                                                       QPointF newStart, QPointF newEnd);
    static QPointF remap(QPointF point, const QRectF& from, const QRectF& to);

    // Member by member, coordinates exactly.
    bool operator==(const ArrowGeometry& other) const;

private:
    ArrowGeometry rebuilt(QPointF start, QPointF end, ArrowStyle style,
                          std::optional<QPointF> controlPoint) const;

    QPointF m_start;
    QPointF m_end;
    ArrowStyle m_style;
    std::optional<QPointF> m_controlPoint;
    ArrowType m_arrowType;
    ArrowEndpointStyle m_startHead;
    ArrowEndpointStyle m_endHead;
};
