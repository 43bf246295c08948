#pragma once

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// xdotool on the test display. A drag runs its own event loop, which a blocking call from the
// test would never let finish, so gestures run in the background.
inline void xdotoolInBackground(QProcess& process, const QStringList& args) {
    process.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(process.waitForStarted(5000));
}

inline void xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
}

inline QStringList xdotoolPoint(QPoint p) {
    return {QString::number(p.x()), QString::number(p.y())};
}

// A press at `from`, moves through `via` and the way to `to`, and a release there.
inline void dragInBackground(QProcess& process, QPoint from, const QList<QPoint>& via, QPoint to) {
    QStringList args{"mousemove"};
    args << xdotoolPoint(from) << "sleep"
         << "0.2"
         << "mousedown"
         << "1"
         << "sleep"
         << "0.3";
    for (QPoint p : via + QList<QPoint>{(from + to) / 2, to, to + QPoint(5, 5)})
        args << "mousemove" << xdotoolPoint(p) << "sleep"
             << "0.3";
    args << "mouseup"
         << "1";
    xdotoolInBackground(process, args);
}
