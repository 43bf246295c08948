#pragma once

#include "X11WindowSearch.h"

#include <QWidget>

// Whether the window manager has done placing a shown top-level widget of ours and Qt knows where
// it put it: the points a test reads from the widget's geometry are then where it shows.
inline bool placedWhereQtSees(QWidget& window) {
    const auto placed = windowPlacement(window.winId());
    return placed && placed->managed() &&
           window.geometry() ==
               QRect(placed->client.x, placed->client.y, placed->client.width, placed->client.height);
}
