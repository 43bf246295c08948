#pragma once

#include "Features/VideoEditor/Models/ZoomSegment.h"

#include <QColor>
#include <QPalette>

class QPainter;

// One zoom segment drawn as a block of the zoom row; the row computes every position and flag.
struct ZoomBlockVisual {
    ZoomSegment segment;
    bool isSelected = false;
    bool isDragging = false;
    double blockX = 0;
    double blockWidth = 0;
    double handleWidth = 8;

    QColor blockFillColor(const QPalette& palette) const;
    void paint(QPainter& painter, const QPalette& palette) const;
};
