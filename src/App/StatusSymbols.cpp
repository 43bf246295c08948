/*
 * Draws the application's symbols as vector glyphs in a single tint, looked up by name. `image`
 * prepares a transparent picture and hands it to `paint`, which maps the 24-unit grid onto the
 * target, sets the pen and runs the glyph's function from the table. The glyph functions take
 * their colour from that pen, for filled shapes too, and rely on the brush being off so that
 * outlines stay hollow. One that changes the pen has to restore it before it draws anything else.
 */
#include "StatusSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <map>

namespace {

// Every glyph is drawn on a 24 x 24 grid; strokes are 1.8 units wide.
constexpr double kStroke = 1.8;

using Glyph = std::function<void(QPainter&)>;

// Four separate strokes, one per corner, with the sides left open between them. With r = (3, 3,
// 18, 18) and arm 5, the first runs from (3, 8) to (3, 3) to (8, 3).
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

// Fills with the pen's colour, since `paint` sets no brush. No outline is added, so the shape
// keeps its exact size.
void filled(QPainter& p, const QPainterPath& path) {
    p.fillPath(path, p.pen().color());
}

void viewfinderWithDot(QPainter& p, double dotRadius) {
    viewfinderCorners(p, QRectF(3, 3, 18, 18), 5);
    QPainterPath dot;
    dot.addEllipse(QPointF(12, 12), dotRadius, dotRadius);
    filled(p, dot);
}

// Returned as a path, not drawn, so that callers can fill it or cut it out of another shape.
QPainterPath roundedRect(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

void window(QPainter& p, const QRectF& r) {
    p.drawRoundedRect(r, 2, 2);
    p.drawLine(QPointF(r.left(), r.top() + 4), QPointF(r.right(), r.top() + 4));
}

// The angle is the direction the arrow points in, clockwise from the right because y grows
// downwards: 90 points down, -90 up. For tip (18.5, 21), angle 90 and size 3.5, back is (0, 3.5)
// and side is (-2.8, 0), so the two strokes end at (15.7, 17.5) and (21.3, 17.5).
void arrowHead(QPainter& p, QPointF tip, double angleDegrees, double size = 3.5) {
    const double a = angleDegrees * M_PI / 180.0;
    const QPointF back(std::cos(a) * size, std::sin(a) * size);
    const QPointF side(-back.y() * 0.8, back.x() * 0.8);
    p.drawLine(tip, tip - back + side);
    p.drawLine(tip, tip - back - side);
}

// The stroke is 1.8 * 1.6 = 2.88 units wide. The pen is restored afterwards, because the scribble
// glyph goes on drawing at the normal width.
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
    // The bump reaches 1 unit into the body, so that the union has a single outline with no line
    // between them.
    bump.addRoundedRect(QRectF(r.center().x() - 3.5, r.top() - 2.5, 7, 3.5), 1, 1);
    if (fill) {
        QPainterPath shape = body.united(bump);
        QPainterPath lens;
        lens.addEllipse(QPointF(r.center().x(), r.center().y() + 0.5), 3.4, 3.4);
        // The lens is a hole of radius 3.4 with a disc of radius 2.0 put back in its middle, which
        // leaves a clear ring 1.4 units wide.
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
    // The hills are placed by fractions of the rectangle, so they follow its size; the sun's
    // radius of 1.4 is fixed.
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
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from the right. The arcs
    // run from 20 to 170 and from 200 to 350 degrees, which leaves two gaps of 30.
    p.drawArc(QRectF(c.x() - radius, c.y() - radius, radius * 2, radius * 2), 20 * 16, 150 * 16);
    p.drawArc(QRectF(c.x() - radius, c.y() - radius, radius * 2, radius * 2), 200 * 16, 150 * 16);
    const auto at = [&](double deg) {
        const double a = deg * M_PI / 180.0;
        // The sine is subtracted because y grows downwards while arc angles run counter-clockwise.
        return QPointF(c.x() + radius * std::cos(a), c.y() - radius * std::sin(a));
    };
    // The heads follow the arcs' direction at their ends. At 170 degrees a counter-clockwise arc
    // is heading down and slightly left, which is 100 in the clockwise angles of `arrowHead`; at
    // 350 it is heading up, which is -80.
    arrowHead(p, at(170), 100);
    arrowHead(p, at(350), -80);
}

const std::map<QString, Glyph>& glyphs() {
    // Made on the first call and kept for the life of the process. Names must be unique: the map
    // would silently keep the first of two equal ones.
    static const std::map<QString, Glyph> table{
        {QStringLiteral("viewfinder"), [](QPainter& p) { viewfinderWithDot(p, 2.2); }},
        {QStringLiteral("camera.viewfinder"),
         [](QPainter& p) {
             viewfinderCorners(p, QRectF(2, 2, 20, 20), 4.5);
             camera(p, QRectF(6.5, 9, 11, 8), false);
         }},
        {QStringLiteral("camera.fill"), [](QPainter& p) { camera(p, QRectF(2.5, 7, 19, 13), true); }},
        {QStringLiteral("scissors"),
         [](QPainter& p) {
             p.drawEllipse(QPointF(7, 17.5), 3.2, 3.2);
             p.drawEllipse(QPointF(17, 17.5), 3.2, 3.2);
             p.drawLine(QPointF(9, 15), QPointF(17.5, 3));
             p.drawLine(QPointF(15, 15), QPointF(6.5, 3));
         }},
        {QStringLiteral("photo.on.rectangle"),
         [](QPainter& p) {
             photo(p, QRectF(2.5, 7, 15, 12));
             // Just the top and right edges are drawn, outside the photo. Nothing here hides what
             // lies beneath, so a full rectangle would show through the front one.
             QPainterPath back;
             back.moveTo(6, 4.5);
             back.lineTo(21.5, 4.5);
             back.lineTo(21.5, 16);
             p.drawPath(back);
         }},
        {QStringLiteral("photo.badge.arrow.down"),
         [](QPainter& p) {
             photo(p, QRectF(2.5, 4, 14, 12));
             p.drawLine(QPointF(18.5, 12), QPointF(18.5, 21));
             arrowHead(p, QPointF(18.5, 21), 90);
         }},
        {QStringLiteral("text.viewfinder"),
         [](QPainter& p) {
             viewfinderCorners(p, QRectF(2.5, 2.5, 19, 19), 4.5);
             // The last line is shorter, ending at 13.5 instead of 16.5. Comparing doubles for
             // equality works here because both sides are the same literal.
             for (double y : {8.5, 12.0, 15.5})
                 p.drawLine(QPointF(7.5, y), QPointF(y == 15.5 ? 13.5 : 16.5, y));
         }},
        {QStringLiteral("pencil.and.scribble"),
         [](QPainter& p) {
             pencil(p, QPointF(9, 15), QPointF(19, 5));
             QPainterPath s;
             s.moveTo(3, 20);
             s.cubicTo(6, 16, 8, 23, 11, 19.5);
             s.cubicTo(13, 17.5, 15, 21, 20, 19);
             p.drawPath(s);
         }},
        {QStringLiteral("pencil.and.outline"),
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(3, 5, 14, 15), 2, 2);
             pencil(p, QPointF(11, 14), QPointF(20.5, 4.5));
         }},
        {QStringLiteral("macwindow"), [](QPainter& p) { window(p, QRectF(2.5, 4.5, 19, 15)); }},
        {QStringLiteral("macwindow.on.rectangle"),
         [](QPainter& p) {
             window(p, QRectF(6, 8, 15.5, 12));
             QPainterPath back;
             back.moveTo(2.5, 16);
             back.lineTo(2.5, 4);
             back.lineTo(17, 4);
             p.drawPath(back);
         }},
        {QStringLiteral("rectangle.dashed"),
         [](QPainter& p) {
             QPen pen = p.pen();
             // Dash lengths are in pen widths: 2.0 is 3.6 units and 1.6 is 2.88. The round caps
             // add 0.9 at each end, so about 5.4 units are drawn and 1.08 left clear.
             pen.setDashPattern({2.0, 1.6});
             p.save();
             p.setPen(pen);
             p.drawRect(QRectF(3, 5, 18, 14));
             p.restore();
         }},
        {QStringLiteral("dot.viewfinder"), [](QPainter& p) { viewfinderWithDot(p, 3); }},
        {QStringLiteral("person.crop.rectangle"),
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(2.5, 3.5, 19, 17), 2.5, 2.5);
             p.drawEllipse(QPointF(12, 10), 3, 3);
             // The upper part of an ellipse, from 20 to 160 degrees, stands for the shoulders.
             p.drawArc(QRectF(6, 14.5, 12, 9), 20 * 16, 140 * 16);
         }},
        {QStringLiteral("record.circle"),
         [](QPainter& p) {
             p.drawEllipse(QPointF(12, 12), 9, 9);
             QPainterPath dot;
             dot.addEllipse(QPointF(12, 12), 4.5, 4.5);
             filled(p, dot);
         }},
        {QStringLiteral("square.on.square"),
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(8, 8, 13, 13), 2, 2);
             QPainterPath back;
             // Starts and ends short of the front square, as though the rest lay behind it.
             back.moveTo(5, 16);
             back.lineTo(3, 16);
             back.lineTo(3, 3);
             back.lineTo(16, 3);
             back.lineTo(16, 5);
             p.drawPath(back);
         }},
        {QStringLiteral("rectangle.3.group"),
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(2.5, 3, 8.5, 8), 1.5, 1.5);
             p.drawRoundedRect(QRectF(13, 3, 8.5, 8), 1.5, 1.5);
             p.drawRoundedRect(QRectF(2.5, 13, 19, 8), 1.5, 1.5);
         }},
        {QStringLiteral("film"),
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(3.5, 2.5, 17, 19), 2, 2);
             p.drawLine(QPointF(7.5, 2.5), QPointF(7.5, 21.5));
             p.drawLine(QPointF(16.5, 2.5), QPointF(16.5, 21.5));
             p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
         }},
        {QStringLiteral("icloud.and.arrow.up"),
         [](QPainter& p) {
             QPainterPath cloud;
             // The path is left open along the bottom, from (17, 18) back to (7, 18), so that the
             // arrow's shaft at x = 12 passes through without crossing a line.
             cloud.moveTo(7, 18);
             cloud.cubicTo(2, 18, 2, 11, 7, 11);
             cloud.cubicTo(7.5, 5, 16.5, 5, 17, 10.5);
             cloud.cubicTo(22, 10.5, 22, 18, 17, 18);
             p.drawPath(cloud);
             p.drawLine(QPointF(12, 21.5), QPointF(12, 12));
             arrowHead(p, QPointF(12, 12), -90, 3);
         }},
        {QStringLiteral("clock.arrow.circlepath"),
         [](QPainter& p) {
             p.drawArc(QRectF(3, 3, 18, 18), -60 * 16, 290 * 16);
             arrowHead(p, QPointF(4.2, 8), 80, 3);
             p.drawLine(QPointF(12, 7), QPointF(12, 12));
             p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
         }},
        {QStringLiteral("list.bullet.rectangle"),
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(2.5, 3.5, 19, 17), 2.5, 2.5);
             for (double y : {8.5, 12.0, 15.5}) {
                 QPainterPath dot;
                 dot.addEllipse(QPointF(7, y), 1.1, 1.1);
                 filled(p, dot);
                 p.drawLine(QPointF(10, y), QPointF(17.5, y));
             }
         }},
        {QStringLiteral("arrow.triangle.2.circlepath"),
         [](QPainter& p) { circularArrows(p, QPointF(12, 12), 8); }},
        {QStringLiteral("stop.fill"), [](QPainter& p) { filled(p, roundedRect(QRectF(5, 5, 14, 14), 2.5)); }},
        {QStringLiteral("stop.circle.fill"),
         [](QPainter& p) {
             QPainterPath disc;
             disc.addEllipse(QPointF(12, 12), 10, 10);
             // The square is cut out of the disc rather than painted over it, so the background
             // shows through.
             filled(p, disc.subtracted(roundedRect(QRectF(8.5, 8.5, 7, 7), 1.2)));
         }},
        {QStringLiteral("pause.fill"),
         [](QPainter& p) {
             filled(p, roundedRect(QRectF(6, 4.5, 4, 15), 1));
             filled(p, roundedRect(QRectF(14, 4.5, 4, 15), 1));
         }},
        {QStringLiteral("play.fill"),
         [](QPainter& p) {
             QPainterPath tri;
             tri.moveTo(7, 4);
             tri.lineTo(19.5, 12);
             tri.lineTo(7, 20);
             tri.closeSubpath();
             filled(p, tri);
         }},
        {QStringLiteral("lock.shield"),
         [](QPainter& p) {
             QPainterPath shield;
             shield.moveTo(12, 2.5);
             shield.lineTo(20, 5.5);
             shield.cubicTo(20, 14, 17, 19, 12, 21.5);
             shield.cubicTo(7, 19, 4, 14, 4, 5.5);
             shield.closeSubpath();
             p.drawPath(shield);
             p.drawRoundedRect(QRectF(9, 11, 6, 5), 1, 1);
             // The upper half of an ellipse ends at y = 10.5; with the pen's half width of 0.9 it
             // meets the lock's body, whose top is at 11.
             p.drawArc(QRectF(10, 7.5, 4, 6), 0, 180 * 16);
         }},
        {QStringLiteral("sparkles"),
         [](QPainter& p) {
             // A four-pointed star: using the centre as the control point of each curve pulls the
             // sides inwards. Centre (10, 13) with r = 8 puts the points at (10, 5), (18, 13),
             // (10, 21) and (2, 13).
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
         }},
        {QStringLiteral("gear"),
         [](QPainter& p) {
             QPainterPath teeth;
             for (int i = 0; i < 8; ++i) {
                 QPainterPath tooth;
                 tooth.addRoundedRect(QRectF(10.3, 1.8, 3.4, 5), 0.8, 0.8);
                 QTransform t;
                 // Transforms apply to a point in reverse order of these calls: the tooth moves to
                 // the origin, turns, and moves back, so it turns about (12, 12). At i = 2 the top
                 // tooth lands on the right.
                 t.translate(12, 12);
                 t.rotate(i * 45);
                 t.translate(-12, -12);
                 teeth = teeth.united(t.map(tooth));
             }
             QPainterPath ring;
             ring.addEllipse(QPointF(12, 12), 7.5, 7.5);
             QPainterPath hole;
             hole.addEllipse(QPointF(12, 12), 3, 3);
             // A tooth spans y from 1.8 to 6.8 and the ring begins at 4.5, so they overlap and
             // join into one shape. The hole is cut last, since joining the ring afterwards would
             // fill it.
             filled(p, teeth.united(ring).subtracted(hole));
         }},
        {QStringLiteral("power"),
         [](QPainter& p) {
             // From 125 degrees through 290 the arc ends at 415, that is 55, leaving a gap of 70
             // degrees centred on the top for the line.
             p.drawArc(QRectF(4, 4.5, 16, 16), 125 * 16, 290 * 16);
             p.drawLine(QPointF(12, 2.5), QPointF(12, 11.5));
         }},
    };
    return table;
}

} // namespace

