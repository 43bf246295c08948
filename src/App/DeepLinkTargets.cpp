#include "DeepLinkTargets.h"

#include "Platform/ScreenCapture/ScreenCaptureAccess.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

QString toRaw(RecorderState state) {
    switch (state) {
    case RecorderState::idle:
        return QStringLiteral("idle");
    case RecorderState::preparing:
        return QStringLiteral("preparing");
    case RecorderState::recording:
        return QStringLiteral("recording");
    case RecorderState::paused:
        return QStringLiteral("paused");
    case RecorderState::stopping:
        return QStringLiteral("stopping");
    }
    return {};
}

QString RecordingStatus::formattedDuration() const {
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
