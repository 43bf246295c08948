#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <utility>

namespace AnnotateBackgroundWork {

// Runs `work` on the shared thread pool and hands its result to `done` in a later turn of the main
// loop. The callers' `done` checks that the editor still exists: a context-bound QFuture
// continuation cannot be used, since Qt 6.4 asserts when its context is gone first.
template <typename Work, typename Done> void run(Work work, Done done) {
    QThreadPool::globalInstance()->start([work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
            Qt::QueuedConnection);
    });
}

} // namespace AnnotateBackgroundWork
