#pragma once

#include <QCoroTask>
#include <QTimer>
#include <functional>

// Full-screen captures asked for in a burst (a page opening a hundred capture links) run one at a
// time: a short queue waits behind the one in flight and the rest are dropped, told in one log line
// per burst. Each capture holds whole-screen images, so once the burst is over the memory it used
// goes back to the system, whether or not a window of ours showed.
class FullscreenCaptureQueue {
public:
    static constexpr int maximumWaiting = 3;
    // How long after the last capture of a burst its memory is released.
    static constexpr int releaseDelayMs = 1000;

    using Capture = std::function<QCoro::Task<void>()>;
    FullscreenCaptureQueue(Capture capture, std::function<void()> releaseMemory);

    // Starts a capture, queues it behind the one in flight, or drops it when the queue is full.
    void request();
    bool isBusy() const { return m_running; }
    int waiting() const { return m_waiting; }

private:
    QCoro::Task<void> drain();

    Capture m_capture;
    QTimer m_release;
    bool m_running = false;
    int m_waiting = 0;
    int m_dropped = 0;
};
