#pragma once

#include <QList>

// Straight content edges found in one image, in its points: x positions of vertical edges from
// the left, y positions of horizontal edges from the bottom, each ascending, with a strength per
// edge (the image borders at strength 0). The editor keeps the image's identity beside it.
struct CropEdgeProfile {
    QList<double> verticalEdges;
    QList<double> horizontalEdges;
    QList<double> verticalStrengths;
    QList<double> horizontalStrengths;

    bool operator==(const CropEdgeProfile&) const = default;
};
