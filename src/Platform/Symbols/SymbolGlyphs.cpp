// The table's own drawings of the symbols, used where no icon theme has them.
#include "Platform/Symbols/SymbolGlyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace SymbolImage::Glyphs {

namespace {

// Drawn glyphs work in a 16 x 16 design square scaled onto the target square.
void inDesignSquare(QPainter& p, const QRectF& r) {
    p.translate(r.topLeft());
    p.scale(r.width() / 16.0, r.height() / 16.0);
}

} // namespace

void drawExclamationCircleFill(QPainter& p, const QRectF& r, const QColor& tint) {
    p.save();
    inDesignSquare(p, r);
    QPainterPath disc;
    disc.addEllipse(QRectF(1, 1, 14, 14));
    QPainterPath mark;
    mark.addRoundedRect(QRectF(7, 3.5, 2, 6.5), 1, 1);
    mark.addEllipse(QRectF(6.85, 10.9, 2.3, 2.3));
    p.fillPath(disc.subtracted(mark), tint);
    p.restore();
}

void drawInfoCircle(QPainter& p, const QRectF& r, const QColor& tint) {
    p.save();
    inDesignSquare(p, r);
    QPainterPath ring;
    ring.addEllipse(QRectF(1, 1, 14, 14));
    QPainterPath inner;
    inner.addEllipse(QRectF(2.4, 2.4, 11.2, 11.2));
    QPainterPath shape = ring.subtracted(inner);
    shape.addEllipse(QRectF(7, 4, 2, 2));
    shape.addRoundedRect(QRectF(7.1, 7, 1.8, 5.2), 0.9, 0.9);
    p.fillPath(shape, tint);
    p.restore();
}

// For names missing from the table: a ring with a dot, so that something shows.
void drawGeneric(QPainter& p, const QRectF& r, const QColor& tint) {
    p.save();
    inDesignSquare(p, r);
    QPainterPath ring;
    ring.addEllipse(QRectF(1.5, 1.5, 13, 13));
    QPainterPath inner;
    inner.addEllipse(QRectF(3, 3, 10, 10));
    QPainterPath shape = ring.subtracted(inner);
    shape.addEllipse(QRectF(6, 6, 4, 4));
    p.fillPath(shape, tint);
    p.restore();
}

