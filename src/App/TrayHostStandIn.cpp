#include "TrayHostStandIn.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TrayHostStandIn::TrayHostStandIn(Dependencies deps, int waitMs, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_waitMs(waitMs), m_poll(new QTimer(this)) {
    m_waited.start();
    connect(m_poll, &QTimer::timeout, this, &TrayHostStandIn::poll);
    m_poll->start(250);
}

void TrayHostStandIn::poll() {
    if (m_deps.hasTrayHost()) {
        finish();
        return;
    }
    if (m_waited.elapsed() < m_waitMs)
        return;
    // The timer has done its part: from here the host is asked for again only when
    // standInOnceNoWindowIsOpen() runs, now and after a window hides.
    m_poll->stop();
    standInOnceNoWindowIsOpen();
}

void TrayHostStandIn::standInOnceNoWindowIsOpen() {
    if (m_deps.hasTrayHost()) {
        finish();
        return;
    }
    if (m_deps.hasOpenWindows()) {
        // Later checks that still find a window open come through here too; the flag keeps the
        // filter and the log line to one.
        if (!m_watchingWindows) {
            m_watchingWindows = true;
            qApp->installEventFilter(this);
            logInfo(DiagnosticLogCategory::ui,
                    QStringLiteral("No tray host; the settings window stands in once our windows close"));
        }
        return;
    }
    logWarning(DiagnosticLogCategory::ui, QStringLiteral("No tray host; the settings window stands in"),
               LogContext{{QStringLiteral("waitedMs"), QString::number(m_waited.elapsed())}});
    m_deps.standIn();
    finish();
}

void TrayHostStandIn::finish() {
    m_poll->stop();
    if (m_watchingWindows)
        qApp->removeEventFilter(this);
    m_watchingWindows = false;
    // Deferred, because finish() runs inside a callback of this same object, from the timer or the
    // queued check.
    deleteLater();
}

bool TrayHostStandIn::eventFilter(QObject* watched, QEvent* event) {
    // Looked at once the turn that hid a window is over: it may open another in its place.
    if (event->type() == QEvent::Hide && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && !m_checkQueued) {
        m_checkQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_checkQueued = false;
            // finish() may have run between queuing and this call; the object then still exists
            // but has nothing left to do.
            if (m_watchingWindows)
                standInOnceNoWindowIsOpen();
        });
    }
    return QObject::eventFilter(watched, event);
}
