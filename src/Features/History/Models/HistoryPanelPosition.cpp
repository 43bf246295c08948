/*
 * Turns a panel position into its raw name, its window origin and its slide distance. Since y
 * grows upward, a positive offset lies above the resting place and a negative one below it.
 */
#include "HistoryPanelPosition.h"

QString toRaw(HistoryPanelPosition position) {
    switch (position) {
    case HistoryPanelPosition::topCenter:
        return QStringLiteral("topCenter");
    case HistoryPanelPosition::bottomCenter:
        return QStringLiteral("bottomCenter");
    case HistoryPanelPosition::center:
        return QStringLiteral("center");
    }
    return {};
}

QPointF calculateOrigin(HistoryPanelPosition position, QSizeF size, const QRectF& visibleFrame,
                        double padding) {
    // In the y-up space the frame's top edge is y + height.
    const double minY = visibleFrame.y();
    const double maxY = visibleFrame.y() + visibleFrame.height();
    const double x = visibleFrame.center().x() - size.width() * 0.5;
    switch (position) {
    case HistoryPanelPosition::topCenter:
        // For a frame with y 0 and height 1000, a panel 200 high and padding 20, the top gives y
        // 780, the bottom 20 and the centre 400, where padding plays no part.
        return {x, maxY - size.height() - padding};
    case HistoryPanelPosition::bottomCenter:
        return {x, minY + padding};
    case HistoryPanelPosition::center:
        return {x, (minY + maxY) * 0.5 - size.height() * 0.5};
    }
    return {x, minY};
}

double transitionOffset(HistoryPanelPosition position) {
    switch (position) {
    case HistoryPanelPosition::topCenter:
        return 18;
    case HistoryPanelPosition::bottomCenter:
        return -18;
    case HistoryPanelPosition::center:
        return -10;
    }
    return 0;
}
