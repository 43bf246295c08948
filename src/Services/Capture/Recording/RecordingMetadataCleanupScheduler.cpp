/*
 * Runs the metadata clean-up on a serial queue, at start and on each timer firing. m_pending, set
 * when a run is queued and cleared when it ends, turns away requests in between.
 */
#include "RecordingMetadataCleanupScheduler.h"

#include "RecordingMetadataStore.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

namespace {

void pruneStore(const QDateTime& now) {
    // A failure is only logged; the next firing tries again.
    if (auto cleaned = RecordingMetadataStore::performOrphanCleanup(now); !cleaned)
        logErrorMessage(
            DiagnosticLogCategory::recording,
            QStringLiteral("Failed to prune orphaned recording metadata: %1").arg(cleaned.error()),
            LogContext{{QStringLiteral("logger"), QStringLiteral("RecordingMetadataCleanup")}});
}

} // namespace

RecordingMetadataCleanupScheduler& RecordingMetadataCleanupScheduler::shared() {
    // Never deleted, so no destructor runs for it at exit.
    static RecordingMetadataCleanupScheduler* instance = new RecordingMetadataCleanupScheduler;
    return *instance;
}

RecordingMetadataCleanupScheduler::RecordingMetadataCleanupScheduler(Cleanup cleanup)
    : m_cleanup(cleanup ? std::move(cleanup) : Cleanup(pruneStore)) {}

// The queued work holds a bare `this`, so it must end before the members go.
RecordingMetadataCleanupScheduler::~RecordingMetadataCleanupScheduler() {
    stop();
}

void RecordingMetadataCleanupScheduler::start() {
    performCleanup();
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(cleanupInterval * 1000);
    connect(m_timer.get(), &QTimer::timeout, this, &RecordingMetadataCleanupScheduler::performCleanup);
    m_timer->start();
}

void RecordingMetadataCleanupScheduler::stop() {
    // The timer goes first, so that no firing queues new work behind the wait.
    m_timer.reset();
    m_queue.waitUntilIdle();
}

void RecordingMetadataCleanupScheduler::performCleanup() {
    if (m_pending.exchange(true))
        return; // the last one has not finished: this one would find nothing new
    m_queue.async([this] {
        m_cleanup(QDateTime::currentDateTimeUtc());
        m_pending = false;
    });
}
