#pragma once

#include <functional>
#include <memory>

// A pending wait of a clock; destroying it cancels the wait.
class QuickAccessClockSleep {
public:
    virtual ~QuickAccessClockSleep() = default;
};

// The time source of the card countdowns: seconds on a monotonic clock, and waits on it.
class QuickAccessCountdownTimerClock {
public:
    virtual ~QuickAccessCountdownTimerClock() = default;
    virtual double now() const = 0;
    // Calls `wake` on the main thread, on a later turn of its event loop, once at least `seconds`
    // have passed (at once for 0 or less). Nothing is called after the returned wait is destroyed.
    virtual std::unique_ptr<QuickAccessClockSleep> sleep(double seconds, std::function<void()> wake) = 0;
};

// CLOCK_BOOTTIME: keeps counting while the computer sleeps, so a card shown before a suspend is
// dismissed by wall time after it. Waits are timerfds on that clock.
class ContinuousQuickAccessCountdownTimerClock : public QuickAccessCountdownTimerClock {
public:
    ContinuousQuickAccessCountdownTimerClock();
    static ContinuousQuickAccessCountdownTimerClock& shared();

    double now() const override;
    std::unique_ptr<QuickAccessClockSleep> sleep(double seconds, std::function<void()> wake) override;

private:
    double m_origin = 0;
};
