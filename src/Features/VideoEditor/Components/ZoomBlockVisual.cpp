/*
 * Draws a zoom segment as a coloured block whose content grows with its width. The colour and
 * selection marks are settled first, then the shared block painter draws the body and calls back
 * with the row for the content.
 */
#include "Features/VideoEditor/Components/ZoomBlockVisual.h"

#include "Features/VideoEditor/Components/SegmentBlockPainter.h"
#include "Features/VideoEditor/Components/ZoomColors.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontMetricsF>
#include <QPainter>

// Disabled wins over dragging, so a disabled block keeps its colour while it is moved.
QColor ZoomBlockVisual::blockFillColor(const QPalette& palette) const {
    if (!segment.isEnabled)
        return ZoomColors::disabled(palette);
    return isDragging ? ZoomColors::primaryDark(palette) : ZoomColors::primary(palette);
}

void ZoomBlockVisual::paint(QPainter& painter, const QPalette& palette) const {
    namespace B = SegmentBlockPainter;
    B::Body body;
    body.fill = blockFillColor(palette);
    if (isSelected) {
        body.border = Qt::white;
        body.shadow = withOpacity(ZoomColors::primary(palette), 0.4);
    }
    const B::Frame frame{blockX, blockWidth, handleWidth, segment.isEnabled, isSelected, isDragging};
    B::paintBlock(painter, frame, body, [&](QPainter& p, const QRectF& row) {
        const double cy = row.center().y();
        const double x =
            row.left() + B::paintSymbol(p, row.left(), cy, u"plus.magnifyingglass", 10, Qt::white) + 4;
        // Below 48 only the symbol is drawn, from 48 the zoom level joins it, and from 96 the mode
        // badge too.
        if (blockWidth >= 48)
            B::paintText(p, x, cy, segment.formattedZoomLevel(), Typography::systemFont(10, QFont::DemiBold),
                         Qt::white);
        if (blockWidth >= 96) {
            const QFont badgeFont = Typography::systemFont(8, QFont::Medium);
            const QString mode = displayName(segment.zoomType);
            const QFontMetricsF m(badgeFont);
            // The 8 is 4 of padding on each side: a text 20 wide gives a badge 28 wide, ending at
            // the row's right edge.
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