namespace {

void viewfinderCorners(QPainter& p, const QRectF& r, double arm) {
    QPainterPath path;
    const double l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    path.moveTo(l, t + arm);
    path.lineTo(l, t);
    path.lineTo(l + arm, t);
    path.moveTo(rr - arm, t);
    path.lineTo(rr, t);
    path.lineTo(rr, t + arm);
    path.moveTo(rr, b - arm);
    path.lineTo(rr, b);
    path.lineTo(rr - arm, b);
    path.moveTo(l + arm, b);
    path.lineTo(l, b);
    path.lineTo(l, b - arm);
    p.drawPath(path);
}

void filled(QPainter& p, const QPainterPath& path) {
    p.fillPath(path, p.pen().color());
}

// An open outline through `points`: the back sheet behind a front one.
void polyline(QPainter& p, std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        path.lineTo(*it);
    p.drawPath(path);
}

void viewfinderWithDot(QPainter& p, double dotRadius) {
    viewfinderCorners(p, QRectF(3, 3, 18, 18), 5);
    QPainterPath dot;
    dot.addEllipse(QPointF(12, 12), dotRadius, dotRadius);
    filled(p, dot);
}

QPainterPath roundedRect(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

void window(QPainter& p, const QRectF& r) {
    p.drawRoundedRect(r, 2, 2);
    p.drawLine(QPointF(r.left(), r.top() + 4), QPointF(r.right(), r.top() + 4));
}

void arrowHead(QPainter& p, QPointF tip, double angleDegrees, double size = 3.5) {
    const double a = angleDegrees * M_PI / 180.0;
    const QPointF back(std::cos(a) * size, std::sin(a) * size);
    const QPointF side(-back.y() * 0.8, back.x() * 0.8);
    p.drawLine(tip, tip - back + side);
    p.drawLine(tip, tip - back - side);
}

void pencil(QPainter& p, QPointF from, QPointF to) {
    QPen pen = p.pen();
    pen.setWidthF(kStroke * 1.6);
    p.save();
    p.setPen(pen);
    p.drawLine(from, to);
    p.restore();
}

void camera(QPainter& p, const QRectF& r, bool fill) {
    QPainterPath body;
    body.addRoundedRect(r, 2.5, 2.5);
    QPainterPath bump;
    bump.addRoundedRect(QRectF(r.center().x() - 3.5, r.top() - 2.5, 7, 3.5), 1, 1);
    if (fill) {
        QPainterPath shape = body.united(bump);
        QPainterPath lens;
        lens.addEllipse(QPointF(r.center().x(), r.center().y() + 0.5), 3.4, 3.4);
        shape = shape.subtracted(lens);
        QPainterPath inner;
        inner.addEllipse(QPointF(r.center().x(), r.center().y() + 0.5), 2.0, 2.0);
        filled(p, shape.united(inner));
    } else {
        p.drawPath(body.united(bump));
        p.drawEllipse(QPointF(r.center().x(), r.center().y() + 0.5), 3.2, 3.2);
    }
}

void photo(QPainter& p, const QRectF& r) {
    p.drawRoundedRect(r, 2, 2);
    QPainterPath hills;
    hills.moveTo(r.left() + 1, r.bottom() - 1);
    hills.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.5);
    hills.lineTo(r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.3);
    hills.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.62);
    hills.lineTo(r.right() - 1, r.bottom() - 1);
    hills.closeSubpath();
    filled(p, hills);
    QPainterPath sun;
    sun.addEllipse(QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.3), 1.4, 1.4);
    filled(p, sun);
}

void circularArrows(QPainter& p, QPointF c, double radius) {
    p.drawArc(QRectF(c.x() - radius, c.y() - radius, radius * 2, radius * 2), 20 * 16, 150 * 16);
    p.drawArc(QRectF(c.x() - radius, c.y() - radius, radius * 2, radius * 2), 200 * 16, 150 * 16);
    const auto at = [&](double deg) {
        const double a = deg * M_PI / 180.0;
        return QPointF(c.x() + radius * std::cos(a), c.y() - radius * std::sin(a));
    };
    arrowHead(p, at(170), 100);
    arrowHead(p, at(350), -80);
}

} // namespace

void drawViewfinder(QPainter& p) {
    viewfinderWithDot(p, 2.2);
}

void drawCameraViewfinder(QPainter& p) {
    viewfinderCorners(p, QRectF(2, 2, 20, 20), 4.5);
    camera(p, QRectF(6.5, 9, 11, 8), false);
}

void drawCameraFill(QPainter& p) {
    camera(p, QRectF(2.5, 7, 19, 13), true);
}

void drawScissors(QPainter& p) {
    p.drawEllipse(QPointF(7, 17.5), 3.2, 3.2);
    p.drawEllipse(QPointF(17, 17.5), 3.2, 3.2);
    p.drawLine(QPointF(9, 15), QPointF(17.5, 3));
    p.drawLine(QPointF(15, 15), QPointF(6.5, 3));
}

void drawPhotoOnRectangle(QPainter& p) {
    photo(p, QRectF(2.5, 7, 15, 12));
    polyline(p, {QPointF(6, 4.5), QPointF(21.5, 4.5), QPointF(21.5, 16)});
}

void drawPhotoBadgeArrowDown(QPainter& p) {
    photo(p, QRectF(2.5, 4, 14, 12));
    p.drawLine(QPointF(18.5, 12), QPointF(18.5, 21));
    arrowHead(p, QPointF(18.5, 21), 90);
}

