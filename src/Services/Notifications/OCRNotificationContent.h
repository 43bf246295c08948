#pragma once

#include "OCRCaptureOutcome.h"

#include <QString>

namespace OCRNotificationContent {

// The localized title and body of the notification that reports `outcome`.
QString title(const OCRCaptureOutcome& outcome);
QString body(const OCRCaptureOutcome& outcome);
// One line: whitespace runs become one space; longer than `limit` user-perceived characters
// is cut, trailing spaces of the cut dropped, and "…" appended.
QString preview(const QString& text, qsizetype limit);

} // namespace OCRNotificationContent
