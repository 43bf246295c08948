/*
 * Small converters that turn URLs, rectangles and media errors into the text and error values the
 * recorder logs. The using lines at the end bring the names into the global scope of every file
 * that includes this one, so a new helper here must not clash with names there.
 */
#pragma once

// The recorder's log fields, shared by the files of `ScreenRecordingManager`.

#include "Platform/Media/MovieWriter.h"
#include "RecordingInterruptions.h"
#include "RecordingStopPipeline.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QFileInfo>
#include <QRectF>
#include <QUrl>
#include <optional>

namespace RecorderLog {

constexpr auto kRecorderLog = DiagnosticLogCategory::recording;

inline QString fileNameOf(const std::optional<QUrl>& url) {
    return url ? QFileInfo(url->toLocalFile()).fileName() : QStringLiteral("nil");
}

inline QString rectText(const QRectF& r) {
    return QString::asprintf("%.2f,%.2f %.2fx%.2f", r.x(), r.y(), r.width(), r.height());
}

// The added slash keeps siblings out: for the folder /a/rec, /a/rec/x.mp4 is inside, but
// /a/recent/x.mp4 is not, and neither is the folder itself.
inline bool isURLInside(const QUrl& url, const QUrl& folder) {
    return RecordingStopPipeline::canonicalPath(url.toLocalFile())
        .startsWith(RecordingStopPipeline::canonicalPath(folder.toLocalFile()) + QLatin1Char('/'));
}

inline RecordingFailureCause causeOf(const MediaError& error) {
    return {RecordingFailureCause::mediaDomain, error.code, nullptr};
}

inline DiagnosticError diagnosticOf(const MediaError& error) {
    return DiagnosticError(QStringLiteral("MediaError"), error.code, error.message);
}

} // namespace RecorderLog

using RecorderLog::causeOf;
using RecorderLog::diagnosticOf;
using RecorderLog::fileNameOf;
using RecorderLog::isURLInside;
using RecorderLog::kRecorderLog;
using RecorderLog::rectText;
