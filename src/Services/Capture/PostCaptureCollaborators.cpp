/*
 * Answers for the quick-access stack, the editor, the session store and the preset step with empty
 * results, so the capture pipeline runs through without testing for absent features. Requests that
 * ask for something to be done are logged; the two questions, shouldPersist and the preset step,
 * answer quietly.
 */
#include "PostCaptureCollaborators.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

// Built at the first call and shared from then on; it holds no state of its own.
UnbuiltPostCaptureCollaborators& UnbuiltPostCaptureCollaborators::shared() {
    static UnbuiltPostCaptureCollaborators instance;
    return instance;
}

void UnbuiltPostCaptureCollaborators::logUnbuilt(const QString& feature) {
    logWarning(DiagnosticLogCategory::action, QStringLiteral("Requested feature is not part of this build"),
               LogContext{{QStringLiteral("feature"), feature}});
}

// To the pipeline an empty result means "no card", so a later pin or editor step falls back to the
// file's URL.
QCoro::Task<std::optional<QuickAccessItem>> UnbuiltPostCaptureCollaborators::addScreenshot(QUrl) {
    logUnbuilt(QStringLiteral("quickAccess.addScreenshot"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QuickAccessItem>> UnbuiltPostCaptureCollaborators::addVideo(QUrl) {
    logUnbuilt(QStringLiteral("quickAccess.addVideo"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QuickAccessItem>> UnbuiltPostCaptureCollaborators::pinScreenshot(QUrl) {
    logUnbuilt(QStringLiteral("quickAccess.pinScreenshot"));
    co_return std::nullopt;
}

void UnbuiltPostCaptureCollaborators::pinScreenshot(const QUuid&) {
    logUnbuilt(QStringLiteral("quickAccess.pinScreenshot"));
}

void UnbuiltPostCaptureCollaborators::saveSessionData(const AnnotationSession&, const QUuid&) {
    logUnbuilt(QStringLiteral("annotate.saveSessionData"));
}

void UnbuiltPostCaptureCollaborators::openAnnotation(const QuickAccessItem&) {
    logUnbuilt(QStringLiteral("annotate.openAnnotation"));
}

void UnbuiltPostCaptureCollaborators::openAnnotation(const QUrl&, const AnnotationSession&) {
    logUnbuilt(QStringLiteral("annotate.openAnnotation"));
}

// With false here, the handler does not go on to persist().
bool UnbuiltPostCaptureCollaborators::shouldPersist(const QUrl&) {
    return false;
}

bool UnbuiltPostCaptureCollaborators::persist(const AnnotationSession&, const QUrl&) {
    logUnbuilt(QStringLiteral("annotate.persistSession"));
    return false;
}

// A null session says the file was not rewritten, so nothing is stored for it.
AnnotationSession UnbuiltPostCaptureCollaborators::applyDefaultPresetIfNeeded(const QUrl&) {
    return nullptr;
}
