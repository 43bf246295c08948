/*
 * Posts functions to an event loop; a null context silently drops the call. Delivery goes to the
 * thread the context lives in, which for the application object is the main one.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace MainThread {

bool isCurrent() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void async(std::function<void()> fn) {
    async(QCoreApplication::instance(), std::move(fn));
}

void async(QObject* context, std::function<void()> fn) {
    if (!context)
        return;
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void after(int milliseconds, QObject* context, std::function<void()> fn) {
    if (!context)
        return;
    if (isCurrent()) {
        QTimer::singleShot(milliseconds, context, std::move(fn));
        return;
    }
    // From another thread a queued call starts the timer, so the delay counts from when that call
    // runs.
    QMetaObject::invokeMethod(
        context,
        [context, milliseconds, fn = std::move(fn)]() mutable {
            QTimer::singleShot(milliseconds, context, std::move(fn));
        },
        Qt::QueuedConnection);
}

} // namespace MainThread
