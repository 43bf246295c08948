#pragma once

#include "OCREngine.h"
#include "OCRTextLine.h"

#include <QList>
#include <QUrl>

// What a recognition produced. On-device results carry their lines in reading order and the
// profile that read them; remote results carry no lines, the model's identifier and confidence 1.
struct OCRResult {
    OCREngine engine = OCREngine::vision;
    QString profileID;
    QString text;
    QList<OCRTextLine> lines;
    float averageConfidence = 0;

    // Every link found in `text`, in text order, repeats included.
    QList<QUrl> detectedURLs() const;

    bool operator==(const OCRResult&) const = default;
};
