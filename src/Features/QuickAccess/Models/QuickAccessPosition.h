#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The screen corner of the stack. The raw value is what the settings and the configuration file hold.
enum class QuickAccessPosition { topLeft, topRight, bottomLeft, bottomRight };

template <> struct EnumCases<QuickAccessPosition> {
    using P = QuickAccessPosition;
    static constexpr std::array all{P::topLeft, P::topRight, P::bottomLeft, P::bottomRight};
};

QString toRaw(QuickAccessPosition position);

namespace QuickAccessPositions {
bool isLeftSide(QuickAccessPosition position);
bool isTop(QuickAccessPosition position);
// The panel's top-left corner in its corner of `visibleFrame` (Qt's y-down root coordinates).
QPointF calculateOrigin(QuickAccessPosition position, const QSizeF& size, const QRectF& visibleFrame,
                        double padding);
// Where a slide starts and ends: beside the screen's left or right edge, at the on-screen height.
QPointF offscreenOrigin(QuickAccessPosition position, const QSizeF& size, const QRectF& visibleFrame,
                        double padding);
} // namespace QuickAccessPositions
