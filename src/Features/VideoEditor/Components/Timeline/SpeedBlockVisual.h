#pragma once

#include "Features/VideoEditor/Models/SpeedSegment.h"

#include "Features/VideoEditor/Components/Timeline/SegmentBlockPainter.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QRectF>
#include <optional>

class QPainter;

// One speed segment drawn as a block of the speed row, in the colour of its rate; a block over an
// enabled zoom is marked. The row computes every position and flag.
struct SpeedBlockVisual {
    struct BorderStyle {
        double lineWidth = 2;
        // On and off lengths in points; empty for a solid line.
        QList<qreal> dashes;
        bool operator==(const BorderStyle&) const = default;
    };

    SpeedSegment segment;
    bool isSelected = false;
    bool isDragging = false;
    bool overlapsZoom = false;
    double blockX = 0;
    double blockWidth = 0;
    double handleWidth = 8;

    QColor blockFillColor(const QPalette& palette) const;
    QColor borderColor() const;
    BorderStyle borderStyle() const;
    // The overlap symbol shows from this width on.
    static constexpr double overlapSymbolWidth = 72;
    // Where the overlap symbol (with its tooltip) is drawn, in row coordinates; none when not shown.
    std::optional<QRectF> overlapSymbolRect() const;
    SegmentBlockPainter::Frame frame() const;
    // Changes whenever the block would be drawn differently.
    size_t signature() const;
    // Nothing under it shows through.
    bool isOpaque(const QPalette& palette) const;
    // Blocks above may hide the content row or part of the block.
    void paint(QPainter& painter, const QPalette& palette, bool withContent = true,
               std::pair<double, double> visibleSpan = {-1e300, 1e300}) const;
};
