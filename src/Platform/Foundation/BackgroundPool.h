#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

// Work nobody waits on (a size estimate), on a thread of its own at a lower priority than the
// process's others: the window and the preview's decoding take the processor first, and the work
// still moves on a busy machine. The threads that work starts (an encoder's) share that priority.
// One thread: a newer job waits for the one running, which stops early when superseded.
namespace BackgroundPool {

QThreadPool& pool();
// Lowers the calling thread's priority (nice 10), for good.
void lowerCurrentThread();

template <typename F> auto run(F&& fn) {
    return QtConcurrent::run(&pool(), [fn = std::forward<F>(fn)]() mutable {
        lowerCurrentThread();
        return fn();
    });
}

} // namespace BackgroundPool
