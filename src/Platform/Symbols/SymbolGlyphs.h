#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include <algorithm>

// The drawn glyphs of the symbol table: each paints one symbol into a square in a tint.
namespace SymbolImage::Glyphs {

using Glyph = void (*)(QPainter&, const QRectF&, const QColor&);

// Filled glyphs, drawn in a 16 x 16 design square scaled onto the target.
void drawExclamationCircleFill(QPainter& p, const QRectF& r, const QColor& tint);
void drawInfoCircle(QPainter& p, const QRectF& r, const QColor& tint);
void drawGeneric(QPainter& p, const QRectF& r, const QColor& tint);

// Line glyphs (menu and tray symbols) are drawn on a 24 x 24 grid with a pen of the tint,
// strokes 1.8 units wide, round caps and joins; `stroked` sets that up around their bodies.
constexpr double kStroke = 1.8;

void drawViewfinder(QPainter& p);
void drawCameraViewfinder(QPainter& p);
void drawCameraFill(QPainter& p);
void drawScissors(QPainter& p);
void drawPhotoOnRectangle(QPainter& p);
void drawPhotoBadgeArrowDown(QPainter& p);
void drawTextViewfinder(QPainter& p);
void drawPencilAndScribble(QPainter& p);
void drawPencilAndOutline(QPainter& p);
void drawMacwindow(QPainter& p);
void drawMacwindowOnRectangle(QPainter& p);
void drawRectangleDashed(QPainter& p);
void drawRectangleLandscape(QPainter& p);
void drawRectangleFill(QPainter& p);
void drawRectanglePortrait(QPainter& p);
void drawDotViewfinder(QPainter& p);
void drawPersonCropRectangle(QPainter& p);
void drawRecordCircle(QPainter& p);
void drawGlobe(QPainter& p);
void drawSquareOnSquare(QPainter& p);
void drawRectangle3Group(QPainter& p);
void drawFilm(QPainter& p);
void drawIcloudAndArrowUp(QPainter& p);
void drawClockArrowCirclepath(QPainter& p);
void drawListBulletRectangle(QPainter& p);
void drawArrowTriangle2Circlepath(QPainter& p);
void drawStopFill(QPainter& p);
void drawStopCircleFill(QPainter& p);
void drawPauseFill(QPainter& p);
void drawPlayFill(QPainter& p);
void drawBackwardFill(QPainter& p);
void drawForwardFill(QPainter& p);
void drawChevronCompactLeft(QPainter& p);
void drawChevronCompactRight(QPainter& p);
void drawLockShield(QPainter& p);
void drawSparkles(QPainter& p);
void drawGear(QPainter& p);
void drawPower(QPainter& p);
void drawThreeLines(QPainter& p);
void drawPlusMagnifyingglass(QPainter& p);
void drawCameraMeteringCenterWeighted(QPainter& p);
void drawShadow(QPainter& p);
void drawSnowflake(QPainter& p);
void drawCloud(QPainter& p);
// Pointing to the corner (dx, dy), each -1 or 1.
template <int dx, int dy> void drawDiagonalArrow(QPainter& p);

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

} // namespace SymbolImage::Glyphs
