#pragma once

#include "QuickAccessCountdownTimerClock.h"

#include <functional>
#include <memory>
#include <optional>

// The pausable one-shot countdown behind a card's automatic dismissal. Main thread only.
class QuickAccessCountdownTimer {
public:
    // Does not start. A null clock means the shared continuous clock.
    QuickAccessCountdownTimer(double duration, QuickAccessCountdownTimerClock* clock,
                              std::function<void()> onExpire);

    void start();
    void pause();
    void resume();
    void restart(double duration);
    // Stops for good: the callback is dropped.
    void cancel();

    double remainingTime() const { return m_remainingTime; }
    bool isPaused() const { return m_isPaused; }
    bool isWaiting() const { return bool(m_task); }

private:
    void scheduleTask();

    double m_remainingTime = 0;
    std::optional<double> m_startedAt;
    std::unique_ptr<QuickAccessClockSleep> m_task;
    std::function<void()> m_onExpire;
    QuickAccessCountdownTimerClock* m_clock;
    bool m_isPaused = false;
};
