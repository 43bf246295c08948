#pragma once

#include "QRPayloadClassifier.h"

#include <QList>
#include <QRectF>

// One decoded QR code. The box is normalised, origin at the lower-left, y upwards.
struct QRCodeDetection {
    QString payload; // exactly as decoded, not trimmed
    QRectF boundingBox;
    QRPayloadClassification classification;

    bool operator==(const QRCodeDetection&) const = default;
};

// The distinct payloads of one image in reading order, and the count of codes whose content is
// not text.
struct QRCodeDetectionResult {
    QList<QRCodeDetection> detections;
    int unsupportedPayloadCount = 0;

    static QRCodeDetectionResult empty() { return {}; }
    bool hasCopyablePayloads() const { return !detections.isEmpty() || unsupportedPayloadCount > 0; }
    bool operator==(const QRCodeDetectionResult&) const = default;
};
