/*
 * Runs captures one after another and frees their memory after a quiet spell. The first request
 * starts the drain() coroutine, and later ones only fill m_waiting. drain() empties that in
 * arrival order before it clears m_running and starts the release timer.
 */
#include "UnattendedCaptureQueue.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

UnattendedCaptureQueue::UnattendedCaptureQueue(std::function<void()> releaseMemory) {
    m_release.setSingleShot(true);
    m_release.setInterval(releaseDelayMs);
    QObject::connect(&m_release, &QTimer::timeout, std::move(releaseMemory));
}

void UnattendedCaptureQueue::request(const QString& route, Capture capture) {
    // A request that comes before the delay is up postpones the release to the end of its own
    // burst.
    m_release.stop();
    if (!m_running) {
        m_running = true;
        drain(std::move(capture));
        return;
    }
    // With 1 in flight and 3 waiting, a fifth request is dropped.
    if (int(m_waiting.size()) < maximumWaiting) {
        m_waiting.push_back(std::move(capture));
        return;
    }
    if (m_dropped++ == 0)
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral("Capture requests dropped while others are pending"),
                   LogContext{{QStringLiteral("route"), route},
                              {QStringLiteral("queued"), QString::number(maximumWaiting)}});
}

QCoro::Task<void> UnattendedCaptureQueue::drain(Capture first) {
    Capture next = std::move(first);
    for (;;) {
        {
            // The capture's closure goes before the next one starts: it may hold what it captured.
            auto capturing = next();
            co_await capturing;
        }
        next = nullptr;
        if (m_waiting.empty())
            break;
        next = std::move(m_waiting.front());
        m_waiting.pop_front();
    }
    m_running = false;
    m_dropped = 0;
    m_release.start();
}
