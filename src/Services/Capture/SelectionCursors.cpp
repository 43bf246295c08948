/*
 * Draws the selection cursors in memory and picks the one that fits an overlay's state.
 * activeCursorKind() turns the state into a Kind, and cursor() turns the Kind into a QCursor that
 * is built on first use and kept for the rest of the process. For a cursor that is painted
 * instead, cursorProxyFrame() places its image in y-up points.
 */
#include "SelectionCursors.h"

#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/Symbols/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace SelectionCursors {

namespace {

struct CrosshairColours {
    QColor ringFill, shadow, strokes, ringOutline;
    QPointF shadowOffset;
    double shadowBlur;
};

// Strokes and ring in y-up drawing coordinates of the 32-point canvas.
void drawCrosshair(QPainter& p, const CrosshairColours& c, bool shadowPass) {
    // Half coordinates put the one-unit pen on whole pixels: the line at x = 15.5 covers 15 to 16.
    // The arms leave the y-up pixel (15, 16) free, which the flip over 32 makes the hot spot (15,
    // 15). Flat caps keep that gap open.
    QPainterPath strokes;
    strokes.moveTo(15.5, 5);
    strokes.lineTo(15.5, 16);
    strokes.moveTo(15.5, 17);
    strokes.lineTo(15.5, 28);
    strokes.moveTo(4, 16.5);
    strokes.lineTo(15, 16.5);
    strokes.moveTo(16, 16.5);
    strokes.lineTo(27, 16.5);
    const QRectF ring(9.5, 10.5, 12, 12);
    if (shadowPass) {
        // A wider pen imitates the blur: 1.5 gives a width of 2.5, and 1 gives 2.
        p.setPen(QPen(c.shadow, 1 + c.shadowBlur, Qt::SolidLine, Qt::FlatCap));
        p.drawPath(strokes);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c.ringFill);
    p.drawEllipse(ring);
    // With the fill still set, the last drawEllipse() would lay the translucent colour a second
    // time, over the strokes.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.strokes, 1, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(strokes);
    p.setPen(QPen(c.ringOutline, 1));
    p.drawEllipse(ring);
}

QCursor makeCursor(const QImage& image, QPoint hotSpot) {
    return QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
}

} // namespace

QImage crosshairImage(bool highContrast) {
    const CrosshairColours c =
        highContrast
            ? CrosshairColours{QColor(0, 0, 0, 38),
                               QColor(255, 255, 255, 166),
                               QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.85f),
                               QColor(0, 0, 0, 82),
                               QPointF(0, 0),
                               1.5}
            : CrosshairColours{QColor(255, 255, 255, 38), QColor(0, 0, 0, 89), QColor(255, 255, 255, 217),
                               QColor(255, 255, 255, 77), QPointF(0, -1),      1};
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(ScreenSpace::yUpTransform(32));
    // A soft shadow pass under the strokes stands in for the drawing shadow.
    p.save();
    // Applied within the y-up transform, so the light variant's (0, -1) moves the shadow one pixel
    // down the image.
    p.translate(c.shadowOffset);
    drawCrosshair(p, c, true);
    p.restore();
    drawCrosshair(p, c, false);
    return image;
}

QImage applicationWindowImage() {
    const QImage white = SymbolImage::image(u"camera.fill", 16, Qt::white);
    const QImage black = SymbolImage::image(u"camera.fill", 16, Qt::black);
    QImage canvas(white.width() + 10, white.height() + 10, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    // Eight copies around (5, 5) leave a black rim once the white symbol covers the middle. The
    // canvas has 5 spare pixels on each side, so offsets 4 to 6 stay inside it.
    for (const QPoint offset : {QPoint(4, 5), QPoint(6, 5), QPoint(5, 4), QPoint(5, 6), QPoint(4, 4),
                                QPoint(6, 4), QPoint(4, 6), QPoint(6, 6)})
        p.drawImage(offset, black);
    p.drawImage(QPoint(5, 5), white);
    return canvas;
}

const QCursor& vectorScreenshotCrosshairLight() {
    // Built on the first call, because a QPixmap needs a running QGuiApplication.
    static const QCursor c = makeCursor(crosshairImage(false), crosshairHotSpot);
    return c;
}

const QCursor& vectorScreenshotCrosshairHighContrast() {
    static const QCursor c = makeCursor(crosshairImage(true), crosshairHotSpot);
    return c;
}

const QCursor& applicationWindowCursor() {
    static const QCursor c = [] {
        const QImage image = applicationWindowImage();
        return makeCursor(image, QPoint(image.width() / 2, image.height() / 2));
    }();
    return c;
}

const QCursor& cursor(Kind kind) {
    static const QCursor arrow(Qt::ArrowCursor);
    switch (kind) {
    case Kind::crosshairLight:
        return vectorScreenshotCrosshairLight();
    case Kind::crosshairHighContrast:
        return vectorScreenshotCrosshairHighContrast();
    case Kind::applicationWindow:
        return applicationWindowCursor();
    case Kind::arrow:
        break;
    }
    return arrow;
}

Kind activeCursorKind(AreaSelectionInteractionMode mode, bool selectionEnabled,
                      bool showSelectionAreaOverlay) {
    // Picking a window ignores the overlay flag, and the other modes ignore selectionEnabled.
    if (mode == AreaSelectionInteractionMode::applicationWindow)
        return selectionEnabled ? Kind::applicationWindow : Kind::arrow;
    return showSelectionAreaOverlay ? Kind::crosshairLight : Kind::crosshairHighContrast;
}

QRectF cursorProxyFrame(QPointF pointer, QPointF hotSpot, QSizeF imageSize) {
    // Pointer (100, 200), hot spot (15, 15) and a 32 × 32 image give the origin (85, 183): the top
    // is at y = 215, and 15 below it is the pointer's 200.
    return QRectF(pointer.x() - hotSpot.x(), pointer.y() - (imageSize.height() - hotSpot.y()),
                  imageSize.width(), imageSize.height());
}

} // namespace SelectionCursors
