/*
 * Chooses the colours and content of one zoom block and hands the drawing of its body to
 * SegmentBlockPainter. frame gathers the geometry and flags, and paint adds the fill, the
 * selection look and a callback for the content row.
 */
#include "Features/VideoEditor/Components/Timeline/ZoomBlockVisual.h"

#include "Features/VideoEditor/Components/Timeline/SegmentBlockPainter.h"
#include "Features/VideoEditor/Components/Timeline/ZoomColors.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontMetricsF>
#include <QPainter>

QColor ZoomBlockVisual::blockFillColor(const QPalette& palette) const {
    // Disabled is tested first, so a disabled block keeps its grey look even while dragged.
    if (!segment.isEnabled)
        return ZoomColors::disabled(palette);
    return isDragging ? ZoomColors::primaryDark(palette) : ZoomColors::primary(palette);
}

SegmentBlockPainter::Frame ZoomBlockVisual::frame() const {
    return {blockX, blockWidth, handleWidth, segment.isEnabled, isSelected, isDragging};
}

size_t ZoomBlockVisual::signature() const {
    // Covers the fields that paint reads; a new field that affects drawing must be added here too.
    // The palette is not part of it.
    return qHashMulti(0, blockX, blockWidth, handleWidth, segment.isEnabled, isSelected, isDragging,
                      segment.zoomLevel, int(segment.zoomType));
}

bool ZoomBlockVisual::isOpaque(const QPalette& palette) const {
    // A dragged block is filled at 85 % opacity, and the accent itself may be translucent, hence
    // the alpha test.
    return segment.isEnabled && !isDragging && blockFillColor(palette).alpha() == 255;
}

void ZoomBlockVisual::paint(QPainter& painter, const QPalette& palette, bool withContent,
                            std::pair<double, double> visibleSpan) const {
    namespace B = SegmentBlockPainter;
    B::Body body;
    body.fill = blockFillColor(palette);
    if (isSelected) {
        body.border = Qt::white;
        body.shadow = withOpacity(ZoomColors::primary(palette), 0.4);
    }
    B::Frame f = frame();
    f.withContent = withContent;
    f.visibleLeft = visibleSpan.first;
    f.visibleRight = visibleSpan.second;
    B::paintBlock(painter, f, body, [&](QPainter& p, const QRectF& row) {
        const double cy = row.center().y();
        const double x =
            row.left() + B::paintSymbol(p, row.left(), cy, u"plus.magnifyingglass", 10, Qt::white) + 4;
        // Content grows with the width: under 48 points just the symbol, from 48 the zoom level,
        // from 96 the mode badge as well.
        if (blockWidth >= 48)
            B::paintText(p, x, cy, segment.formattedZoomLevel(), Typography::systemFont(10, QFont::DemiBold),
                         Qt::white);
        if (blockWidth >= 96) {
            const QFont badgeFont = Typography::systemFont(8, QFont::Medium);
            const QString mode = displayName(segment.zoomType);
            const QFontMetricsF m(badgeFont);
            // Leaves 4 points on each side of the text, so a mode 30 points wide gets a 38-point
            // badge, set against the row's right end.
            const double w = m.horizontalAdvance(mode) + 8;
            const QRectF badge(row.right() - w, cy - m.height() / 2 - 2, w, m.height() + 4);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 51));
            p.drawRoundedRect(badge, 3, 3);
            B::paintText(p, badge.left() + 4, cy, mode, badgeFont, Qt::white);
        }
    });
}
