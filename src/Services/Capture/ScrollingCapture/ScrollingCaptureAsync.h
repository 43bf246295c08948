#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QTimer>

// A timer-driven pause of a main-thread coroutine: the event loop keeps running meanwhile.
inline QCoro::Task<void> scrollingCaptureSleep(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    auto timeout = qCoro(timer).waitForTimeout();
    co_await timeout;
}
