#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

// Prunes the recordings' metadata of vanished videos at launch and every half hour, on the main
// thread like every other user of the store.
class RecordingMetadataCleanupScheduler : public QObject {
    Q_OBJECT
public:
    static RecordingMetadataCleanupScheduler& shared();

    static constexpr int cleanupInterval = 1800; // seconds

    // Runs one clean-up at once (queued) and then on every firing; a second start replaces the timer.
    void start();
    void stop();
    bool isRunning() const { return m_timer != nullptr; }

private:
    RecordingMetadataCleanupScheduler() = default;
    void performCleanup();

    std::unique_ptr<QTimer> m_timer;
};
