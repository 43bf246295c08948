#include "SerialQueue.h"

#include <future>
#include <pthread.h>

namespace {
thread_local const SerialQueue* t_currentQueue = nullptr;
}

SerialQueue::SerialQueue(std::string label, std::chrono::milliseconds idleTimeout)
    : m_label(std::move(label)), m_idleTimeout(idleTimeout) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void SerialQueue::async(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
    if (m_running) {
        m_wake.notify_one();
        return;
    }
    // The previous worker has given up the lock for the last time: joining it is immediate.
    if (m_worker.joinable())
        m_worker.join();
    m_running = true;
    m_worker = std::thread([this] { run(); });
    // Thread names are limited to 15 characters; keep the end, which is the distinctive part.
    std::string name = m_label.size() > 15 ? m_label.substr(m_label.size() - 15) : m_label;
    pthread_setname_np(m_worker.native_handle(), name.c_str());
}

bool SerialQueue::isCurrent() const {
    return t_currentQueue == this;
}

void SerialQueue::sync(const std::function<void()>& task) {
    std::promise<void> done;
    async([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

void SerialQueue::waitUntilIdle() {
    sync([] {});
}

void SerialQueue::run() {
    t_currentQueue = this;
    std::unique_lock lock(m_mutex);
    for (;;) {
        const bool woken =
            m_wake.wait_for(lock, m_idleTimeout, [this] { return m_stopping || !m_tasks.empty(); });
        if (!woken || m_tasks.empty()) {
            m_running = false; // idle for long enough, or stopping and drained
            t_currentQueue = nullptr;
            return;
        }
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr; // what the task holds goes on the queue, before the next wait
        lock.lock();
    }
}
