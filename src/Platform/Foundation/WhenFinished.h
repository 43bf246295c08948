#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <type_traits>
#include <utility>

// Calls `fn` with the result of `future` on `context`'s thread once it is ready, and never once
// `context` is gone: the watcher is the context's child. QFuture::then(context, …) asserts when the
// context goes before the future ends (and runs on a dangling one where asserts are off). A
// cancelled or failed future calls nothing.
template <typename T, typename F> void whenFinished(QFuture<T> future, QObject* context, F&& fn) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, fn = std::forward<F>(fn)]() mutable {
                         watcher->deleteLater();
                         const QFuture<T> done = watcher->future();
                         if constexpr (std::is_void_v<T>) {
                             if (!done.isCanceled())
                                 fn();
                         } else if (!done.isCanceled() && done.resultCount() > 0) {
                             fn(done.result());
                         }
                     });
    watcher->setFuture(std::move(future));
}