void drawTextViewfinder(QPainter& p) {
    viewfinderCorners(p, QRectF(2.5, 2.5, 19, 19), 4.5);
    for (double y : {8.5, 12.0, 15.5})
        p.drawLine(QPointF(7.5, y), QPointF(y == 15.5 ? 13.5 : 16.5, y));
}

void drawPencilAndScribble(QPainter& p) {
    pencil(p, QPointF(9, 15), QPointF(19, 5));
    QPainterPath s;
    s.moveTo(3, 20);
    s.cubicTo(6, 16, 8, 23, 11, 19.5);
    s.cubicTo(13, 17.5, 15, 21, 20, 19);
    p.drawPath(s);
}

void drawPencilAndOutline(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 5, 14, 15), 2, 2);
    pencil(p, QPointF(11, 14), QPointF(20.5, 4.5));
}

void drawMacwindow(QPainter& p) {
    window(p, QRectF(2.5, 4.5, 19, 15));
}

void drawMacwindowOnRectangle(QPainter& p) {
    window(p, QRectF(6, 8, 15.5, 12));
    polyline(p, {QPointF(2.5, 16), QPointF(2.5, 4), QPointF(17, 4)});
}

void drawRectangleDashed(QPainter& p) {
    QPen pen = p.pen();
    pen.setDashPattern({2.0, 1.6});
    p.save();
    p.setPen(pen);
    p.drawRect(QRectF(3, 5, 18, 14));
    p.restore();
}

// Wide and tall frames: an aspect ratio's orientation, which a theme's square icon cannot show.
void drawRectangleLandscape(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 6.5, 19, 11), 2, 2);
}

// Breeze draws rectangles as outlines only: the filled rectangle tool needs a picture of its own.
void drawRectangleFill(QPainter& p) {
    filled(p, roundedRect(QRectF(2, 6, 20, 12), 2));
}

void drawRectanglePortrait(QPainter& p) {
    p.drawRoundedRect(QRectF(6.5, 2.5, 11, 19), 2, 2);
}

void drawDotViewfinder(QPainter& p) {
    viewfinderWithDot(p, 3);
}

void drawPersonCropRectangle(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 3.5, 19, 17), 2.5, 2.5);
    p.drawEllipse(QPointF(12, 10), 3, 3);
    p.drawArc(QRectF(6, 14.5, 12, 9), 20 * 16, 140 * 16);
}

void drawRecordCircle(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    QPainterPath dot;
    dot.addEllipse(QPointF(12, 12), 4.5, 4.5);
    filled(p, dot);
}

void drawGlobe(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawEllipse(QPointF(12, 12), 4, 9);
    p.drawLine(QPointF(3, 12), QPointF(21, 12));
    p.drawLine(QPointF(12, 3), QPointF(12, 21));
}

void drawSquareOnSquare(QPainter& p) {
    p.drawRoundedRect(QRectF(8, 8, 13, 13), 2, 2);
    polyline(p, {QPointF(5, 16), QPointF(3, 16), QPointF(3, 3), QPointF(16, 3), QPointF(16, 5)});
}

void drawRectangle3Group(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 3, 8.5, 8), 1.5, 1.5);
    p.drawRoundedRect(QRectF(13, 3, 8.5, 8), 1.5, 1.5);
    p.drawRoundedRect(QRectF(2.5, 13, 19, 8), 1.5, 1.5);
}

void drawFilm(QPainter& p) {
    p.drawRoundedRect(QRectF(3.5, 2.5, 17, 19), 2, 2);
    p.drawLine(QPointF(7.5, 2.5), QPointF(7.5, 21.5));
    p.drawLine(QPointF(16.5, 2.5), QPointF(16.5, 21.5));
    p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
}

