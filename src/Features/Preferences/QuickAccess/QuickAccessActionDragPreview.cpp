/*
 * Draws the drag picture from back to front in logical coordinates, sizing the plate from the
 * measured title and leaving a transparent margin around it for the shadow.
 */
#include "QuickAccessActionDragPreview.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace QuickAccessActionDragPreview {

QImage image(QuickAccessActionKind action, const QPalette& palette, qreal devicePixelRatio) {
    const QFont font = Typography::systemFont(13, QFont::DemiBold);
    const QString title = QuickAccessActionKinds::settingsTitle(action);
    const QFontMetricsF metrics(font);
    const double symbol = 16, shadow = 12;
    // Margin 10, symbol 16, gap 8, text, margin 10: a title 60 wide gives a plate of 104 and, with
    // 12 of shadow room on each side, an image 128 wide, or 256 pixels at a ratio of 2.
    const QSizeF plate(10 + symbol + 8 + std::ceil(metrics.horizontalAdvance(title)) + 10,
                       std::max(symbol, metrics.height()) + 14);
    const QSizeF size(plate.width() + 2 * shadow, plate.height() + 2 * shadow);
    QImage out(QSize(int(std::ceil(size.width() * devicePixelRatio)),
                     int(std::ceil(size.height() * devicePixelRatio))),
               QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    // The plate sits 2 above the middle, leaving 10 above and 14 below. The shadow, dropped by 4
    // and grown by up to 4, reaches 8 below the plate and so stays inside the image.
    const QRectF box(QPointF(shadow, shadow - 2), plate);
    for (int i = 1; i <= 4; ++i) {
        QPainterPath s;
        s.addRoundedRect(box.translated(0, 4).adjusted(-i, -i, i, i), 8 + i, 8 + i);
        p.fillPath(s, QColor::fromRgbF(0, 0, 0, 0.14f / 4 / float(i)));
    }
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    QColor material = palette.color(QPalette::Window);
    material.setAlphaF(0.96f);
    p.fillPath(shape, material);
    p.setPen(QPen(withOpacity(PlatformColors::primary(palette), 0.1), 1));
    p.drawPath(shape);
    SymbolImage::paint(p, QRectF(box.left() + 10, box.center().y() - symbol / 2, symbol, symbol),
                       QuickAccessActionKinds::systemImage(action), PlatformColors::secondary(palette));
    p.setFont(font);
    p.setPen(PlatformColors::primary(palette));
    // The 28 is both margins plus the gap, so a plate of 104 leaves the title exactly the 60 it
    // was measured at.
    p.drawText(QRectF(box.left() + 10 + symbol + 8, box.top(), box.width() - 28 - symbol, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, title);
    return out;
}

} // namespace QuickAccessActionDragPreview
