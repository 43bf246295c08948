/*
 * Captures the screen at a steady interval on a thread of its own and emits each picture with a
 * steady-clock time in nanoseconds. Receivers must answer every frame with `frameConsumed`: the
 * count of unanswered ones is what pauses capturing once the queue depth is reached.
 */
#include "CaptureFrameSource.h"

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cmath>

CaptureFrameSource::CaptureFrameSource(ScreenCaptureBackend& backend, QObject* parent)
    : QObject(parent), m_backend(backend) {}

CaptureFrameSource::~CaptureFrameSource() {
    stop();
}

void CaptureFrameSource::start(const ContentFilter& filter, const StreamConfiguration& configuration) {
    stop();
    m_inFlight->store(0);
    m_halted->store(false);
    m_thread = new QThread;
    auto* timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    const double interval =
        configuration.minimumFrameInterval > 0 ? configuration.minimumFrameInterval : 1.0 / 60;
    // At 1/60 s this rounds 16.67 to 17 ms; the minimum of 1 avoids a zero interval, which would
    // fire without pause.
    timer->setInterval(std::max(1, int(std::lround(interval * 1000))));
    timer->moveToThread(m_thread);
    const int depth = std::max(1, configuration.queueDepth);
    auto inFlight = m_inFlight;
    auto halted = m_halted;
    ScreenCaptureBackend* backend = &m_backend;
    // With the timer as context the lambda runs on the capture thread, where the timer lives.
    connect(timer, &QTimer::timeout, timer, [this, backend, filter, configuration, inFlight, halted, depth] {
        if (halted->load())
            return;
        if (inFlight->load() >= depth)
            return; // the receiver is behind: drop this frame
        const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        auto frame = backend->captureImage(filter, configuration);
        if (!frame) {
            Q_EMIT failed(frame.error().description);
            return;
        }
        // Counted before emitting, because a directly connected receiver may consume the frame
        // during the emit, and its decrement would be lost at zero.
        inFlight->fetch_add(1);
        Q_EMIT frameArrived(*frame, now);
    });
    connect(m_thread, &QThread::started, timer, qOverload<>(&QTimer::start));
    connect(m_thread, &QThread::finished, timer, &QObject::deleteLater);
    m_thread->start();
}

void CaptureFrameSource::frameConsumed() {
    // One step down, never below zero, even when receivers on several threads call at once.
    int current = m_inFlight->load();
    while (current > 0 && !m_inFlight->compare_exchange_weak(current, current - 1)) {
    }
}

void CaptureFrameSource::stop() {
    if (!m_thread)
        return;
    m_thread->quit();
    // Waits out a capture in progress, since the lambda uses this object; so call it from another
    // thread than the capture one.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}
