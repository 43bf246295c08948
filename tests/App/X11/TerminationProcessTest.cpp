// SIGTERM ends the application in every state, and a build tree reached through another path
// still finds its on-demand modules.
#include "ProcessTestSupport.h"
#include "support/TestCompositor.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// A visible window of the process: only the alert is up during the launch gates.
bool showsAWindow(qint64 pid) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(pid)});
    return p.waitForFinished(5000) && p.exitCode() == 0 && !p.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

// The database alert of the launch runs its own event loop and has no button that closes it.
TEST(Termination, AnInstanceShowingTheDatabaseAlertEndsOnSigterm) {
    for (const bool composited : {false, true}) {
        TestCompositor compositor(composited);
        ASSERT_TRUE(compositor.isReady());
        TempHome home;
        writeTestFile(home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/zurivedizoduvu.db")),
                      QByteArray(4096, '\x5a'));
        QProcess app;
        app.setProcessEnvironment(environmentFor(home, true));
        app.start(executable(), {});
        ASSERT_TRUE(app.waitForStarted());
        ASSERT_TRUE(waitWhileRunning(
            app, [&] { return logText(home).contains(QStringLiteral("Database initialization failed")); },
            30000))
            << composited;
        const qint64 pid = app.processId();
        ASSERT_TRUE(waitWhileRunning(
            app, [pid] { return showsAWindow(pid); }, 10000))
            << composited;
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(5000)) << composited;
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_FALSE(showsAWindow(pid));
    }
}

// The optimised build's tree bind-mounted elsewhere: the modules are found beside the executable.
TEST(Termination, ABuildTreeRunThroughABindMountFindsItsModules) {
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "no unshare";
    TempHome home;
    QTemporaryDir mountPoint;
    const QString build = qEnvironmentVariable("ZR_BINARY_DIR");
    const QString launcher = QDir(mountPoint.path()).filePath(QStringLiteral("src/App/zurivedizoduvu"));
    QProcess app;
    app.setProcessEnvironment(environmentFor(home, true));
    app.start(QStringLiteral("unshare"),
              {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
               QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("mount --bind \"$1\" \"$2\" && exec \"$3\""), QStringLiteral("sh"), build,
               mountPoint.path(), launcher});
    ASSERT_TRUE(app.waitForStarted());
    const bool launched = waitWhileRunning(
        app, [&] { return logText(home).contains(QStringLiteral("App launch sequence started")); }, 30000);
    if (!launched && app.state() == QProcess::NotRunning)
        GTEST_SKIP() << "no mount namespace here: " << app.readAllStandardError().toStdString();
    ASSERT_TRUE(launched) << logText(home).toStdString();
    const QString text = logText(home);
    EXPECT_TRUE(text.contains(QStringLiteral("Database initialized at "))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Database initialization failed"))) << text.toStdString();
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_EQ(app.exitCode(), 0);
}