namespace StatusSymbols {

// Lets a caller find out beforehand whether `paint` would draw the plain circle it uses for
// unknown names.
bool isKnown(QStringView symbol) {
    return glyphs().contains(symbol.toString());
}

// Fits the glyph into the largest centred square, without stretching. A rectangle of 32 x 16 at
// the origin gives side 16, an offset of (8, 0) and a scale of 2/3, so strokes come out 1.2 wide.
void paint(QPainter& painter, const QRectF& rect, QStringView symbol, const QColor& tint) {
    const double side = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The move comes before the scale because its distance is in the caller's units, not in grid
    // units.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    QPen pen(tint, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const auto it = glyphs().find(symbol.toString());
    if (it != glyphs().end())
        it->second(painter);
    else
        painter.drawEllipse(QPointF(12, 12), 8, 8);
    painter.restore();
}

QImage image(QStringView symbol, double side, const QColor& tint, qreal devicePixelRatio) {
    // Size 16 at ratio 1.25 gives 20 pixels. The minimum of 1 avoids a null image, on which a
    // painter cannot start.
    const int pixels = std::max(1, int(std::lround(side * devicePixelRatio)));
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is cleared before the glyph is drawn.
    out.fill(Qt::transparent);
    // Set before the painter starts, so that `paint` works in logical units: `side` covers the
    // picture at any ratio.
    out.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&out);
    paint(painter, QRectF(0, 0, side, side), symbol, tint);
    return out;
}

} // namespace StatusSymbols
