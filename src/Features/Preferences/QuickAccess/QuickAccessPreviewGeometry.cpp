/*
 * Computes the preview's layout from the scaled card size and keeps no state, so calls with the
 * same scale give rectangles that fit together. The middle of frameSize is the origin for the
 * cards, the clip, the swipe targets, the pills and the arrow; corner slots are placed from the
 * card's rectangle, orbs and swipe labels from their target's. Gaps, slot sizes and pill heights
 * are fixed numbers that do not grow with the scale.
 */
#include "QuickAccessPreviewGeometry.h"

#include "Features/QuickAccess/Models/QuickAccessLayout.h"
#include <algorithm>

namespace QuickAccessPreviewGeometry {

namespace {

double sign(QuickAccessSwipeDirection direction) {
    return direction == QuickAccessSwipeDirection::left ? -1 : 1;
}

QPointF centre(double scale) {
    const QSizeF frame = frameSize(scale);
    return {frame.width() / 2, frame.height() / 2};
}

constexpr double swipeLabelHeight = 13;
constexpr double swipeColumnSpacing = 7;

} // namespace

QSizeF cardSize(double scale) {
    return {QuickAccessLayout::scaledCardWidth(scale), QuickAccessLayout::scaledCardHeight(scale)};
}

QSizeF frameSize(double scale) {
    const QSizeF card = cardSize(scale);
    // Twice the target's offset plus half its hit rectangle on each side.
    const double width = 2 * (card.width() / 2 + swipeTargetGap + (swipeTargetDiameter + 72) / 2);
    // The extra 96 leaves 48 above and below the card. After the spacing of 16, a strip 32 high of
    // each neighbouring card remains in view.
    return {width, card.height() + 96};
}

QRectF cardRect(double scale) {
    const QSizeF card = cardSize(scale);
    return {centre(scale) - QPointF(card.width() / 2, card.height() / 2), card};
}

QRectF neighbourRect(double scale, bool above) {
    const QRectF card = cardRect(scale);
    const double shift = card.height() + neighbourSpacing;
    return card.translated(0, above ? -shift : shift);
}

// As high as the frame but narrower: it cuts the neighbours off at the frame's top and bottom and
// leaves the swipe targets outside the card column.
QRectF stackClip(double scale) {
    const QSizeF card = cardSize(scale);
    const QSizeF clip(card.width() + 2 * QuickAccessLayout::containerPadding, card.height() + 96);
    return {centre(scale) - QPointF(clip.width() / 2, clip.height() / 2), clip};
}

double swipeTargetOffset(double scale, QuickAccessSwipeDirection direction) {
    return sign(direction) * (cardSize(scale).width() / 2 + swipeTargetGap);
}

QRectF swipeTargetRect(double scale, QuickAccessSwipeDirection direction) {
    const QSizeF size(swipeTargetDiameter + 72, swipeTargetDiameter + 30);
    const QPointF c = centre(scale) + QPointF(swipeTargetOffset(scale, direction), 0);
    return {c - QPointF(size.width() / 2, size.height() / 2), size};
}

// Orb, gap and label form a column of 24 + 7 + 13 = 44 centred on the target. The orb runs from 22
// above the centre to 2 below it, the label from 9 to 22 below, all within the hit rectangle's 27
// either way.
QRectF swipeOrbRect(double scale, QuickAccessSwipeDirection direction) {
    const QRectF target = swipeTargetRect(scale, direction);
    const double column = swipeTargetDiameter + swipeColumnSpacing + swipeLabelHeight;
    const double top = target.center().y() - column / 2;
    return {target.center().x() - swipeTargetDiameter / 2, top, swipeTargetDiameter, swipeTargetDiameter};
}

QRectF swipeLabelTextRect(double scale, QuickAccessSwipeDirection direction) {
    const QRectF target = swipeTargetRect(scale, direction);
    const QRectF orb = swipeOrbRect(scale, direction);
    return {target.left(), orb.bottom() + swipeColumnSpacing, target.width(), swipeLabelHeight};
}

bool isCornerSlot(QuickAccessActionSlot slot) {
    return slot != QuickAccessActionSlot::centerTop && slot != QuickAccessActionSlot::centerBottom;
}

// Call it for corner slots: a centre slot matches neither test and would get the top-leading
// corner's rectangle.
QRectF cornerSlotRect(double scale, QuickAccessActionSlot slot) {
    const QRectF card = cardRect(scale);
    const double side = iconSlotSide, inset = cornerInset;
    const bool right =
        slot == QuickAccessActionSlot::topTrailing || slot == QuickAccessActionSlot::bottomTrailing;
    const bool bottom =
        slot == QuickAccessActionSlot::bottomLeading || slot == QuickAccessActionSlot::bottomTrailing;
    const double x = right ? card.right() - inset - side : card.left() + inset;
    const double y = bottom ? card.bottom() - inset - side : card.top() + inset;
    return {x, y, side, side};
}

// Growing by the same inset that placed the slot gives a square of 36 that reaches the card's two
// edges at that corner.
QRectF cornerSlotDropRect(double scale, QuickAccessActionSlot slot) {
    return cornerSlotRect(scale, slot).adjusted(-cornerInset, -cornerInset, cornerInset, cornerInset);
}

double maxPillWidth(double scale) {
    return cardSize(scale).width() - 2 * pillSideInset;
}

// The two pills and their gap make a column of 64 about the centre: the top one spans -32 to -4,
// the bottom one 4 to 32. A width above maxPillWidth is cut down to it.
QRectF pillRect(double scale, QuickAccessActionSlot slot, double width) {
    const QPointF c = centre(scale);
    const double w = std::min(width, maxPillWidth(scale));
    const double column = 2 * pillHeight + pillSpacing;
    const double top = slot == QuickAccessActionSlot::centerTop
                           ? c.y() - column / 2
                           : c.y() - column / 2 + pillHeight + pillSpacing;
    return {c.x() - w / 2, top, w, pillHeight};
}

QPointF slotLabelOffset(double scale, QuickAccessActionSlot slot) {
    const QSizeF card = cardSize(scale);
    const bool leading =
        slot == QuickAccessActionSlot::topLeading || slot == QuickAccessActionSlot::bottomLeading;
    // The centre slots count as not leading, so their labels stand on the right with the trailing
    // ones. Their offsets of 18 up and down match the middles of the two pills.
    const double x = (leading ? -1 : 1) * (card.width() / 2 + slotLabelGap);
    switch (slot) {
    case QuickAccessActionSlot::centerTop:
        return {x, -18};
    case QuickAccessActionSlot::centerBottom:
        return {x, 18};
    case QuickAccessActionSlot::topTrailing:
    case QuickAccessActionSlot::topLeading:
        return {x, -card.height() / 2 + 20};
    case QuickAccessActionSlot::bottomLeading:
    case QuickAccessActionSlot::bottomTrailing:
        return {x, card.height() / 2 - 20};
    }
    return {x, 0};
}

QPointF swipeLabelOffset(double scale, QuickAccessSwipeDirection direction) {
    return {swipeTargetOffset(scale, direction), swipeLabelY};
}

// The arrow starts 10 outside the card's edge and ends 76 - 12 - 4 = 60 outside it, 4 short of the
// orb's near side, so it is 50 long at any scale.
Arrow arrow(double scale, QuickAccessSwipeDirection direction) {
    const QPointF c = centre(scale);
    const double g = sign(direction);
    const double cardWidth = cardSize(scale).width();
    const double targetOffset = cardWidth / 2 + swipeTargetGap;
    const QPointF start(c.x() + g * (cardWidth / 2 + 10), c.y());
    const QPointF end(c.x() + g * (targetOffset - swipeTargetDiameter / 2 - 4), c.y());
    // Carries the direction's sign, 16.5 to the right and -16.5 to the left, so both control
    // points stay between the ends. The second lies on the centre line, which makes the curve
    // arrive level, in line with the horizontal arrow head.
    const double k = (end.x() - start.x()) * 0.33;
    return {start, end, QPointF(start.x() + k, c.y() - arrowLift), QPointF(end.x() - k, c.y())};
}

} // namespace QuickAccessPreviewGeometry
