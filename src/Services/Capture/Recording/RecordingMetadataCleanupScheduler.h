#pragma once

#include "Platform/Foundation/SerialQueue.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

// Prunes the recordings' metadata of vanished videos at launch and every half hour. The clean-up
// reads and writes files, so it runs on a worker of its own, never on the main thread.
class RecordingMetadataCleanupScheduler : public QObject {
    Q_OBJECT
public:
    using Cleanup = std::function<void(const QDateTime& now)>;

    static RecordingMetadataCleanupScheduler& shared();
    // `cleanup` empty: RecordingMetadataStore::performOrphanCleanup, its failure logged.
    explicit RecordingMetadataCleanupScheduler(Cleanup cleanup = {});
    ~RecordingMetadataCleanupScheduler() override;

    static constexpr int cleanupInterval = 1800; // seconds

    // Runs one clean-up at once and then on every firing; a second start replaces the timer.
    void start();
    // Stops the timer and waits for a clean-up under way.
    void stop();
    bool isRunning() const { return m_timer != nullptr; }

private:
    void performCleanup();

    Cleanup m_cleanup;
    std::unique_ptr<QTimer> m_timer;
    std::atomic<bool> m_pending{false}; // one clean-up queued or running at most
    SerialQueue m_queue{"RecordingMetadataCleanup"};
};