namespace {

// A cloud's outline, its base left open between the two lower lobes.
QPainterPath cloudOutline() {
    QPainterPath cloud;
    cloud.moveTo(7, 18);
    cloud.cubicTo(2, 18, 2, 11, 7, 11);
    cloud.cubicTo(7.5, 5, 16.5, 5, 17, 10.5);
    cloud.cubicTo(22, 10.5, 22, 18, 17, 18);
    return cloud;
}

} // namespace

void drawIcloudAndArrowUp(QPainter& p) {
    p.drawPath(cloudOutline());
    p.drawLine(QPointF(12, 21.5), QPointF(12, 12));
    arrowHead(p, QPointF(12, 12), -90, 3);
}

void drawClockArrowCirclepath(QPainter& p) {
    p.drawArc(QRectF(3, 3, 18, 18), -60 * 16, 290 * 16);
    arrowHead(p, QPointF(4.2, 8), 80, 3);
    p.drawLine(QPointF(12, 7), QPointF(12, 12));
    p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
}

void drawListBulletRectangle(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 3.5, 19, 17), 2.5, 2.5);
    for (double y : {8.5, 12.0, 15.5}) {
        QPainterPath dot;
        dot.addEllipse(QPointF(7, y), 1.1, 1.1);
        filled(p, dot);
        p.drawLine(QPointF(10, y), QPointF(17.5, y));
    }
}

void drawArrowTriangle2Circlepath(QPainter& p) {
    circularArrows(p, QPointF(12, 12), 8);
}

// A diagonal arrow pointing to the corner (dx, dy), each -1 or 1.
template <int dx, int dy> void drawDiagonalArrow(QPainter& p) {
    const QPointF tip(12 + dx * 6, 12 + dy * 6);
    p.drawLine(QPointF(12 - dx * 6, 12 - dy * 6), tip);
    p.drawLine(tip, QPointF(tip.x() - dx * 7, tip.y()));
    p.drawLine(tip, QPointF(tip.x(), tip.y() - dy * 7));
}

void drawStopFill(QPainter& p) {
    filled(p, roundedRect(QRectF(5, 5, 14, 14), 2.5));
}

void drawStopCircleFill(QPainter& p) {
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10, 10);
    filled(p, disc.subtracted(roundedRect(QRectF(8.5, 8.5, 7, 7), 1.2)));
}

void drawPauseFill(QPainter& p) {
    filled(p, roundedRect(QRectF(6, 4.5, 4, 15), 1));
    filled(p, roundedRect(QRectF(14, 4.5, 4, 15), 1));
}

void drawPlayFill(QPainter& p) {
    QPainterPath tri;
    tri.moveTo(7, 4);
    tri.lineTo(19.5, 12);
    tri.lineTo(7, 20);
    tri.closeSubpath();
    filled(p, tri);
}

// Two triangles pointing back (forward when mirrored): the transport's step buttons.
void drawBackwardFill(QPainter& p) {
    for (double tip : {2.5, 11.5}) {
        QPainterPath tri;
        tri.moveTo(tip, 12);
        tri.lineTo(tip + 9.5, 5.5);
        tri.lineTo(tip + 9.5, 18.5);
        tri.closeSubpath();
        filled(p, tri);
    }
}

void drawForwardFill(QPainter& p) {
    p.translate(24, 0);
    p.scale(-1, 1);
    drawBackwardFill(p);
}

// A short, flat chevron: the trim handles' grips.
void drawChevronCompactLeft(QPainter& p) {
    QPen pen = p.pen();
    pen.setWidthF(kStroke * 1.5);
    p.setPen(pen);
    polyline(p, {QPointF(14, 4), QPointF(9.5, 12), QPointF(14, 20)});
}

void drawChevronCompactRight(QPainter& p) {
    p.translate(24, 0);
    p.scale(-1, 1);
    drawChevronCompactLeft(p);
}

