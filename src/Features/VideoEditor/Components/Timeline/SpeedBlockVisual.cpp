/*
 * Works out the look of one speed segment and hands it to SegmentBlockPainter. paint() gathers
 * colours, border and shadow into a body and the geometry and flags into a frame, then draws the
 * symbol, rate and overlap mark in a callback. signature() sums up the same inputs without
 * drawing, so a new field that alters the look belongs there too.
 */
#include "Features/VideoEditor/Components/Timeline/SpeedBlockVisual.h"

#include "Features/VideoEditor/Components/Timeline/SegmentBlockPainter.h"
#include "Features/VideoEditor/Components/Timeline/SpeedColors.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QPainter>

QColor SpeedBlockVisual::blockFillColor(const QPalette& palette) const {
    // Tested before dragging, so a disabled block keeps its colour unfaded while it is dragged.
    if (!segment.isEnabled)
        return SpeedColors::disabled(palette);
    const QColor fill = SpeedColors::fill(segment.rate, palette);
    return isDragging ? withOpacity(fill, 0.85) : fill;
}

// Selection outranks the overlap, here and in borderStyle(); the two must keep the same order or a
// white border would come out dashed.
QColor SpeedBlockVisual::borderColor() const {
    if (isSelected)
        return Qt::white;
    if (overlapsZoom)
        return QColor::fromRgbF(1, 0, 0, 0.8f);
    return Qt::transparent;
}

SpeedBlockVisual::BorderStyle SpeedBlockVisual::borderStyle() const {
    if (overlapsZoom && !isSelected)
        return {1.5, {4, 3}};
    return {2, {}};
}

std::optional<QRectF> SpeedBlockVisual::overlapSymbolRect() const {
    if (!(overlapsZoom && blockWidth >= overlapSymbolWidth))
        return std::nullopt;
    const QRectF rect = SegmentBlockPainter::blockRect(blockX, blockWidth);
    const double side = SymbolImage::sideForFontSize(8);
    const double right = rect.right() - SegmentBlockPainter::contentPadding(blockWidth, handleWidth);
    return QRectF(right - side, rect.center().y() - side / 2, side, side);
}

SegmentBlockPainter::Frame SpeedBlockVisual::frame() const {
    return {blockX, blockWidth, handleWidth, segment.isEnabled, isSelected, isDragging};
}

size_t SpeedBlockVisual::signature() const {
    // The segment's times are left out because they reach the drawing only through blockX and
    // blockWidth.
    return qHashMulti(0, blockX, blockWidth, handleWidth, segment.isEnabled, isSelected, isDragging,
                      segment.rate, overlapsZoom);
}

bool SpeedBlockVisual::isOpaque(const QPalette& palette) const {
    // A dragged block is drawn at 0.85 opacity, so what lies beneath it must still be painted.
    return segment.isEnabled && !isDragging && blockFillColor(palette).alpha() == 255;
}

void SpeedBlockVisual::paint(QPainter& painter, const QPalette& palette, bool withContent,
                             std::pair<double, double> visibleSpan) const {
    namespace B = SegmentBlockPainter;
    const BorderStyle style = borderStyle();
    B::Body body;
    body.fill = blockFillColor(palette);
    body.border = borderColor();
    body.borderWidth = style.lineWidth;
    body.dashes = style.dashes;
    // The glow takes the rate's colour even when the segment is disabled and its body is not.
    if (isSelected)
        body.shadow = withOpacity(SpeedColors::fill(segment.rate, palette), 0.4);
    B::Frame f = frame();
    f.withContent = withContent;
    f.visibleLeft = visibleSpan.first;
    f.visibleRight = visibleSpan.second;
    B::paintBlock(painter, f, body, [&](QPainter& p, const QRectF& row) {
        const double cy = row.center().y();
        const QStringView symbol = segment.rate >= 1 ? u"hare.fill" : u"tortoise.fill";
        const double x = row.left() + B::paintSymbol(p, row.left(), cy, symbol, 10, Qt::white) + 4;
        // Content drops out as the block narrows: the overlap mark below 72, the rate below 44,
        // while the symbol stays.
        if (blockWidth >= 44)
            B::paintText(p, x, cy, segment.formattedRate(), Typography::systemFont(10, QFont::DemiBold),
                         Qt::white);
        if (const auto mark = overlapSymbolRect())
            B::paintSymbol(p, mark->left(), cy, u"plus.magnifyingglass", 8, Qt::white);
    });
}
