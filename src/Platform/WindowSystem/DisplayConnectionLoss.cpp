#include "DisplayConnectionLoss.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace DisplayConnectionLoss {

namespace {

std::function<void()>& lossHandler() {
    static std::function<void()> handler;
    return handler;
}

QtMessageHandler g_previous = nullptr;
std::atomic<bool> g_handled = false;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The xcb platform's own words before its exit().
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke")) &&
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread() &&
        !g_handled.exchange(true) && lossHandler())
        lossHandler()();
    if (g_previous) {
        g_previous(type, context, message);
        return;
    }
    const QString line = qFormatLogMessage(type, context, message);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

void onLoss(std::function<void()> handler) {
    lossHandler() = std::move(handler);
    static const bool installed = [] {
        g_previous = qInstallMessageHandler(handleMessage);
        return true;
    }();
    (void)installed;
}

} // namespace DisplayConnectionLoss