void drawLockShield(QPainter& p) {
    QPainterPath shield;
    shield.moveTo(12, 2.5);
    shield.lineTo(20, 5.5);
    shield.cubicTo(20, 14, 17, 19, 12, 21.5);
    shield.cubicTo(7, 19, 4, 14, 4, 5.5);
    shield.closeSubpath();
    p.drawPath(shield);
    p.drawRoundedRect(QRectF(9, 11, 6, 5), 1, 1);
    p.drawArc(QRectF(10, 7.5, 4, 6), 0, 180 * 16);
}

void drawSparkles(QPainter& p) {
    const auto star = [&](QPointF c, double r) {
        QPainterPath s;
        s.moveTo(c.x(), c.y() - r);
        s.quadTo(c, QPointF(c.x() + r, c.y()));
        s.quadTo(c, QPointF(c.x(), c.y() + r));
        s.quadTo(c, QPointF(c.x() - r, c.y()));
        s.quadTo(c, QPointF(c.x(), c.y() - r));
        filled(p, s);
    };
    star(QPointF(10, 13), 8);
    star(QPointF(18.5, 5.5), 3.5);
    star(QPointF(18.5, 18.5), 2.8);
}

void drawGear(QPainter& p) {
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(10.3, 1.8, 3.4, 5), 0.8, 0.8);
        QTransform t;
        t.translate(12, 12);
        t.rotate(i * 45);
        t.translate(-12, -12);
        teeth = teeth.united(t.map(tooth));
    }
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 7.5, 7.5);
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 12), 3, 3);
    filled(p, teeth.united(ring).subtracted(hole));
}

void drawPower(QPainter& p) {
    p.drawArc(QRectF(4, 4.5, 16, 16), 125 * 16, 290 * 16);
    p.drawLine(QPointF(12, 2.5), QPointF(12, 11.5));
}

// A drag handle: three short bars.
void drawThreeLines(QPainter& p) {
    for (double y : {7.0, 12.0, 17.0})
        p.drawLine(QPointF(5, y), QPointF(19, y));
}

// A lens with a handle to the bottom right and a plus inside: the zoom badge.
void drawPlusMagnifyingglass(QPainter& p) {
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    p.drawLine(QPointF(14.8, 14.8), QPointF(20.5, 20.5));
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
    p.drawLine(QPointF(10, 7), QPointF(10, 13));
}

// A frame with a ring and a dot at its centre: a camera that follows the pointer.
void drawCameraMeteringCenterWeighted(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 3, 3);
    p.drawEllipse(QPointF(12, 12), 4, 4);
    QPainterPath dot;
    dot.addEllipse(QPointF(12, 12), 1.5, 1.5);
    filled(p, dot);
}

// A window over the softer, offset shape of its shadow.
void drawShadow(QPainter& p) {
    QPainterPath shadow;
    shadow.addRoundedRect(QRectF(6, 7, 16, 14), 2.5, 2.5);
    p.save();
    p.setOpacity(0.45);
    filled(p, shadow);
    p.restore();
    p.drawRoundedRect(QRectF(2.5, 3.5, 15, 13), 2, 2);
}

// Three crossed strokes with a barb near each end.
void drawSnowflake(QPainter& p) {
    for (int i = 0; i < 6; ++i) {
        p.save();
        p.translate(12, 12);
        p.rotate(60.0 * i);
        p.drawLine(QPointF(0, 0), QPointF(0, -9.5));
        p.drawLine(QPointF(0, -6.5), QPointF(-2.5, -9));
        p.drawLine(QPointF(0, -6.5), QPointF(2.5, -9));
        p.restore();
    }
}

// The upload symbol's cloud, without its arrow.
void drawCloud(QPainter& p) {
    QPainterPath cloud = cloudOutline();
    cloud.closeSubpath();
    p.drawPath(cloud);
}

template void drawDiagonalArrow<-1, -1>(QPainter&);
template void drawDiagonalArrow<-1, 1>(QPainter&);
template void drawDiagonalArrow<1, 1>(QPainter&);

} // namespace SymbolImage::Glyphs
