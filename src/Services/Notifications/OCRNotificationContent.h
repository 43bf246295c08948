#pragma once

#include "OCRCaptureOutcome.h"

#include <QString>

// The localized texts of the text-recognition notifications, supplied by the caller.
struct OCRNotificationTexts {
    QString copiedTitle;           // "Text has been copied"
    QString failedTitle;           // "OCR Failed"
    QString failedBody;            // "Zelk Rovozizoro could not recognize text from the selected area."
    QString noTextTitle;           // "No Text Detected"
    QString noTextBody;            // "Zelk Rovozizoro could not find readable text in the selected area."
    QString qrTextOnlyUnsupported; // "QR code detected, but Zelk Rovozizoro can only copy text-based QR content."
};

namespace OCRNotificationContent {

QString title(const OCRCaptureOutcome& outcome, const OCRNotificationTexts& texts);
QString body(const OCRCaptureOutcome& outcome, const OCRNotificationTexts& texts);
// One line: whitespace runs become one space; longer than `limit` user-perceived characters
// is cut, trailing spaces of the cut dropped, and "…" appended.
QString preview(const QString& text, qsizetype limit);

} // namespace OCRNotificationContent
