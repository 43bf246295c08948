/*
 * Keeps the deletion task in its own coroutine frame, awaits it and logs the given message without
 * the error's text.
 */
#include "CloudObjectCleanup.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

QCoro::Task<void> deleteReplacedCloudObject(QCoro::Task<std::expected<void, QString>> deleting,
                                            QString failureMessage) {
    const auto deleted = co_await deleting;
    if (!deleted)
        logErrorMessage(DiagnosticLogCategory::cloud, failureMessage);
}
