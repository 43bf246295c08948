/*
 * Formats a recording's length and gives the fallback answers for permission and unbuilt features.
 */
#include "DeepLinkTargets.h"

#include "Platform/ScreenCapture/ScreenCaptureAccess.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

QString RecordingStatus::formattedDuration() const {
    // Negative times count as zero. Minutes never roll over into hours: 3725 seconds give 62 and
    // 5, "62:05".
    const qint64 total = std::max<qint64>(0, elapsedSeconds);
    return QStringLiteral("%1:%2")
        .arg(total / 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

bool UnbuiltDeepLinkTargets::hasScreenCapturePermission() const {
    return ScreenCaptureAccess::preflight();
}

void UnbuiltDeepLinkTargets::unbuilt(const char* feature) {
    logWarning(DiagnosticLogCategory::action, QStringLiteral("Requested feature is not part of this build"),
               LogContext{{QStringLiteral("feature"), QString::fromLatin1(feature)}});
}
