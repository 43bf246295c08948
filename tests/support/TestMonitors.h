#pragma once

#include "WaitUntil.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSize>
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

    // This process's own screens follow the change through its event loop; the tests after this
    // one place windows and read pixels by them.
    static void awaitScreens(qsizetype count, QSize firstSize = {}) {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            waitUntil(
                [count, firstSize] {
                    return QGuiApplication::screens().size() == count &&
                           (firstSize.isEmpty() ||
                            QGuiApplication::primaryScreen()->geometry().size() == firstSize);
                },
                3000);
    }
    static bool xrandr(const QStringList& args) {
        return QProcess::execute(QStringLiteral("xrandr"), args) == 0;
    }

private:
    bool m_ok = false;
};

// Gives the test display's one output ("screen") a mode of `size` for as long as it lives, the
// root shrinking with it, as a laptop's screen does when docked: a change of the output itself,
// told by RandR's screen and output events. The 1920 × 1080 mode comes back afterwards.
class TestOutputMode {
public:
    explicit TestOutputMode(QSize size)
        : m_name(QStringLiteral("zr-%1x%2").arg(size.width()).arg(size.height())) {
        const QString w = QString::number(size.width()), h = QString::number(size.height());
        // The mode may be there already, from an earlier test on the same display.
        TestMonitors::xrandr({"--newmode", m_name, "60", w, w, w, w, h, h, h, h});
        TestMonitors::xrandr({"--addmode", "screen", m_name});
        m_ok = TestMonitors::xrandr({"--output", "screen", "--mode", m_name});
        TestMonitors::awaitScreens(1, size);
    }
    ~TestOutputMode() {
        TestMonitors::xrandr({"--output", "screen", "--mode", "1920x1080"});
        TestMonitors::xrandr({"--fb", "1920x1080"});
        TestMonitors::awaitScreens(1, QSize(1920, 1080));
    }
    TestOutputMode(const TestOutputMode&) = delete;
    TestOutputMode& operator=(const TestOutputMode&) = delete;

    bool isSet() const { return m_ok; }

private:
    QString m_name;
    bool m_ok = false;
};
