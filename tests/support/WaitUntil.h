#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sched.h>

// How much longer than its bound a wait may go on now. The bounds were set on a machine with
// cores to spare; when more is runnable than there are cores for this process, whatever a test
// waits for comes that much later. Read at most once a second; at most four times the bound.
inline double loadStretch() {
    static QElapsedTimer lastRead;
    static double stretch = 1;
    if (!lastRead.isValid() || lastRead.elapsed() > 1000) {
        lastRead.start();
        double load = 0;
        if (FILE* f = std::fopen("/proc/loadavg", "r")) {
            if (std::fscanf(f, "%lf", &load) != 1)
                load = 0;
            std::fclose(f);
        }
        cpu_set_t cpus;
        const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
        stretch = std::clamp(load / std::max(cores, 1), 1.0, 4.0);
    }
    return stretch;
}

// Whether a wait begun at `clock` has outlasted `timeoutMs`, stretched by the machine's load. A
// wait that expects nothing to happen costs its bound on an idle machine and more only on a busy
// one, where it needs more to mean the same.
inline bool waitedPast(const QElapsedTimer& clock, int timeoutMs) {
    return clock.elapsed() > timeoutMs && clock.elapsed() > timeoutMs * loadStretch();
}

// Runs the event loop until `done` holds or the time is up. (QTRY_* macros report to QTest, not
// to GoogleTest, so their failures would pass unseen.) Events are served every millisecond, but
// `done` is asked at most every 20 ms once the wait has lasted: many conditions start a process
// (xdotool, xwininfo) or read a log, and asking a thousand times a second starves the machine that
// the tests beside it share.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    int pause = 1;
    while (!done()) {
        if (waitedPast(clock, timeoutMs))
            return false;
        const qint64 next = clock.elapsed() + pause;
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, pause);
            QThread::msleep(1);
        } while (clock.elapsed() < next);
        pause = std::min(pause * 2, 20);
    }
    return true;
}
