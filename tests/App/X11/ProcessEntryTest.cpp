#include "ProcessTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(ProcessEntry, ProbeAnswersByExitStatusAndWritesNothing) {
    for (bool withDisplay : {true, false}) {
        TempHome home;
        QProcess p;
        p.setProcessEnvironment(environmentFor(home, withDisplay, FirstRun::asFound));
        p.start(executable(), {QStringLiteral("--check-screen-capture-granted")});
        ASSERT_TRUE(p.waitForFinished(30000)); // a generous bound: sanitizer builds start slowly
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), withDisplay ? 0 : 1);
        EXPECT_TRUE(filesUnder(home.path()).isEmpty()) << filesUnder(home.path()).join(", ").toStdString();
    }
}

TEST(ProcessEntry, AStartedApplicationLogsItsSessionAndEndsCleanlyOnSigterm) {
    TempHome home;
    QProcess p;
    p.setProcessEnvironment(environmentFor(home, true));
    p.start(executable(), {});
    ASSERT_TRUE(p.waitForStarted());
    const QString logs = home.filePath(QStringLiteral(".local/state/ZuriVedizoduvu"));
    QElapsedTimer t;
    t.start();
    QString text;
    while (t.elapsed() < 10000 && !text.contains(QStringLiteral("App launch sequence started"))) {
        p.waitForFinished(100);
        const QStringList files = QDir(logs).entryList({QStringLiteral("zelk_*.txt")});
        if (!files.isEmpty())
            text = QString::fromUtf8(readTestFile(QDir(logs).filePath(files.first())));
    }
    ASSERT_TRUE(text.contains(QStringLiteral("App launch sequence started {previousCrash=false}")))
        << text.toStdString();
    // Lines of the launch gates (the database opening) may come before the header; the
    // coordinator's lines come after it.
    const qsizetype header = text.indexOf(QStringLiteral("=== SESSION START "));
    EXPECT_GE(header, 0);
    EXPECT_LT(header, text.indexOf(QStringLiteral("App launch sequence started")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n1 screen (1920x1080@1x) | PID ")));

    // A second launch hands its URL to the running instance and exits.
    QProcess second;
    second.setProcessEnvironment(environmentFor(home, true));
    second.start(executable(), {QStringLiteral("zurivedizoduvu://open/history")});
    ASSERT_TRUE(second.waitForFinished(20000)); // see send() in the support header
    EXPECT_EQ(second.exitCode(), 0);
    t.restart();
    while (t.elapsed() < 5000 && !text.contains(QStringLiteral("Handling deeplink {action=openHistory}"))) {
        p.waitForFinished(100);
        text = QString::fromUtf8(
            readTestFile(QDir(logs).filePath(QDir(logs).entryList({QStringLiteral("zelk_*.txt")}).first())));
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Handling deeplink {action=openHistory}")))
        << text.toStdString();

    p.terminate();
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QStringList files = QDir(logs).entryList({QStringLiteral("zelk_*.txt")});
    text = QString::fromUtf8(readTestFile(QDir(logs).filePath(files.first())));
    EXPECT_TRUE(text.contains(QStringLiteral("] App terminated normally\n")));
    // The clean quit cleared the crash flag.
    const QByteArray defaults =
        readTestFile(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
    EXPECT_TRUE(defaults.contains("\"diagnostics.sessionActive\": false"));
}

// A first launch shows its welcome; a SIGTERM then still ends the application cleanly, its windows
// going before the application object does.
TEST(ProcessEntry, AFirstLaunchEndsCleanlyOnSigtermWithItsWelcomeUp) {
    TempHome home;
    QProcess app;
    app.setProcessEnvironment(environmentFor(home, true, FirstRun::asFound));
    app.start(executable(), {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(waitWhileRunning(
        app,
        [] {
            return !run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Zelk Rovozizoro$"})
                        .isEmpty();
        },
        30000))
        << logText(home).toStdString();
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

// What loads on first use stays out of an idle instance: start-up itself must not touch it, and
// SQLite, which start-up does use, is gone once the database has been idle for a while.
TEST(ProcessEntry, AnIdleInstanceMapsNoOnDemandModule) {
    TempHome home;
    QProcess app;
    qputenv("ZR_DATABASE_IDLE_CLOSE_MS", "300");
    const auto unset = qScopeGuard([] { qunsetenv("ZR_DATABASE_IDLE_CLOSE_MS"); });
    ASSERT_TRUE(startAndAwaitLaunch(app, home));
    waitWhileRunning(
        app, [] { return false; }, 2000); // what start-up defers by a moment has run
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromUtf8(maps.readAll());
    for (const char* name :
         {"zurivedizoduvu-imagefilters", "zurivedizoduvu-barcode", "zurivedizoduvu-crypto",
          "zurivedizoduvu-textrecognition", "zurivedizoduvu-segmentation", "zurivedizoduvu-ffmpeg",
          "zurivedizoduvu-keychain", "zurivedizoduvu-sound", "zurivedizoduvu-desktop",
          "zurivedizoduvu-sqlite", "libopencv", "libZXing", "libcrypto.", "libsecret", "libcanberra",
          "libgio-2.0", "libgobject-2.0", "libatspi", "libsqlite3"})
        EXPECT_FALSE(mapped.contains(QLatin1String(name))) << name;
    app.terminate();
    EXPECT_TRUE(app.waitForFinished(5000));
}

} // namespace
