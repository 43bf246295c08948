#include "QuickAccessCountdownTimer.h"

#include <algorithm>

QuickAccessCountdownTimer::QuickAccessCountdownTimer(double duration, QuickAccessCountdownTimerClock* clock,
                                                     std::function<void()> onExpire)
    : m_remainingTime(duration), m_onExpire(std::move(onExpire)),
      m_clock(clock ? clock : &ContinuousQuickAccessCountdownTimerClock::shared()) {}

void QuickAccessCountdownTimer::scheduleTask() {
    m_task.reset();
    m_startedAt = m_clock->now();
    // The wait belongs to this timer: destroying the timer or replacing the wait cancels it, so an
    // expiry never reaches a timer that is gone.
    m_task = m_clock->sleep(m_remainingTime, [this] {
        if (m_onExpire) {
            auto onExpire = m_onExpire; // the callback may destroy this timer
            onExpire();
        }
    });
}

void QuickAccessCountdownTimer::start() {
    m_isPaused = false;
    scheduleTask();
}

void QuickAccessCountdownTimer::pause() {
    if (m_isPaused || !m_task)
        return;
    m_isPaused = true;
    if (m_startedAt)
        m_remainingTime = std::max(0.0, m_remainingTime - (m_clock->now() - *m_startedAt));
    m_task.reset();
    m_startedAt.reset();
}

void QuickAccessCountdownTimer::resume() {
    if (!m_isPaused)
        return;
    m_isPaused = false;
    if (m_remainingTime > 0) {
        scheduleTask();
    } else if (m_onExpire) {
        auto onExpire = m_onExpire;
        onExpire();
    }
}

void QuickAccessCountdownTimer::restart(double duration) {
    m_isPaused = false;
    m_remainingTime = duration;
    scheduleTask();
}

void QuickAccessCountdownTimer::cancel() {
    m_isPaused = false;
    m_task.reset();
    m_startedAt.reset();
    m_onExpire = nullptr;
}
