/*
 * Small helpers for area capture: they time and log steps against a target, turn failures into
 * loggable errors, and convert between lists and maps of frozen display snapshots before cropping.
 */
#pragma once

// What the area-capture files of the view model share.

#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDateTime>
#include <QtConcurrentRun>
#include <algorithm>

namespace AreaCaptureSupport {

inline qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Keeps a typed capture error as it is, and wraps any other failure's text in captureFailed so
// that callers handle one type.
inline CaptureError asCaptureError(const CaptureFailure& failure) {
    if (const CaptureError* e = failure.captureError())
        return *e;
    return CaptureError::captureFailed(failure.localizedDescription());
}

inline DiagnosticError diagnosticError(const QString& description) {
    return DiagnosticError{QStringLiteral("ScreenCapture"), 0, description, std::nullopt};
}

// Info up to the 50 ms target, warning above.
inline void logAgainstTarget(const QString& message, qint64 durationMs, LogContext context) {
    context.insert(QStringLiteral("duration_ms"), QString::number(durationMs));
    context.insert(QStringLiteral("target_ms"), QStringLiteral("50"));
    // Exactly 50 ms still counts as on target; 51 ms is a warning.
    if (durationMs <= 50)
        logInfo(DiagnosticLogCategory::capture, message, context);
    else
        logWarning(DiagnosticLogCategory::capture, message, context);
}

// Cut out of the stills off the main thread, at no less than their own density.
inline QFuture<std::expected<FrozenAreaCropResult, CaptureError>>
cropMouseUpSnapshots(const std::vector<FrozenDisplaySnapshot>& snapshots,
                     const AreaSelectionResult& selection) {
    const QHash<quint32, FrozenDisplaySnapshot> map =
        FrozenAreaCaptureSession::fromSnapshots(snapshots)->allSnapshots();
    // The map and the selection are captured by value, because the worker may run after the
    // caller's references are gone. A selection across displays takes the composite path.
    return QtConcurrent::run([map, selection] {
        return selection.spansMultipleDisplays()
                   ? FrozenAreaCaptureSession::cropCompositeImage(map, selection, 1.0)
                   : FrozenAreaCaptureSession::cropImage(map, selection, 1.0);
    });
}

inline std::shared_ptr<FrozenAreaCaptureSession>
sessionOf(const QHash<quint32, FrozenDisplaySnapshot>& snapshots) {
    // The hash has no defined order, so the snapshots reach the session in an arbitrary one.
    return FrozenAreaCaptureSession::fromSnapshots(
        std::vector<FrozenDisplaySnapshot>(snapshots.begin(), snapshots.end()));
}

// Gives a set's ids a stable ascending order: {7, 2, 5} becomes 2, 5, 7.
inline QList<quint32> sortedIDs(const QSet<quint32>& ids) {
    QList<quint32> list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace AreaCaptureSupport
