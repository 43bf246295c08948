#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QThread>
#include <functional>

// The application binary of this build, and the environment that runs it inside a temporary home.
inline QString executable() {
    return QDir(qEnvironmentVariable("ZR_BINARY_DIR")).filePath(QStringLiteral("src/App/zurivedizoduvu"));
}

inline QStringList filesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// How a test's home starts. `returning`: onboarding finished and the shipped campaigns seen, so the
// first-run windows never take the focus from a test about something else (written into the home's
// defaults where they lack it). `asFound`: the home is left untouched, for the first-run tests and
// the tests that check what the application writes.
enum class FirstRun { returning, asFound };

// The ids of the campaigns the application ships (resources/whats-new/whats_new.json).
inline const QStringList shippedCampaignIds{QStringLiteral("smart-element-capture-2026")};

inline void markFirstRunDone(const TempHome& home) {
    UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
    bool changed = false;
    if (!defaults.hasStoredValue(QStringLiteral("onboardingCompleted"))) {
        defaults.set(QStringLiteral("onboardingCompleted"), true);
        changed = true;
    }
    if (!defaults.hasStoredValue(QStringLiteral("seenFeatureCampaigns"))) {
        defaults.set(QStringLiteral("seenFeatureCampaigns"), shippedCampaignIds);
        changed = true;
    }
    if (changed)
        defaults.synchronize();
}

inline QProcessEnvironment environmentFor(const TempHome& home, bool withDisplay,
                                          FirstRun firstRun = FirstRun::returning) {
    if (firstRun == FirstRun::returning)
        markFirstRunDone(home);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.path());
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    if (!withDisplay)
        env.remove(QStringLiteral("DISPLAY"));
    return env;
}

// The text of the log files of the application running in `home`, oldest day first (a run that
// passes midnight goes on in the next day's file).
inline QString logText(const TempHome& home) {
    const QDir logs(home.filePath(QStringLiteral(".local/state/ZuriVedizoduvu")));
    QString text;
    for (const QString& file : logs.entryList({QStringLiteral("zelk_*.txt")}, QDir::Files, QDir::Name))
        text += QString::fromUtf8(readTestFile(logs.filePath(file)));
    return text;
}

// Waits for `done` while `process` runs, polling every 100 ms.
inline bool waitWhileRunning(QProcess& process, const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        process.waitForFinished(100);
    }
    return true;
}

// Starts the application on the test display with `home` as its home, and waits until it has
// finished launching.
inline bool startAndAwaitLaunch(QProcess& app, const TempHome& home) {
    app.setProcessEnvironment(environmentFor(home, true));
    app.start(executable(), {});
    return app.waitForStarted() &&
           waitWhileRunning(
               app, [&] { return logText(home).contains("App launch sequence started"); }, 30000);
}

// Hands `url` to the running instance through a second launch.
inline bool send(const TempHome& home, const QString& url, FirstRun firstRun = FirstRun::returning) {
    QProcess p;
    p.setProcessEnvironment(environmentFor(home, true, firstRun));
    p.start(executable(), {url});
    // Generous: a loaded machine can make the instance answer late, and the launcher then starts the
    // whole application to hand the request over.
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

// Waits while serving our own window's repaints: the overlay covers it and goes again.
inline bool waitServing(QProcess& app, const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs || app.state() == QProcess::NotRunning)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// What a command printed, trimmed (empty when it failed or took over 5 s).
inline QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline bool xdotool(QStringList args) {
    // `mousemove --sync` to where the pointer already is waits for a motion that never comes.
    if (args.size() >= 4 && args[0] == QStringLiteral("mousemove") && args[1] == QStringLiteral("--sync")) {
        QProcess where;
        where.start(QStringLiteral("xdotool"),
                    {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
        where.waitForFinished(5000);
        const QString at = QString::fromUtf8(where.readAllStandardOutput());
        if (at.contains(QStringLiteral("X=%1\n").arg(args[2])) &&
            at.contains(QStringLiteral("Y=%1\n").arg(args[3])))
            args.removeAt(1);
    }
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(5000) && p.exitCode() == 0;
}

// A click of the first button at `p`, as a person makes it.
inline void clickAt(const QPoint& p) {
    // Away first: a synchronous move onto where the pointer already is waits for a motion that never comes.
    xdotool({"mousemove", QString::number(p.x() + 40), QString::number(p.y() + 40)});
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    xdotool({"click", "1"});
}

// The screen rectangle of the first mapped window whose title matches `titlePattern`; empty when
// there is none.
inline QRect windowGeometry(const QString& titlePattern) {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", titlePattern});
    search.waitForFinished(5000);
    const QString id = QString::fromUtf8(search.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
    if (id.isEmpty())
        return {};
    QProcess geometry;
    geometry.start(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id});
    geometry.waitForFinished(5000);
    QRect window;
    for (const QString& line : QString::fromUtf8(geometry.readAllStandardOutput()).split(u'\n')) {
        const int value = line.section(u'=', 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            window.moveLeft(value);
        else if (line.startsWith(QLatin1String("Y=")))
            window.moveTop(value);
        else if (line.startsWith(QLatin1String("WIDTH=")))
            window.setWidth(value);
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            window.setHeight(value);
    }
    return window;
}

// Presses at `from`, moves in steps and releases at `to`, serving repaints in between.
inline void drag(QPoint from, QPoint to) {
    const auto pause = [] {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(15);
        }
    };
    xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
    pause();
    xdotool({"mousedown", "1"});
    pause();
    for (int i = 1; i <= 8; ++i) {
        const QPoint p = from + (to - from) * i / 8;
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        pause();
    }
    xdotool({"mouseup", "1"});
    pause();
}

// One pixel of the screen, in root coordinates.
inline QColor screenPixel(QPoint p) {
    return QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
}

// The clipboard's text, and its PNG image, as another application reads them.
inline QString clipboardText() {
    QProcess p;
    p.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
    return p.waitForFinished(5000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

inline QImage clipboardImage() {
    QProcess p;
    p.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
    if (!p.waitForFinished(5000) || p.exitCode() != 0)
        return {};
    return QImage::fromData(p.readAllStandardOutput(), "PNG");
}
