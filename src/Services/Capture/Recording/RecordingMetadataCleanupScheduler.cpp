#include "RecordingMetadataCleanupScheduler.h"

#include "RecordingMetadataStore.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

RecordingMetadataCleanupScheduler& RecordingMetadataCleanupScheduler::shared() {
    static RecordingMetadataCleanupScheduler* instance = new RecordingMetadataCleanupScheduler;
    return *instance;
}

void RecordingMetadataCleanupScheduler::start() {
    performCleanup();
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(cleanupInterval * 1000);
    connect(m_timer.get(), &QTimer::timeout, this, &RecordingMetadataCleanupScheduler::performCleanup);
    m_timer->start();
}

void RecordingMetadataCleanupScheduler::stop() {
    m_timer.reset();
}

void RecordingMetadataCleanupScheduler::performCleanup() {
    QMetaObject::invokeMethod(
        this,
        [] {
            if (auto cleaned = RecordingMetadataStore::performOrphanCleanup(QDateTime::currentDateTimeUtc());
                !cleaned)
                logErrorMessage(
                    DiagnosticLogCategory::recording,
                    QStringLiteral("Failed to prune orphaned recording metadata: %1").arg(cleaned.error()),
                    LogContext{{QStringLiteral("logger"), QStringLiteral("RecordingMetadataCleanup")}});
        },
        Qt::QueuedConnection);
}
