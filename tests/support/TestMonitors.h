#pragma once

#include "WaitUntil.h"

#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSize>
#include <QStringList>
#include <optional>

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

// The outputs of the dummy X server (ZR_TEST_XSERVER=xorg-dummy: real RandR outputs DUMMY0…15) as
// a person's plugging changes them while the application runs: switched on at a mode and a place,
// moved, re-moded, switched off. The root follows the outputs (xrandr sizes it to them). The session
// starts DUMMY0 alone at 1920 × 1080 at the origin, and this layout comes back with the object's end.
class TestOutputs {
public:
    TestOutputs() = default;
    ~TestOutputs() {
        for (int i = 1; i < 4; ++i)
            TestMonitors::xrandr({"--output", QStringLiteral("DUMMY%1").arg(i), "--off"});
        TestMonitors::xrandr({"--output", "DUMMY0", "--mode", "zr-1920x1080", "--pos", "0x0", "--primary"});
        TestMonitors::xrandr({"--fb", "1920x1080"});
        TestMonitors::awaitScreens(1, QSize(1920, 1080));
    }
    TestOutputs(const TestOutputs&) = delete;
    TestOutputs& operator=(const TestOutputs&) = delete;

    static bool isDummyServer() {
        return qEnvironmentVariable("ZR_TEST_XSERVER") == QLatin1String("xorg-dummy");
    }

    struct Output {
        QString name;
        QSize mode;
        QPoint at;
    };
    // Switches `on` on (or gives them another mode or place) and `off` off, in one request as a
    // display settings panel does, and waits until the server's monitors, and this process's
    // screens, are those.
    static bool arrange(const std::vector<Output>& on, const QStringList& off = {}) {
        QStringList args;
        for (const Output& o : on) {
            const QString w = QString::number(o.mode.width()), h = QString::number(o.mode.height());
            const QString name = QStringLiteral("zr-%1x%2").arg(w, h);
            // The mode may be there already, from an earlier row.
            TestMonitors::xrandr({"--newmode", name, "60", w, w, w, w, h, h, h, h});
            TestMonitors::xrandr({"--addmode", o.name, name});
            args << "--output" << o.name << "--mode" << name << "--pos"
                 << QStringLiteral("%1x%2").arg(o.at.x()).arg(o.at.y());
        }
        for (const QString& o : off)
            args << "--output" << o << "--off";
        if (!TestMonitors::xrandr(args))
            return false;
        QMap<QString, QRect> expected;
        for (const Output& o : on)
            expected.insert(o.name, QRect(o.at, o.mode));
        return awaitMonitors(expected);
    }
    static bool set(const QString& output, QSize mode, QPoint at) { return arrange({{output, mode, at}}); }
    static bool off(const QString& output) { return arrange({}, {output}); }
    // The monitors as the server lists them now, by name.
    static QMap<QString, QRect> monitors() {
        QProcess p;
        p.start(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
        p.waitForFinished(10000);
        static const QRegularExpression line(
            QStringLiteral(R"((\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+)\s+(\S+)\s*$)"));
        QMap<QString, QRect> out;
        for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
            if (const auto m = line.match(l); m.hasMatch())
                out.insert(m.captured(5), QRect(m.captured(3).toInt(), m.captured(4).toInt(),
                                                m.captured(1).toInt(), m.captured(2).toInt()));
        return out;
    }

private:
    // Every output named in `expected` where it says, and none of those switched off.
    static bool awaitMonitors(const QMap<QString, QRect>& expected) {
        QMap<QString, QRect> now;
        const auto matches = [&] {
            now = monitors();
            for (auto it = expected.begin(); it != expected.end(); ++it)
                if (now.value(it.key()) != it.value())
                    return false;
            return true;
        };
        if (!waitUntil(matches, 5000))
            return false;
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return true;
        return waitUntil(
            [&] {
                if (QGuiApplication::screens().size() != now.size())
                    return false;
                for (QScreen* s : QGuiApplication::screens())
                    if (now.value(s->name()) != s->geometry())
                        return false;
                return true;
            },
            5000);
    }
};
