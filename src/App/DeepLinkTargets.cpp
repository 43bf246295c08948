#include "DeepLinkTargets.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

void UnbuiltDeepLinkTargets::unbuilt(const char* feature) {
    logWarning(DiagnosticLogCategory::action, QStringLiteral("Requested feature is not part of this build"),
               LogContext{{QStringLiteral("feature"), QString::fromLatin1(feature)}});
}
