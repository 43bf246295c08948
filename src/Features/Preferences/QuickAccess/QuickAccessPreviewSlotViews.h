#pragma once

#include "Features/QuickAccess/Models/QuickAccessActionSlot.h"
#include "Features/QuickAccess/Models/QuickAccessSwipe.h"
#include "QuickAccessPreviewGeometry.h"

#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QString>
#include <optional>
#include <utility>

class QPainter;

// The small pieces the card preview is drawn from: the corner and centre slots, a slot's hover
// label, the swipe targets with their labels and motion arrows. Each draws what it is given and
// keeps nothing.
namespace QuickAccessPreviewSlotViews {

constexpr double disabledOpacity = 0.45;

using Action = std::optional<QuickAccessActionKind>;

// A corner slot in its 24-point frame: dashed "+" circle when empty, the action's symbol on a dark
// disc otherwise (at 45 % while the action is off), ringed in the accent colour while targeted.
void paintIconSlot(QPainter& p, const QRectF& frame, Action action, bool enabled, bool targeted,
                   const QPalette& palette);
// A centre pill: its width for the action (the dashed 44-point pill when empty), and its drawing.
double textSlotWidth(Action action, double maxWidth);
// The action's title as a pill `pillWidth` points wide shows it, and its font: one line, smaller
// when it does not fit, then two lines of a smaller size, and only then shortened.
std::pair<QString, QFont> textSlotTitle(QuickAccessActionKind action, double pillWidth);
void paintTextSlot(QPainter& p, const QRectF& rect, Action action, bool enabled, bool targeted,
                   const QPalette& palette);
// "Copy - Center top", or the slot's title alone when it is empty.
QString slotTooltip(QuickAccessActionSlot slot, Action action);

// "None", "Dismiss" for the close action, the action's title otherwise.
QString swipeActionTitle(Action action);
QString swipeTooltip(QuickAccessSwipeDirection direction, Action action);
QString swipeAccessibleName(QuickAccessSwipeDirection direction, Action action);
// A swipe target's title as it shows in `width` points, and its font: smaller when it does not fit,
// then shortened in the middle, so that both directions stay told apart.
std::pair<QString, QFont> swipeZoneTitle(const QString& title, double width);
// A swipe target: its orb (scaled 1.1 while active) over the direction's title.
void paintSwipeZone(QPainter& p, double scale, QuickAccessSwipeDirection direction, Action action,
                    bool targeted, bool highlighted, const QPalette& palette);
void paintSwipeArrow(QPainter& p, const QuickAccessPreviewGeometry::Arrow& arrow,
                     QuickAccessSwipeDirection direction, bool highlighted, const QPalette& palette);

// The hover labels, centred on `centre`.
void paintActionPopover(QPainter& p, const QPointF& centre, QuickAccessActionKind action,
                        QuickAccessActionSlot slot, bool enabled, const QPalette& palette);
void paintSwipeZonePopover(QPainter& p, const QPointF& centre, QuickAccessSwipeDirection direction,
                           Action action, const QPalette& palette);

} // namespace QuickAccessPreviewSlotViews
