#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <cstddef>
#include <exception>

// The stitcher's own threads: an append must not queue behind capture jobs on the global pool.
QThreadPool& scrollingCaptureStitchPool();

// `fn(from, to)` over [0, n) in two halves, the first on a pooled thread (an append splits work
// several times, too often to start a thread each time) and the second here; back once both are
// done. A half not yet started when waited for runs here.
template <typename Fn> void inTwo(std::size_t n, const Fn& fn) {
    const std::size_t half = n / 2;
    std::exception_ptr failure;
    QFuture<void> first = QtConcurrent::run(&scrollingCaptureStitchPool(), [&] {
        try {
            fn(std::size_t(0), half);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // The first half reads this frame's locals: it must end before they do.
    try {
        fn(half, n);
    } catch (...) {
        first.waitForFinished();
        throw;
    }
    first.waitForFinished();
    if (failure)
        std::rethrow_exception(failure);
}
