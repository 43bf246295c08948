#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>

// What a text extraction ended with, for the result notifier and the Image-to-Text panel.
struct AnnotateTextExtractionOutcome {
    enum class Kind { noText, copied, failed };
    Kind kind = Kind::noText;
    QString text;
    QString errorMessage;
    QList<QUrl> detectedURLs;
    // The area the text came from: the crop, else the whole image.
    QRectF sourceRect;
};
