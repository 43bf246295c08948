/*
 * Runs captures one after another in a coroutine loop and starts a delayed memory release once
 * nothing waits. With a capture in flight, six requests in a row split into one running, three
 * waiting and two dropped.
 */
#include "FullscreenCaptureQueue.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

FullscreenCaptureQueue::FullscreenCaptureQueue(Capture capture, std::function<void()> releaseMemory)
    : m_capture(std::move(capture)) {
    m_release.setSingleShot(true);
    m_release.setInterval(releaseDelayMs);
    QObject::connect(&m_release, &QTimer::timeout, std::move(releaseMemory));
}

void FullscreenCaptureQueue::request() {
    // A new request cancels a pending release.
    m_release.stop();
    if (!m_running) {
        m_running = true;
        drain();
        return;
    }
    if (m_waiting < maximumWaiting) {
        ++m_waiting;
        return;
    }
    if (m_dropped++ == 0)
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral("Fullscreen capture requests dropped while others are pending"),
                   LogContext{{QStringLiteral("queued"), QString::number(maximumWaiting)}});
}

QCoro::Task<void> FullscreenCaptureQueue::drain() {
    for (;;) {
        auto capturing = m_capture();
        co_await capturing;
        if (m_waiting == 0)
            break;
        --m_waiting;
    }
    // Resetting the drop count lets the next burst log its own warning.
    m_running = false;
    m_dropped = 0;
    m_release.start();
}
