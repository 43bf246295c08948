/*
 * Draws a clickable miniature of a desktop window with a caption below, entirely with QPainter.
 * paintEvent() works from back to front: shadow, preview, selection outline, caption, focus frame.
 * For the preview, thumbnailPreview() picks one variant or the split of both; either way the
 * rounded clip is set first and windowPreview() then paints plain rectangles into it. sizeHint(),
 * previewRect() and the caption share the same margins, so a change to one must be carried to the
 * others.
 */
#include "AppearanceThumbnailView.h"

#include "Shared/Styles/DesignTokens.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double thumbnailCaptionSpacing = 6;
constexpr double thumbnailCaptionSize = 10;
// Room around the preview for the outline, which straddles its edge, and the shadow below it.
constexpr double thumbnailMargin = 3;

QColor thumbnailGrey(double white) {
    return QColor::fromRgbF(float(white), float(white), float(white));
}
QColor thumbnailOverlay(bool isDark, double opacity) {
    QColor c = isDark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(float(opacity));
    return c;
}

struct ThumbnailColors {
    QColor background, titleBar, sidebar, sidebarBar, heading, text, content;
};

// The bars use translucent black or white, so they tint whatever lies under them, while the
// surfaces are opaque. In both variants the content area has the same colour as the background.
ThumbnailColors colorsFor(bool isDark) {
    if (isDark)
        return {thumbnailGrey(0.14),          thumbnailGrey(0.22),          thumbnailGrey(0.18),
                thumbnailOverlay(true, 0.15), thumbnailOverlay(true, 0.12), thumbnailOverlay(true, 0.08),
                thumbnailGrey(0.14)};
    return {Qt::white,
            thumbnailGrey(0.92),
            thumbnailGrey(0.95),
            thumbnailOverlay(false, 0.08),
            thumbnailOverlay(false, 0.06),
            thumbnailOverlay(false, 0.04),
            Qt::white};
}

QPainterPath roundedThumbnailPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void thumbnailBar(QPainter& painter, const QRectF& rect, const QColor& color) {
    painter.fillPath(roundedThumbnailPath(rect, 2), color);
}

} // namespace

AppearanceThumbnailView::AppearanceThumbnailView(AppearanceMode mode, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), m_mode(mode), m_isSelected(isSelected) {
    setText(displayName(mode));
    setAccessibleName(displayName(mode));
    setCursor(Qt::PointingHandCursor);
    // Focus comes by keyboard but not by a click, so clicking a thumbnail does not bring up the
    // dotted frame around its caption.
    setFocusPolicy(Qt::TabFocus);
}

void AppearanceThumbnailView::setSelected(bool selected) {
    // The picker calls this on every thumbnail for each change; those whose state stays the same
    // skip the repaint.
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    update();
}

QRectF AppearanceThumbnailView::previewRect() const {
    return QRectF((width() - previewWidth) / 2.0, thumbnailMargin, previewWidth, previewHeight);
}

// The width fits the wider of the preview with its margins and the caption plus 4. The height adds
// 3 above the preview, 3 + 6 between it and the caption, and one line of text: 12 plus the preview
// and font heights.
QSize AppearanceThumbnailView::sizeHint() const {
    const QFontMetrics fm(Typography::systemFont(thumbnailCaptionSize));
    const int w = std::max(previewWidth + int(2 * thumbnailMargin), fm.horizontalAdvance(text()) + 4);
    return QSize(w, int(thumbnailMargin + previewHeight + thumbnailMargin + thumbnailCaptionSpacing) +
                        fm.height());
}

