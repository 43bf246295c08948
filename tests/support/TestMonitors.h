#pragma once

#include "WaitUntil.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStringList>

// Splits the test display's 1920 × 1080 root into two RandR monitors for as long as it lives:
// "ZR-A" 1280 × 1080 at the origin and "ZR-B" 640 × 480 to its right, at the top.
class TestMonitors {
public:
    TestMonitors() {
        m_ok = xrandr({"--setmonitor", "ZR-A", "1280/338x1080/285+0+0", "screen"}) &&
               xrandr({"--setmonitor", "ZR-B", "640/169x480/127+1280+0", "none"});
        awaitScreens(2);
    }
    ~TestMonitors() {
        xrandr({"--delmonitor", "ZR-B"});
        xrandr({"--delmonitor", "ZR-A"});
        awaitScreens(1);
    }
    TestMonitors(const TestMonitors&) = delete;
    TestMonitors& operator=(const TestMonitors&) = delete;

    bool isSet() const { return m_ok; }

private:
    // This process's own screens follow the change through its event loop; the tests after this
    // one place windows and read pixels by them.
    static void awaitScreens(qsizetype count) {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            waitUntil([count] { return QGuiApplication::screens().size() == count; }, 3000);
    }
    static bool xrandr(const QStringList& args) {
        return QProcess::execute(QStringLiteral("xrandr"), args) == 0;
    }
    bool m_ok = false;
};
