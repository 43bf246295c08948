#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the floating history panel sits on its screen.
enum class HistoryPanelPosition { topCenter, bottomCenter, center };
QString toRaw(HistoryPanelPosition position);
template <> struct EnumCases<HistoryPanelPosition> {
    static constexpr std::array all{HistoryPanelPosition::topCenter, HistoryPanelPosition::bottomCenter,
                                    HistoryPanelPosition::center};
};

// The bottom-left origin of a window of `size` at `position` inside `visibleFrame`, all in the
// y-up global space. Horizontally centred; not clamped, so a panel larger than the frame overhangs.
QPointF calculateOrigin(HistoryPanelPosition position, QSizeF size, const QRectF& visibleFrame,
                        double padding);

// The vertical distance a panel slides by when it appears (added to y, y-up), by position.
double transitionOffset(HistoryPanelPosition position);
