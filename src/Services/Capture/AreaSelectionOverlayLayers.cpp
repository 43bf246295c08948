/*
 * Paints the overlay from back to front: backdrop or near-transparent base, popover stills, dim,
 * tint, border, then the two text bubbles. An empty optional skips its layer. Rectangles arrive y
 * up and are flipped just before drawing.
 */
#include "AreaSelectionOverlayLayers.h"

#include "CaptureGeometry.h"
#include "CoordinateBubbleStyle.h"

#include <QPainterPath>

namespace {

// A still of the display's own pixels goes onto them one for one: drawn over the view's points
// it would be resampled (1280 pixels are 853 points at 1.5, which are 1279.5 pixels).
void drawBackdrop(QPainter& p, const QRectF& bounds, const QImage& image) {
    const double ratio = p.device() ? p.device()->devicePixelRatio() : 1;
    // Undoing the device scale makes one image pixel one device pixel. At ratio 2, a 2560-pixel
    // image over 1280 points is scaled by 0.5, which the device's 2 cancels.
    if (ratio != 1 && CaptureGeometry::isFrameAtScale(image.size(), bounds.size(), ratio)) {
        p.save();
        p.scale(1 / ratio, 1 / ratio);
        p.drawImage(QPointF(0, 0), image);
        p.restore();
        return;
    }
    p.drawImage(bounds, image);
}

} // namespace

QRectF AreaSelectionOverlayLayers::flipped(const QRectF& r, double viewHeight) {
    return QRectF(r.x(), viewHeight - r.y() - r.height(), r.width(), r.height());
}

void AreaSelectionOverlayLayers::paint(QPainter& p, QSizeF viewSize, const Sources& sources) const {
    const auto flipped = [&](const QRectF& r) {
        return AreaSelectionOverlayLayers::flipped(r, viewSize.height());
    };
    const QRectF bounds(QPointF(), viewSize);
    // A backdrop that only feeds the magnifier is not drawn: the live screen shows through. The
    // base replaces what the last frame left, so the dim never piles up on an opaque window.
    if (!snapshotHidden && sources.backdrop && !sources.backdrop->isNull()) {
        drawBackdrop(p, bounds, *sources.backdrop);
    } else {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(bounds, QColor(0, 0, 0, 1));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // Drawn below the dim, so the stills darken together with the backdrop.
    for (const auto& [frame, image] : sources.popovers)
        p.drawImage(flipped(frame), image);
    if (!dimHidden && dimHasColor) {
        QPainterPath dim;
        // Points inside the mask lie in two rectangles, an even count, and stay unfilled. The
        // winding rule would fill them and lose the hole.
        dim.setFillRule(Qt::OddEvenFill);
        dim.addRect(bounds);
        if (dimMask)
            dim.addRect(flipped(*dimMask));
        p.fillPath(dim, sources.dimColor);
    }
    if (insideOverlay) {
        const QRectF r = flipped(*insideOverlay);
        p.fillRect(r, sources.insideOverlayIsDark ? QColor(0, 0, 0, 31) : QColor(255, 255, 255, 38));
        // The pen is centred on the edge, so 2 of its 4 points fall outside the rectangle. No
        // brush is set here: drawRect() relies on the painter still having none, or it would cover
        // the tint.
        p.setPen(QPen(sources.insideOverlayIsDark ? QColor(0, 0, 0, 77) : QColor(255, 255, 255, 89), 4));
        p.drawRect(r);
    }
    if (selectionBorder) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(flipped(*selectionBorder));
    }
    if (sizeIndicator) {
        const QRectF bg = flipped(*sizeIndicator);
        // Clears the pen the border may have left, which would outline the bubble.
        p.setPen(Qt::NoPen);
        p.setBrush(CoordinateBubbleStyle::backgroundColor());
        p.drawRoundedRect(bg, CoordinateBubbleStyle::cornerRadius, CoordinateBubbleStyle::cornerRadius);
        const QRectF text =
            bg.adjusted(CoordinateBubbleStyle::horizontalInset, CoordinateBubbleStyle::verticalInset,
                        -CoordinateBubbleStyle::horizontalInset, -CoordinateBubbleStyle::verticalInset);
        p.setFont(CoordinateBubbleStyle::font());
        // The shadow goes first, half a point off, so the text lands on top of it.
        p.setPen(CoordinateBubbleStyle::shadowColor());
        p.drawText(text.translated(0.5, 0.5), Qt::AlignLeft | Qt::AlignTop, sizeIndicatorText);
        p.setPen(CoordinateBubbleStyle::textColor());
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop, sizeIndicatorText);
    }
    if (modeHint) {
        const QRectF bg = flipped(*modeHint);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 173));
        p.drawRoundedRect(bg, 8, 8);
        p.setFont(sources.overlayFont);
        p.setPen(Qt::white);
        p.drawText(bg, Qt::AlignCenter, modeHintText);
    }
}
