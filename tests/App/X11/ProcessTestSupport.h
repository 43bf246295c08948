#pragma once

#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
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

inline QProcessEnvironment environmentFor(const TempHome& home, bool withDisplay) {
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

// The text of the day's log file of the application running in `home`.
inline QString logText(const TempHome& home) {
    const QDir logs(home.filePath(QStringLiteral(".local/state/ZuriVedizoduvu")));
    const QStringList files = logs.entryList({QStringLiteral("zelk_*.txt")});
    return files.isEmpty() ? QString() : QString::fromUtf8(readTestFile(logs.filePath(files.first())));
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
