#pragma once

#include <QRectF>
#include <QString>

// One recognized line. The box is in normalised image coordinates: 0 to 1 on both axes, origin
// at the lower-left corner, y upwards.
struct OCRTextLine {
    QString text; // exactly as recognized, not trimmed
    float confidence = 0;
    QRectF boundingBox;

    bool operator==(const OCRTextLine&) const = default;
};
