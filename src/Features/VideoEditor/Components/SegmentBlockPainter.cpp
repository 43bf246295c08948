/*
 * Draws the blocks of a segment track with a caller-supplied QPainter. The main path takes a frame
 * and a body style, paints shadow, fill and border, hands a clipped row to the caller's content
 * callback, and lays the grips on top. That callback can build its row from the symbol and text
 * helpers, which return the width they used so that x can be advanced. Painter state is saved and
 * restored around blocks and placeholders, but the text helper leaves its font and pen set. The
 * symbol cache is the only state kept between calls.
 */
#include "Features/VideoEditor/Components/SegmentBlockPainter.h"

#include "Features/VideoEditor/Components/SegmentTrackCore.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace SegmentBlockPainter {

namespace {

// A row repaints hundreds of blocks while a drag runs: each symbol image is made once.
const QImage& cachedSymbol(QStringView symbol, double side, const QColor& tint, qreal dpr) {
    static QHash<QString, QImage> cache;
    // Everything that changes the pixels belongs in the key, or a block could get an image of the
    // wrong tint or scale.
    const QString key = symbol.toString() + QLatin1Char('/') + QString::number(side) + QLatin1Char('/') +
                        QString::number(tint.rgba(), 16) + QLatin1Char('/') + QString::number(dpr);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, SymbolImage::image(symbol, side, tint, dpr));
    // This refers into the hash, so use it before the next lookup, whose insert may move the
    // entries.
    return *it;
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void strokeInside(QPainter& p, const QRectF& rect, double radius, const QColor& color, double width,
                  const QList<qreal>& dashes) {
    if (color.alpha() == 0 || width <= 0)
        return;
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!dashes.isEmpty()) {
        // Qt counts dashes in pen widths.
        QList<qreal> pattern;
        // With a width of 1.5, dashes of 6 and 4 become 4 and about 2.67 pen widths.
        for (qreal d : dashes)
            pattern << d / width;
        pen.setDashPattern(pattern);
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen straddles its path, so insetting by half the width keeps the stroke within rect; the
    // radius shrinks equally to keep the corners concentric.
    const double h = width / 2;
    p.drawPath(rounded(rect.adjusted(h, h, -h, -h), std::max(0.0, radius - h)));
}

} // namespace

QRectF blockRect(double blockX, double blockWidth) {
    const double h = SegmentTrackCore::blockHeight;
    return {blockX, (SegmentTrackCore::trackHeight - h) / 2, blockWidth, h};
}

void paintBody(QPainter& p, const QRectF& rect, const Body& body) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (body.shadow.alpha() > 0) {
        // A radius-4 shadow 2 points down, as rings of falling strength.
        p.setPen(Qt::NoPen);
        const QRectF base = rect.translated(0, 2);
        // The rings overlap, so strength builds up towards the block: the factor is 0.0875 for the
        // outermost and 0.35 for the innermost.
        for (int i = 4; i >= 1; --i) {
            p.setBrush(withOpacity(body.shadow, 0.35 / i));
            p.drawPath(rounded(base.adjusted(-i, -i, i, i), cornerRadius + i));
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(body.fill);
    p.drawPath(rounded(rect, cornerRadius));
    strokeInside(p, rect, cornerRadius, body.border, body.borderWidth, body.dashes);
    p.restore();
}

void paintBlock(QPainter& p, const Frame& f, const Body& body,
                const std::function<void(QPainter&, const QRectF&)>& content) {
    const QRectF rect = blockRect(f.blockX, f.blockWidth);
    p.save();
    p.setOpacity(f.isEnabled ? 1 : 0.5);
    if (f.isDragging) {
        // Scales about the block's centre rather than the track's origin: a block 200 wide grows
        // by 2 on each side and stays in place.
        p.translate(rect.center());
        p.scale(1.02, 1.02);
        p.translate(-rect.center());
    }
    paintBody(p, rect, body);
    const double pad = contentPadding(f.blockWidth, f.handleWidth);
    const QRectF row = rect.adjusted(pad, 0, -pad, 0);
    p.save();
    p.setClipRect(row);
    content(p, row);
    // Drops the content clip before the grips, which lie outside the row, while keeping the
    // opacity and drag scale.
    p.restore();
    paintGrips(p, rect, f.handleWidth, f.isSelected);
    p.restore();
}

void paintGrips(QPainter& p, const QRectF& rect, double handleWidth, bool isSelected) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Without this clip the square highlight would spill past the block's rounded corners.
    p.setClipPath(rounded(rect, cornerRadius));
    for (const double x : {rect.left(), rect.right() - handleWidth}) {
        const QRectF grip(x, rect.top(), handleWidth, rect.height());
        if (isSelected)
            p.fillRect(grip, QColor(255, 255, 255, 51));
        const QRectF bar(grip.center().x() - 1.5, grip.center().y() - 7, 3, 14);
        p.setBrush(QColor(255, 255, 255, isSelected ? 204 : 102));
        p.drawRoundedRect(bar, 1, 1);
    }
    p.restore();
}

double contentPadding(double blockWidth, double handleWidth) {
    // Narrow blocks give up padding for content: with 8-wide handles, a block 47 wide gets 10 and
    // one 48 wide gets 12.
    return handleWidth + (blockWidth < 48 ? 2 : 4);
}

double paintSymbol(QPainter& p, double x, double centerY, QStringView symbol, double pointSize,
                   const QColor& tint) {
    const double side = SymbolImage::sideForFontSize(pointSize);
    // The image is made at the device's pixel ratio to stay sharp, then drawn into a rectangle in
    // logical units.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.drawImage(QRectF(x, centerY - side / 2, side, side), cachedSymbol(symbol, side, tint, dpr));
    return side;
}

double paintText(QPainter& p, double x, double centerY, const QString& text, const QFont& font,
                 const QColor& color, bool alignRight) {
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    p.setFont(font);
    p.setPen(color);
    const double left = alignRight ? x - width : x;
    // drawText takes a baseline: with ascent 9 and descent 3 it sits 3 below centerY, so the text
    // spans 6 either way.
    p.drawText(QPointF(left, centerY + (metrics.ascent() - metrics.descent()) / 2), text);
    return width;
}

void paintPlaceholder(QPainter& p, const QRectF& rect, const QColor& color, double contentOpacity,
                      QStringView symbol, const QString& text) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(color, 0.2));
    p.drawPath(rounded(rect, cornerRadius));
    strokeInside(p, rect, cornerRadius, withOpacity(color, 0.5), 1.5, {6, 4});
    const QColor ink = withOpacity(color, contentOpacity);
    const QFont font = Typography::systemFont(9, QFont::Medium);
    // Must use the same point size as the paintSymbol call below, or the row is measured wrongly
    // and sits off centre.
    const double side = SymbolImage::sideForFontSize(10);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    const double rowWidth = side + 4 + textWidth;
    // A row wider than the block is cut equally at both ends instead of running over its
    // neighbours.
    p.setClipRect(rect);
    double x = rect.center().x() - rowWidth / 2;
    x += paintSymbol(p, x, rect.center().y(), symbol, 10, ink) + 4;
    paintText(p, x, rect.center().y(), text, font, ink);
    p.restore();
}

} // namespace SegmentBlockPainter
