#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// The edge of the drawing popover that carries its arrow: `top` when the popover hangs below the
// recording bar, `bottom` when it stands above it.
enum class AnnotationPopoverArrowEdge { top, bottom };

// Where the drawing popover goes beside the recording bar's pen button. Global y-up points.
namespace AnnotationPopoverPlacement {

inline constexpr double arrowHeight = 8;
inline constexpr double popoverGap = 6;
inline constexpr double screenMargin = 10;
inline constexpr double defaultBottomInset = 60;

struct Anchor {
    QRectF chrome;                // the bar's visible frame
    double buttonCenterX;         // the pen button's centre from the chrome's left edge
    std::optional<QRectF> screen; // the visible frame of the bar's screen, else the main one's
    std::optional<QRectF> recordedRect;
};

struct Placement {
    QPointF origin; // the window's bottom-left corner
    AnnotationPopoverArrowEdge edge = AnnotationPopoverArrowEdge::top;
    double arrowCenterX = 0; // from the window's left edge
};

// Away from the recorded rectangle when the popover fits on that side of the bar, so that it stays
// out of the movie; else below a bar in the upper half of its screen and above one in the lower
// half (equal middles: above). `top` without a screen.
AnnotationPopoverArrowEdge arrowEdge(const Anchor& anchor, const QSizeF& windowSize);
Placement place(const Anchor& anchor, const QSizeF& windowSize);
// Without a bar: centred on the main screen, 60 points above its bottom; none without a screen.
std::optional<QPointF> defaultOrigin(const std::optional<QRectF>& mainScreen, const QSizeF& windowSize);

// Where the arrow's tip may go on a body `width` wide: 20 points from either end at least.
double clampedTipX(double arrowCenterX, double width, double cornerRadius);

} // namespace AnnotationPopoverPlacement
