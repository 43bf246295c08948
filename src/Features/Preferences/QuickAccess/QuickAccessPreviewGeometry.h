#pragma once

#include "Features/QuickAccess/Models/QuickAccessActionSlot.h"
#include "Features/QuickAccess/Models/QuickAccessSwipe.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where everything of the card preview sits, as one function of the card's scale. Offsets are
// from the centre of the frame; rectangles are in the frame's own coordinates (origin top left).
namespace QuickAccessPreviewGeometry {

constexpr double swipeTargetDiameter = 24;
constexpr double swipeTargetGap = 76; // card edge to a swipe target's centre
constexpr double slotLabelGap = 84;   // card edge to a slot label's centre
constexpr double swipeLabelY = -54;   // a swipe label's centre above the frame's
constexpr double arrowLift = 45;      // the arrow's first control point above the centre line
constexpr double cornerRadius = 16;   // of the cards
constexpr double cornerInset = 6;     // a corner slot's padding inside the card
constexpr double iconSlotSide = 24;   // a corner slot's frame
constexpr double pillHeight = 28;
constexpr double emptyPillWidth = 44;
constexpr double pillSpacing = 8;
constexpr double pillSideInset = 18;
constexpr double neighbourSpacing = 16; // twice the stack's card spacing

QSizeF cardSize(double scale);
// W + 248 by H + 96.
QSizeF frameSize(double scale);
QRectF cardRect(double scale);
// The neighbouring cards above and below, each W × H; the column is clipped to stackClip.
QRectF neighbourRect(double scale, bool above);
QRectF stackClip(double scale);

// Horizontal offsets of the two swipe targets: ±(W/2 + 76).
double swipeTargetOffset(double scale, QuickAccessSwipeDirection direction);
// A swipe target's whole hit rectangle: (24 + 72) × (24 + 30) about its centre.
QRectF swipeTargetRect(double scale, QuickAccessSwipeDirection direction);
// The orb, 24 across, above the target's label.
QRectF swipeOrbRect(double scale, QuickAccessSwipeDirection direction);
QRectF swipeLabelTextRect(double scale, QuickAccessSwipeDirection direction);

// A corner slot's 24-point frame, and the frame with its padding (where drops land).
QRectF cornerSlotRect(double scale, QuickAccessActionSlot slot);
QRectF cornerSlotDropRect(double scale, QuickAccessActionSlot slot);
bool isCornerSlot(QuickAccessActionSlot slot);
// A centre pill of the given width (its text decides it), centred on the card.
QRectF pillRect(double scale, QuickAccessActionSlot slot, double width);
double maxPillWidth(double scale);

// Label centres, as offsets from the frame's centre.
QPointF slotLabelOffset(double scale, QuickAccessActionSlot slot);
QPointF swipeLabelOffset(double scale, QuickAccessSwipeDirection direction);

// The motion arrow of a direction inside the frame.
struct Arrow {
    QPointF start, end, control1, control2;
};
Arrow arrow(double scale, QuickAccessSwipeDirection direction);

} // namespace QuickAccessPreviewGeometry
