#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <functional>

class QWidget;

// Where a new editor window goes, as desktop applications cascade theirs: at `wanted`, unless
// a window of its kind on screen already has that top-left; then `step` further down and right
// until none has, starting again at the top left of `available` once it would leave it, the
// window manager's `frame` around it (its title bar) counted in.
namespace WindowCascade {

QRect place(const QRect& wanted, const QList<QRect>& open, const QRect& available, int step = 28,
            const QMargins& frame = {});

// The same among the shown top-level windows that `sameKind` picks, on the screen of `wanted`.
QRect place(const QRect& wanted, const std::function<bool(const QWidget*)>& sameKind);

// A new window's content rectangle of `wanted` size, no larger than `available` leaves once a
// window manager's frame is around it, centred there: what the screen shows of it, title bar and
// all, lies inside the screen's free area.
QRect centredInside(const QSize& wanted, const QRect& available);

// The free area of the screen under the pointer (else the primary screen's; a 1440 × 900 screen
// without one): where a new editor opens, on the monitor the person works on.
QRect availableAreaUnderPointer();

} // namespace WindowCascade
