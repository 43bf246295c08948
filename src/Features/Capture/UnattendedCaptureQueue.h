#pragma once

#include <QCoroTask>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

// The captures that run without the user (full screen, the active window, the last area again),
// asked for in a burst (a page opening a hundred capture links), run one at a time whichever they
// are: a short queue waits behind the one in flight and the rest are dropped, told in one log line
// per burst. Each capture holds whole-screen images, so once the burst is over the memory it used
// goes back to the system, whether or not a window of ours showed.
class UnattendedCaptureQueue {
public:
    static constexpr int maximumWaiting = 3;
    // How long after the last capture of a burst its memory is released.
    static constexpr int releaseDelayMs = 1000;

    using Capture = std::function<QCoro::Task<void>()>;
    explicit UnattendedCaptureQueue(std::function<void()> releaseMemory);

    // Starts `capture`, queues it behind the one in flight, or drops it when the queue is full;
    // `route` names it in the drop line.
    void request(const QString& route, Capture capture);
    bool isBusy() const { return m_running; }
    int waiting() const { return int(m_waiting.size()); }

private:
    QCoro::Task<void> drain(Capture first);

    QTimer m_release;
    bool m_running = false;
    std::deque<Capture> m_waiting;
    int m_dropped = 0;
};
