#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// One worker thread running submitted tasks one at a time, in submission order. The worker ends
// once the queue has been idle for `idleTimeout` and the next task starts a new one, so that a
// queue that is seldom used (the diagnostic log of an idle tray) holds no thread meanwhile.
class SerialQueue {
public:
    explicit SerialQueue(std::string label, std::chrono::milliseconds idleTimeout = std::chrono::seconds(5));
    ~SerialQueue(); // runs what is queued, then stops the worker

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> task);
    // Runs `task` on the queue and waits for it. Must not be called from the queue itself.
    void sync(const std::function<void()>& task);
    // Waits until every task submitted before this call has run.
    void waitUntilIdle();
    bool isCurrent() const;
    const std::string& label() const { return m_label; }

private:
    void run();

    std::string m_label;
    std::chrono::milliseconds m_idleTimeout;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    bool m_running = false; // a worker runs; false once it has decided to end
    std::thread m_worker;   // the last worker started, joined before the next one starts
};
