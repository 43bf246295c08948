#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <functional>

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
        if (clock.elapsed() > timeoutMs)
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
