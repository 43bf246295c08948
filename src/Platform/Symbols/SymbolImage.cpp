#include "Platform/Symbols/SymbolImage.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace SymbolImage {
namespace {

using Glyph = void (*)(QPainter&, const QRectF&, const QColor&);

// Drawn glyphs work in a 16 x 16 design square scaled onto the target square.
void inDesignSquare(QPainter& p, const QRectF& r) {
    p.translate(r.topLeft());
    p.scale(r.width() / 16.0, r.height() / 16.0);
}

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

// Line glyphs (menu and tray symbols) are drawn on a 24 x 24 grid with a pen of the tint,
// strokes 1.8 units wide, round caps and joins.
constexpr double kStroke = 1.8;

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

void drawIcloudAndArrowUp(QPainter& p) {
    QPainterPath cloud;
    cloud.moveTo(7, 18);
    cloud.cubicTo(2, 18, 2, 11, 7, 11);
    cloud.cubicTo(7.5, 5, 16.5, 5, 17, 10.5);
    cloud.cubicTo(22, 10.5, 22, 18, 17, 18);
    p.drawPath(cloud);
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

template <void (*Body)(QPainter&)> void stroked(QPainter& p, const QRectF& r, const QColor& tint) {
    const double side = std::min(r.width(), r.height());
    p.save();
    p.translate(r.center().x() - side / 2, r.center().y() - side / 2);
    p.scale(side / 24.0, side / 24.0);
    p.setPen(QPen(tint, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    Body(p);
    p.restore();
}

struct Row {
    QStringView symbol;
    QStringView iconName; // freedesktop icon theme name
    Glyph glyph;
};

// One row per symbol name in use. Monochrome ("-symbolic") names take the tint best.
// A plain array: deducing std::array over this many rows passes clang's nesting limit.
constexpr Row kTable[]{
    Row{u"exclamationmark.circle.fill", u"emblem-important-symbolic", drawExclamationCircleFill},
    Row{u"info.circle", u"help-about-symbolic", drawInfoCircle},
    // The settings panes.
    Row{u"globe", u"preferences-desktop-locale", stroked<drawGlobe>},
    // The status menu and the tray icon.
    Row{u"viewfinder", u"crosshairs", stroked<drawViewfinder>},
    Row{u"camera.viewfinder", u"camera-photo-symbolic", stroked<drawCameraViewfinder>},
    Row{u"camera.fill", u"camera-photo-symbolic", stroked<drawCameraFill>},
    Row{u"scissors", u"edit-cut", stroked<drawScissors>},
    Row{u"photo.on.rectangle", u"insert-image", stroked<drawPhotoOnRectangle>},
    // The empty editor's drop zone.
    Row{u"photo.on.rectangle.angled", u"insert-image", stroked<drawPhotoOnRectangle>},
    Row{u"photo.badge.arrow.down", u"document-import", stroked<drawPhotoBadgeArrowDown>},
    Row{u"pencil.and.outline", u"edit-image", stroked<drawPencilAndOutline>},
    Row{u"macwindow.on.rectangle", u"window-duplicate", stroked<drawMacwindowOnRectangle>},
    Row{u"square.on.square", u"edit-copy", stroked<drawSquareOnSquare>},
    Row{u"rectangle.3.group", u"view-grid", stroked<drawRectangle3Group>},
    Row{u"arrow.triangle.2.circlepath", u"view-refresh", stroked<drawArrowTriangle2Circlepath>},
    Row{u"stop.fill", u"media-playback-stop", stroked<drawStopFill>},
    Row{u"stop.circle.fill", u"media-playback-stop", stroked<drawStopCircleFill>},
    Row{u"pause.fill", u"media-playback-pause", stroked<drawPauseFill>},
    Row{u"play.fill", u"media-playback-start", stroked<drawPlayFill>},
    Row{u"lock.shield", u"security-high", stroked<drawLockShield>},
    Row{u"sparkles", u"tools-wizard", stroked<drawSparkles>},
    Row{u"gear", u"configure", stroked<drawGear>},
    Row{u"power", u"system-shutdown", stroked<drawPower>},
    // Shortcut controls and the cheat sheet.
    Row{u"return", u"keyboard-enter", drawGeneric},
    Row{u"arrow.counterclockwise", u"edit-undo", drawGeneric},
    Row{u"exclamationmark.triangle", u"dialog-warning", drawGeneric},
    Row{u"exclamationmark.triangle.fill", u"dialog-warning", drawGeneric},
    Row{u"xmark.octagon.fill", u"dialog-error", drawGeneric},
    Row{u"xmark.circle.fill", u"window-close", drawGeneric},
    Row{u"xmark", u"window-close", drawGeneric},
    Row{u"rectangle.dashed", u"select-rectangular", stroked<drawRectangleDashed>},
    Row{u"rectangle.dashed.and.paperclip", u"view-fullscreen", drawGeneric},
    Row{u"arrow.clockwise", u"view-refresh", drawGeneric},
    Row{u"pencil.and.scribble", u"draw-freehand", stroked<drawPencilAndScribble>},
    Row{u"macwindow", u"window", stroked<drawMacwindow>},
    Row{u"arrow.up.and.down", u"transform-move-vertical", drawGeneric},
    Row{u"person.crop.rectangle", u"user-identity", stroked<drawPersonCropRectangle>},
    Row{u"text.viewfinder", u"insert-text", stroked<drawTextViewfinder>},
    Row{u"dot.viewfinder", u"crosshairs", stroked<drawDotViewfinder>},
    // The video editor's zoom badge and the automatic zoom's chips.
    Row{u"plus.magnifyingglass", u"zoom-in", stroked<drawPlusMagnifyingglass>},
    Row{u"camera.metering.center.weighted", u"crosshairs", stroked<drawCameraMeteringCenterWeighted>},
    Row{u"record.circle", u"media-record", stroked<drawRecordCircle>},
    Row{u"pause.circle", u"media-playback-pause", drawGeneric},
    Row{u"pencil.tip.crop.circle", u"draw-brush", drawGeneric},
    Row{u"pencil.tip.crop.circle.fill", u"draw-brush", drawGeneric},
    Row{u"arrow.counterclockwise.circle", u"edit-undo", drawGeneric},
    Row{u"trash.circle", u"edit-delete", drawGeneric},
    Row{u"film", u"video-x-generic", stroked<drawFilm>},
    Row{u"icloud.and.arrow.up", u"cloud-upload", stroked<drawIcloudAndArrowUp>},
    Row{u"list.bullet.rectangle", u"view-list-details", stroked<drawListBulletRectangle>},
    Row{u"clock.arrow.circlepath", u"document-open-recent", stroked<drawClockArrowCirclepath>},
    Row{u"arrow.left.and.right", u"transform-move-horizontal", drawGeneric},
    Row{u"doc.on.doc", u"edit-copy", drawGeneric},
    Row{u"square.and.arrow.down", u"document-save", drawGeneric},
    Row{u"square.and.arrow.down.on.square", u"document-save-as", drawGeneric},
    Row{u"trash", u"edit-delete", drawGeneric},
    Row{u"pencil", u"document-edit", drawGeneric},
    Row{u"pin", u"pin", drawGeneric},
    // The quick-access cards and pinned screenshots.
    Row{u"pin.fill", u"pin", drawGeneric},
    Row{u"folder", u"folder", drawGeneric},
    Row{u"checkmark", u"checkmark", drawGeneric},
    Row{u"checkmark.icloud", u"state-ok", drawGeneric},
    Row{u"lock.open", u"object-unlocked", drawGeneric},
    Row{u"lock.fill", u"object-locked", drawGeneric},
    Row{u"doc.fill", u"document-new", drawGeneric},
    Row{u"arrow.down.right.and.arrow.up.left", u"zoom-fit-best", drawGeneric},
    Row{u"rectangle.on.rectangle", u"view-split-left-right", drawGeneric},
    Row{u"shield.lefthalf.filled", u"security-high", drawGeneric},
    Row{u"cursorarrow", u"edit-select", drawGeneric},
    // The capture settings pane.
    Row{u"bell.badge", u"preferences-desktop-notification-bell", drawGeneric},
    Row{u"bell.badge.circle.fill", u"preferences-desktop-notification-bell", drawGeneric},
    Row{u"circle.grid.3x3", u"view-grid", drawGeneric},
    Row{u"cursorarrow.click.2", u"input-mouse", drawGeneric},
    Row{u"cursorarrow.rays", u"input-mouse", drawGeneric},
    Row{u"doc.on.clipboard", u"edit-paste", drawGeneric},
    Row{u"ellipsis.circle", u"overflow-menu", drawGeneric},
    Row{u"eye.slash", u"view-hidden", drawGeneric},
    Row{u"gauge.with.dots.needle.33percent", u"speedometer", drawGeneric},
    // The timeline's zoom and speed rows.
    Row{u"plus.magnifyingglass", u"zoom-in", drawGeneric},
    Row{u"gauge.with.dots.needle.67percent", u"speedometer", drawGeneric},
    Row{u"speedometer", u"speedometer", drawGeneric},
    Row{u"hare.fill", u"media-seek-forward", drawGeneric},
    Row{u"tortoise.fill", u"media-seek-backward", drawGeneric},
    Row{u"trash.fill", u"edit-delete", drawGeneric},
    Row{u"info.circle.fill", u"dialog-information", drawGeneric},
    Row{u"mic.badge.plus", u"audio-input-microphone", drawGeneric},
    Row{u"mic.fill", u"audio-input-microphone", drawGeneric},
    Row{u"ant.fill", u"tools-report-bug", drawGeneric},
    Row{u"keyboard", u"input-keyboard", drawGeneric},
    Row{u"hand.raised.fill", u"preferences-desktop-accessibility", drawGeneric},
    Row{u"bell.badge.fill", u"preferences-desktop-notification-bell", drawGeneric},
    Row{u"rectangle.dashed.badge.record", u"media-record", drawGeneric},
    Row{u"menubar.arrow.up.rectangle", u"view-list-details", drawGeneric},
    Row{u"rectangle.center.inset.filled", u"select-rectangular", drawGeneric},
    Row{u"rectangle.on.rectangle.angled", u"window-duplicate", drawGeneric},
    Row{u"server.rack", u"network-server", drawGeneric},
    Row{u"speaker.wave.3.fill", u"audio-volume-high", drawGeneric},
    Row{u"textformat.abc", u"format-text-bold", drawGeneric},
    Row{u"textformat.size", u"format-font-size-more", drawGeneric},
    Row{u"viewfinder.circle", u"zoom-select", drawGeneric},
    Row{u"wand.and.sparkles", u"tools-wizard", drawGeneric},
    Row{u"widget.small", u"view-list-icons", drawGeneric},
    Row{u"crop", u"transform-crop", drawGeneric},
    Row{u"rectangle", u"draw-rectangle", stroked<drawRectangleLandscape>},
    Row{u"rectangle.fill", u"draw-rectangle", drawGeneric},
    Row{u"oval", u"draw-ellipse", drawGeneric},
    Row{u"arrow.up.right", u"draw-arrow", drawGeneric},
    Row{u"line.diagonal", u"draw-line", drawGeneric},
    Row{u"textformat", u"draw-text", drawGeneric},
    Row{u"highlighter", u"draw-highlight", drawGeneric},
    Row{u"mosaic", u"blurfx", drawGeneric},
    Row{u"flashlight.on.fill", u"flashlight-on", drawGeneric},
    Row{u"number.circle", u"format-list-ordered", drawGeneric},
    Row{u"seal", u"draw-star", drawGeneric},
    Row{u"arrow.uturn.backward", u"edit-undo", drawGeneric},
    Row{u"arrow.uturn.forward", u"edit-redo", drawGeneric},
    Row{u"escape", u"go-previous", drawGeneric},
    Row{u"arrow.up.arrow.down.arrow.left.arrow.right", u"transform-move", drawGeneric},
    // The capture output panels and the link prompt.
    Row{u"link", u"insert-link", drawGeneric},
    Row{u"globe", u"internet-services", drawGeneric},
    // The in-place capture's compact toolbar.
    Row{u"circle", u"draw-ellipse", drawGeneric},
    Row{u"arrow.right", u"draw-arrow-forward", drawGeneric},
    Row{u"tag", u"tag", drawGeneric},
    Row{u"checkerboard.rectangle", u"blurfx", drawGeneric},
    Row{u"water.waves", u"insert-text", drawGeneric},
    Row{u"translate", u"languages", drawGeneric},
    Row{u"qrcode.viewfinder", u"view-barcode-qr", drawGeneric},
    Row{u"rectangle.expand.vertical", u"transform-scale", drawGeneric},
    Row{u"arrow.down.to.line", u"download", drawGeneric},
    Row{u"arrow.up.and.down.text.horizontal", u"transform-move-vertical", drawGeneric},
    Row{u"chevron.down", u"arrow-down", drawGeneric},
    Row{u"chevron.up", u"arrow-up", drawGeneric},
    Row{u"photo", u"image-x-generic", drawGeneric},
    // The history panel: GIF records and the button that opens the whole history.
    Row{u"photo.stack", u"image-x-generic", drawGeneric},
    Row{u"arrow.up.forward.app", u"window-new", drawGeneric},
    Row{u"rectangle.split.3x1", u"view-split-left-right", drawGeneric},
    Row{u"rectangle.split.1x2", u"view-split-top-bottom", drawGeneric},
    Row{u"star", u"rating-unrated", drawGeneric},
    Row{u"star.fill", u"rating", drawGeneric},
    Row{u"paintbrush.pointed", u"draw-brush", drawGeneric},
    Row{u"drop.halffull", u"color-fill", drawGeneric},
    Row{u"app", u"draw-rectangle-rounded", drawGeneric},
    Row{u"wand.and.stars", u"tools-wizard", drawGeneric},
    // The settings window's sidebar, navigation and rows.
    Row{u"chevron.left", u"go-previous", drawGeneric},
    Row{u"chevron.right", u"go-next", drawGeneric},
    Row{u"gearshape", u"configure", drawGeneric},
    Row{u"slider.horizontal.3", u"preferences-other", drawGeneric},
    Row{u"line.3.horizontal", u"open-menu-symbolic", stroked<drawThreeLines>},
    Row{u"power.circle", u"system-shutdown", stroked<drawPower>},
    Row{u"speaker.wave.2", u"audio-volume-high", drawGeneric},
    Row{u"speaker.slash", u"audio-volume-muted", drawGeneric},
    Row{u"mic", u"audio-input-microphone", drawGeneric},
    Row{u"mic.slash", u"microphone-sensitivity-muted", drawGeneric},
    Row{u"video", u"camera-web", drawGeneric},
    Row{u"video.slash", u"camera-off", drawGeneric},
    Row{u"cursorarrow.rays", u"input-mouse", drawGeneric},
    Row{u"cursorarrow.slash", u"cursor-arrow", drawGeneric},
    Row{u"menubar.rectangle", u"preferences-system-windows-actions", drawGeneric},
    Row{u"circle.lefthalf.filled", u"color-management", drawGeneric},
    Row{u"folder.fill", u"folder", drawGeneric},
    Row{u"arrow.down.circle", u"download", drawGeneric},
    Row{u"clock", u"chronometer", drawGeneric},
    Row{u"doc.text.magnifyingglass", u"document-preview", drawGeneric},
    Row{u"calendar.badge.clock", u"view-calendar", drawGeneric},
    Row{u"square.and.arrow.up", u"document-export", drawGeneric},
    Row{u"checkmark.circle.fill", u"dialog-ok-apply", drawGeneric},
    Row{u"checkmark.circle", u"dialog-ok", drawGeneric},
    Row{u"xmark.circle", u"dialog-cancel", drawGeneric},
    Row{u"magnifyingglass", u"edit-find", drawGeneric},
    // The upload history window.
    Row{u"safari", u"internet-web-browser", drawGeneric},
    Row{u"icloud.slash", u"network-offline", drawGeneric},
    Row{u"line.3.horizontal.decrease", u"view-filter", drawGeneric},
    Row{u"square.grid.2x2", u"view-grid", drawGeneric},
    // The editor's top toolbar, crop bar and bottom bar.
    Row{u"rotate.left", u"object-rotate-left", drawGeneric},
    Row{u"rotate.right", u"object-rotate-right", drawGeneric},
    Row{u"hourglass", u"chronometer", drawGeneric},
    Row{u"photo.badge.plus", u"insert-image", drawGeneric},
    Row{u"hand.draw", u"hand", drawGeneric},
    Row{u"hand.draw.fill", u"hand", drawGeneric},
    Row{u"plus.rectangle.on.rectangle", u"window-new", drawGeneric},
    Row{u"cube.transparent", u"draw-cuboid", drawGeneric},
    Row{u"eye", u"view-visible", drawGeneric},
    Row{u"magnet", u"kt-magnet", drawGeneric},
    Row{u"square.dashed", u"select-rectangular", drawGeneric},
    Row{u"grid", u"grid-rectangular", drawGeneric},
    Row{u"grid.circle", u"view-grid", drawGeneric},
    Row{u"rectangle.portrait", u"draw-rectangle", stroked<drawRectanglePortrait>},
    // The editor's quick-properties strip and its colour popovers.
    Row{u"plus", u"list-add", drawGeneric},
    Row{u"square.stack.3d.up", u"view-list-icons", drawGeneric},
    Row{u"textformat.size", u"format-font-size-more", drawGeneric},
    Row{u"roundedbottom.horizontal", u"draw-rectangle-rounded", drawGeneric},
    Row{u"textformat.characters", u"format-text-color", drawGeneric},
    Row{u"text.bubble.fill", u"insert-text", drawGeneric},
    Row{u"text.aligncenter", u"align-horizontal-center", drawGeneric},
    Row{u"square.grid.3x3", u"view-grid", drawGeneric},
    Row{u"hexagon", u"draw-polygon", drawGeneric},
    Row{u"circle.grid.3x3.fill", u"view-grid", drawGeneric},
    Row{u"bandage", u"format-border-style", drawGeneric},
    Row{u"paintbrush", u"draw-brush", drawGeneric},
    Row{u"arrowshape.turn.up.right", u"edit-redo", drawGeneric},
    Row{u"arrowshape.turn.up.left", u"edit-undo", drawGeneric},
    Row{u"arrowshape.turn.up.right.fill", u"draw-arrow-forward", drawGeneric},
    Row{u"minus", u"list-remove", drawGeneric},
    Row{u"arrowtriangle.right.fill", u"media-playback-start", drawGeneric},
    Row{u"circle.fill", u"draw-circle", drawGeneric},
    Row{u"arrow.uturn.right", u"edit-redo", drawGeneric},
    Row{u"arrow.uturn.left", u"edit-undo", drawGeneric},
    Row{u"arrow.up.left.and.arrow.down.right", u"zoom-fit-best", drawGeneric},
    // The quick-access pane.
    Row{u"arrow.left", u"go-previous", drawGeneric},
    Row{u"rectangle.leadinghalf.inset.filled", u"view-split-left-right", drawGeneric},
    Row{u"timer", u"chronometer", drawGeneric},
    Row{u"cursorarrow.motionlines", u"input-mouse", drawGeneric},
    Row{u"hand.point.right", u"transform-browse", drawGeneric},
    Row{u"arrow.left.arrow.right", u"transform-move-horizontal", drawGeneric},
    // The video editor's transport row and timeline.
    Row{u"backward.fill", u"media-seek-backward", stroked<drawBackwardFill>},
    Row{u"forward.fill", u"media-seek-forward", stroked<drawForwardFill>},
    Row{u"chevron.compact.left", u"go-previous", stroked<drawChevronCompactLeft>},
    Row{u"chevron.compact.right", u"go-next", stroked<drawChevronCompactRight>},
    Row{u"plus.magnifyingglass", u"zoom-in", drawGeneric},
    Row{u"camera.metering.center.weighted", u"zoom-select", drawGeneric},
    Row{u"gauge.with.dots.needle.67percent", u"speedometer", drawGeneric},
    // The video editor's export, GIF and background panels.
    Row{u"sparkles.tv", u"video-display", drawGeneric},
    Row{u"aspectratio", u"transform-scale", drawGeneric},
    Row{u"lock", u"object-locked", drawGeneric},
    Row{u"square.stack.3d.down.right", u"view-list-icons", drawGeneric},
    Row{u"desktopcomputer", u"computer", drawGeneric},
    Row{u"waveform", u"audio-x-generic", drawGeneric},
    // The video editor's toolbar and zoom inspector.
    Row{u"sidebar.right", u"view-right-new", drawGeneric},
    Row{u"hand.tap", u"transform-browse", drawGeneric},
    // The settings sidebar and the rows of the Capture, Annotate, History, Cloud, Shortcuts,
    // Permissions and Advanced panes.
    Row{u"camera", u"camera-photo", drawGeneric},
    Row{u"icloud", u"folder-cloud", drawGeneric},
    Row{u"square.stack", u"view-list-icons", drawGeneric},
    Row{u"paintpalette", u"color-management", drawGeneric},
    Row{u"rectangle.stack", u"window-duplicate", drawGeneric},
    Row{u"rectangle.stack.badge.person.crop", u"preferences-system-windows", drawGeneric},
    Row{u"line.3.horizontal.decrease.circle", u"view-filter", drawGeneric},
    Row{u"externaldrive", u"drive-harddisk", drawGeneric},
    Row{u"externaldrive.fill", u"drive-harddisk", drawGeneric},
    Row{u"clock.fill", u"clock", drawGeneric},
    Row{u"key.fill", u"dialog-password", drawGeneric},
    Row{u"person.badge.key", u"user-identity", drawGeneric},
    Row{u"lock.rotation", u"view-refresh", drawGeneric},
    Row{u"cloud.fill", u"folder-cloud", drawGeneric},
    Row{u"checkmark.seal", u"view-certificate", drawGeneric},
    Row{u"checkmark.seal.fill", u"view-certificate", drawGeneric},
    Row{u"arrow.up.circle", u"cloud-upload", drawGeneric},
    Row{u"arrow.up.doc", u"document-send", drawGeneric},
    Row{u"dollarsign.circle", u"taxes-finances", drawGeneric},
    Row{u"keyboard.badge.ellipsis", u"input-keyboard-virtual", drawGeneric},
    Row{u"rectangle.inset.filled.and.person.filled", u"video-display", drawGeneric},
    Row{u"gearshape.2", u"configure", drawGeneric},
    // The scrolling capture's bars, the editor's colour popover and text styles.
    Row{u"arrow.down", u"arrow-down", drawGeneric},
    Row{u"arrow.down.circle.fill", u"download", drawGeneric},
    Row{u"pencil.line", u"document-edit", drawGeneric},
    Row{u"questionmark.circle", u"help-contextual", drawGeneric},
    Row{u"tag.fill", u"tag", drawGeneric},
    // No theme has diagonal arrows: the names are freedesktop-style but drawn here.
    Row{u"arrow.up.left", u"arrow-up-left", stroked<drawDiagonalArrow<-1, -1>>},
    Row{u"arrow.down.left", u"arrow-down-left", stroked<drawDiagonalArrow<-1, 1>>},
    Row{u"arrow.down.right", u"arrow-down-right", stroked<drawDiagonalArrow<1, 1>>},
};

const Row* row(QStringView symbol) {
    for (const Row& r : kTable) {
        if (r.symbol == symbol)
            return &r;
    }
    return nullptr;
}

// A rendered icon becomes its shape in `tint`. A one-colour icon keeps its alpha; in an icon of
// several colours (a coloured emblem with a white mark) the near-white parts are left open.
QImage toTemplate(const QImage& rendered, const QColor& tint) {
    QImage src = rendered.convertToFormat(QImage::Format_ARGB32);
    bool oneColour = true;
    bool haveReference = false;
    QRgb reference = 0;
    for (int y = 0; y < src.height() && oneColour; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb px = line[x];
            if (qAlpha(px) < 128)
                continue;
            if (!haveReference) {
                reference = px;
                haveReference = true;
            } else if (std::abs(qRed(px) - qRed(reference)) > 64 ||
                       std::abs(qGreen(px) - qGreen(reference)) > 64 ||
                       std::abs(qBlue(px) - qBlue(reference)) > 64) {
                oneColour = false;
                break;
            }
        }
    }
    QImage out(src.size(), QImage::Format_ARGB32);
    out.setDevicePixelRatio(rendered.devicePixelRatio());
    const double tintAlpha = tint.alphaF();
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            double a = qAlpha(in[x]) / 255.0;
            if (!oneColour) {
                const double whiteness = std::min({qRed(in[x]), qGreen(in[x]), qBlue(in[x])}) / 255.0;
                a *= 1.0 - std::clamp((whiteness - 0.6) / 0.3, 0.0, 1.0);
            }
            o[x] = qRgba(tint.red(), tint.green(), tint.blue(), qRound(a * tintAlpha * 255.0));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

void ensureIconThemes() {
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList paths = QIcon::themeSearchPaths();
        QStringList wanted{QDir::homePath() + QStringLiteral("/.icons")};
        for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            wanted << QDir(dir).filePath(QStringLiteral("icons"));
        wanted << QStringLiteral("/usr/share/icons");
        for (const QString& dir : wanted) {
            if (!paths.contains(dir))
                paths << dir;
        }
        QIcon::setThemeSearchPaths(paths);
        // Without a platform theme Qt names no theme at all and then finds nothing, fallback included.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("hicolor"));
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    });
}

QString iconName(QStringView symbol) {
    const Row* r = row(symbol);
    return r ? r->iconName.toString() : QString();
}

bool isKnown(QStringView symbol) {
    return row(symbol) != nullptr;
}

QIcon themedIcon(QStringView symbol) {
    const Row* r = row(symbol);
    if (!r)
        return {};
    ensureIconThemes();
    const QString name = r->iconName.toString();
    if (!QIcon::hasThemeIcon(name))
        return {};
    return QIcon::fromTheme(name);
}

Source source(QStringView symbol) {
    return themedIcon(symbol).isNull() ? Source::drawn : Source::theme;
}

QImage image(QStringView symbol, double side, const QColor& tint, qreal devicePixelRatio) {
    const int pixels = std::max(1, qRound(side * devicePixelRatio));
    const QIcon icon = themedIcon(symbol);
    if (!icon.isNull()) {
        QImage rendered = icon.pixmap(QSize(pixels, pixels), 1.0).toImage();
        if (!rendered.isNull()) {
            if (rendered.size() != QSize(pixels, pixels))
                rendered = rendered.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QImage out = toTemplate(rendered, tint);
            bool blank = true;
            for (int y = 0; y < out.height() && blank; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(out.constScanLine(y));
                blank = std::none_of(line, line + out.width(), [](QRgb px) { return qAlpha(px) > 0; });
            }
            if (!blank) {
                out.setDevicePixelRatio(devicePixelRatio);
                return out;
            }
        }
    }
    return drawnImage(symbol, side, tint, devicePixelRatio);
}

QImage drawnImage(QStringView symbol, double side, const QColor& tint, qreal devicePixelRatio) {
    const int pixels = std::max(1, qRound(side * devicePixelRatio));
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        const Row* r = row(symbol);
        (r ? r->glyph : drawGeneric)(p, QRectF(0, 0, pixels, pixels), tint);
    }
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

double sideForFontSize(double fontSize) {
    return std::round(fontSize * 8.0 / 7.0);
}

void paint(QPainter& painter, const QRectF& rect, QStringView symbol, const QColor& tint) {
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage img = image(symbol, side, tint, dpr);
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawImage(target, img);
}

} // namespace SymbolImage
