/*
 * Measures time on CLOCK_BOOTTIME and turns a wait into one callback from the Qt event loop.
 * sleep() allocates a BootClockSleep, which arms a timerfd or a Qt timer, and returns a handle
 * that points to it weakly. When the wait ends, fire() runs the callback; destroying the handle
 * first drops the callback, then leaves the object for the event loop to delete. The
 * QCoreApplication must exist before a wait is made, because the object moves to its thread.
 */
#include "QuickAccessCountdownTimerClock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cmath>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

double bootSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A one-shot timerfd on CLOCK_BOOTTIME watched by the main loop.
class BootClockSleep : public QObject {
public:
    BootClockSleep(double seconds, std::function<void()> wake) : m_wake(std::move(wake)) {
        moveToThread(QCoreApplication::instance()->thread());
        if (seconds <= 0) {
            // Goes through the event loop, so the caller already holds the handle when the
            // callback runs.
            QTimer::singleShot(0, this, [this] { fire(); });
            return;
        }
        m_fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_fd < 0) {
            // No timerfd: a monotonic timer is the next best thing.
            QTimer::singleShot(int(std::min(seconds * 1000.0, 2e9)), Qt::PreciseTimer, this,
                               [this] { fire(); });
            return;
        }
        // Splits the wait because tv_nsec must stay below one second: 2.25 s becomes 2 s and
        // 250000000 ns.
        const auto whole = static_cast<time_t>(std::floor(seconds));
        itimerspec spec{};
        spec.it_value.tv_sec = whole;
        spec.it_value.tv_nsec = static_cast<long>((seconds - double(whole)) * 1e9);
        // An all-zero it_value disarms a timerfd, so a positive wait shorter than 1 ns would never
        // end.
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
            spec.it_value.tv_nsec = 1;
        timerfd_settime(m_fd, 0, &spec, nullptr);
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            (void)::read(m_fd, &expirations, sizeof expirations);
            m_notifier->setEnabled(false);
            fire();
        });
    }
    ~BootClockSleep() override {
        // The notifier goes first, so that Qt never watches a closed descriptor.
        delete m_notifier;
        if (m_fd >= 0)
            ::close(m_fd);
    }

    void cancel() { m_wake = nullptr; }

private:
    void fire() {
        // Emptying m_wake before the call keeps the running function alive in a local, even if it
        // destroys the handle, and makes a second fire() do nothing.
        if (auto wake = std::exchange(m_wake, nullptr))
            wake();
    }
    std::function<void()> m_wake;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

// Cancelling may happen inside the wake callback itself, so the timer object goes later.
class BootSleepHandle : public QuickAccessClockSleep {
public:
    explicit BootSleepHandle(BootClockSleep* sleep) : m_sleep(sleep) {}
    ~BootSleepHandle() override {
        if (m_sleep) {
            m_sleep->cancel();
            m_sleep->deleteLater();
        }
    }

private:
    QPointer<BootClockSleep> m_sleep;
};

} // namespace

ContinuousQuickAccessCountdownTimerClock::ContinuousQuickAccessCountdownTimerClock()
    : m_origin(bootSeconds()) {}

ContinuousQuickAccessCountdownTimerClock& ContinuousQuickAccessCountdownTimerClock::shared() {
    static ContinuousQuickAccessCountdownTimerClock clock;
    return clock;
}

double ContinuousQuickAccessCountdownTimerClock::now() const {
    return bootSeconds() - m_origin;
}

std::unique_ptr<QuickAccessClockSleep>
ContinuousQuickAccessCountdownTimerClock::sleep(double seconds, std::function<void()> wake) {
    return std::make_unique<BootSleepHandle>(new BootClockSleep(seconds, std::move(wake)));
}
