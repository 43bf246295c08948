#pragma once

#include "Features/VideoEditor/Models/ZoomSegment.h"

#include "Features/VideoEditor/Components/Timeline/SegmentBlockPainter.h"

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
    SegmentBlockPainter::Frame frame() const;
    // Changes whenever the block would be drawn differently.
    size_t signature() const;
    // Nothing under it shows through.
    bool isOpaque(const QPalette& palette) const;
    // Blocks above may hide the content row or part of the block.
    void paint(QPainter& painter, const QPalette& palette, bool withContent = true,
               std::pair<double, double> visibleSpan = {-1e300, 1e300}) const;
};
