#pragma once

#include <QList>
#include <QRectF>

// One detected line of text in image points (y up), with the x positions where its words begin
// and end.
struct AnnotateTextLine {
    QRectF bounds;
    QList<double> wordEdges;
    bool operator==(const AnnotateTextLine&) const = default;
};

// The text lines of one image, in the detector's order.
struct AnnotateTextLineProfile {
    QList<AnnotateTextLine> lines;
    bool isEmpty() const { return lines.isEmpty(); }
    bool operator==(const AnnotateTextLineProfile&) const = default;
};