// Paints square corners and sets no clip, so the caller must have clipped the painter to the
// rounded outline.
void AppearanceThumbnailView::windowPreview(QPainter& painter, const QRectF& rect, bool isDark) {
    const ThumbnailColors c = colorsFor(isDark);
    // Title bar with a Linux desktop's window buttons at its right: minimise, maximise and close
    // as 6-point marks, 4 apart, inside margins of 6 across and 5 down.
    const QRectF titleBar(rect.left(), rect.top(), rect.width(), 5 + 6 + 5);
    painter.fillRect(titleBar, c.titleBar);
    painter.save();
    painter.setPen(QPen(thumbnailOverlay(isDark, 0.55), 1.0, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Counts marks from the right in steps of 10, a 6-point mark plus its gap of 4. With the bar's
    // right edge at 100, close spans 88 to 94, maximise 78 to 84 and minimise 68 to 74. The inset
    // of 0.5 keeps the 1-point pen inside those squares.
    const auto button = [&](int fromRight) {
        return QRectF(titleBar.right() - 6 - 6 - fromRight * 10, titleBar.top() + 5, 6, 6)
            .adjusted(0.5, 0.5, -0.5, -0.5);
    };
    const QRectF minimise = button(2), maximise = button(1), close = button(0);
    painter.drawLine(QPointF(minimise.left(), minimise.bottom()), minimise.bottomRight());
    painter.drawRect(maximise);
    painter.drawLine(close.topLeft(), close.bottomRight());
    painter.drawLine(close.topRight(), close.bottomLeft());
    painter.restore();
    const QRectF body(rect.left(), titleBar.bottom(), rect.width(), rect.bottom() - titleBar.bottom());
    const QRectF sidebar(body.left(), body.top(), 22, body.height());
    painter.fillRect(sidebar, c.sidebar);
    // Bars 4 high in steps of 7 leave gaps of 3: their tops lie 4, 11 and 18 below the sidebar's
    // top, and each is 22 - 8 = 14 wide.
    for (int i = 0; i < 3; ++i)
        thumbnailBar(painter, QRectF(sidebar.left() + 4, sidebar.top() + 4 + i * 7, sidebar.width() - 8, 4),
                     c.sidebarBar);
    const QRectF content(sidebar.right(), body.top(), body.right() - sidebar.right(), body.height());
    painter.fillRect(content, c.content);
    thumbnailBar(painter, QRectF(content.left() + 6, content.top() + 6, content.width() - 12, 6), c.heading);
    thumbnailBar(painter, QRectF(content.left() + 6, content.top() + 6 + 6 + 3, content.width() - 12, 4),
                 c.text);
}

void AppearanceThumbnailView::singleThumbnail(QPainter& painter, const QRectF& rect, bool isDark) {
    painter.save();
    painter.setClipPath(roundedThumbnailPath(rect, cornerRadius));
    painter.fillRect(rect, colorsFor(isDark).background);
    windowPreview(painter, rect, isDark);
    painter.restore();
}

void AppearanceThumbnailView::splitThumbnail(QPainter& painter, const QRectF& rect) {
    // Each half is the whole window of its variant, cut at the middle: the outer corners stay
    // rounded by the clip, the inner edges square.
    const QPainterPath outline = roundedThumbnailPath(rect, cornerRadius);
    // Light takes the left half and dark the right. With a rect from 3 to 63 the cut lies at 33.
    // Both passes paint the full window at the same position, so its parts line up across the cut.
    for (const bool isDark : {false, true}) {
        const QRectF half(isDark ? rect.center().x() : rect.left(), rect.top(), rect.width() / 2,
                          rect.height());
        QPainterPath clip;
        clip.addRect(half);
        painter.save();
        painter.setClipPath(outline.intersected(clip));
        // save() and restore() around each pass drop its clip, so the next half starts from an
        // unclipped painter.
        painter.fillRect(rect, colorsFor(isDark).background);
        windowPreview(painter, rect, isDark);
        painter.restore();
    }
}

void AppearanceThumbnailView::thumbnailPreview(QPainter& painter, const QRectF& rect) const {
    if (m_mode == AppearanceMode::system)
        splitThumbnail(painter, rect);
    else
        singleThumbnail(painter, rect, isDarkPreview());
}

void AppearanceThumbnailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF preview = previewRect();
    // Shadow: black at 0.15, 1 point down, softened by a second wider pass.
    for (const auto& [grow, alpha] : {std::pair{1.0, 0.06}, std::pair{0.0, 0.09}}) {
        QColor shadow(Qt::black);
        shadow.setAlphaF(float(alpha));
        painter.fillPath(roundedThumbnailPath(preview.translated(0, 1).adjusted(-grow, -grow, grow, grow),
                                              cornerRadius + grow),
                         shadow);
    }
    thumbnailPreview(painter, preview);
    // Drawn after the preview, which would otherwise hide the inner half of the line.
    if (m_isSelected) {
        painter.setPen(QPen(PlatformColors::accent(palette()), outlineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedThumbnailPath(preview, cornerRadius));
    }
    painter.setPen(m_isSelected ? PlatformColors::accent(palette()) : PlatformColors::primary(palette()));
    painter.setFont(Typography::systemFont(thumbnailCaptionSize));
    // Starts 3 + 6 below the preview, the same distance sizeHint() reserves, and takes all the
    // height that is left.
    const QRectF captionRect(0, preview.bottom() + thumbnailMargin + thumbnailCaptionSpacing, width(),
                             height() - (preview.bottom() + thumbnailMargin + thumbnailCaptionSpacing));
    painter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignTop, text());
    if (hasFocus()) {
        painter.setPen(QPen(PlatformColors::accent(palette()), 1, Qt::DotLine));
        painter.drawRect(captionRect.adjusted(1, 0, -1, -1));
    }
}
