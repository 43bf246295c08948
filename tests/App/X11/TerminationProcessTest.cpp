// SIGTERM ends the application in every state, keeps every saved capture's history row, a kill
// leaves the row to the next start, and a build tree reached through another path still finds its
// on-demand modules.
#include "AccessibleControls.h"
#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/FolderWatch.h"
#include "support/TestCompositor.h"
#include "support/TestMovies.h"

#include <QDirIterator>
#include <QElapsedTimer>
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

// The database alert of the launch ends the instance on SIGTERM, and on its Quit button, a
// pointer click where the screen shows it: its answer is heard though the alert deletes itself
// as it closes.
TEST(Termination, AnInstanceShowingTheDatabaseAlertEndsOnSigtermAndOnItsQuit) {
    for (const bool composited : {false, true}) {
        for (const bool quit : {false, true}) {
            SCOPED_TRACE(std::string(composited ? "composited" : "bare") + (quit ? ", Quit" : ", SIGTERM"));
            TestCompositor compositor(composited);
            ASSERT_TRUE(compositor.isReady());
            TempHome home;
            writeTestFile(home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/zurivedizoduvu.db")),
                          QByteArray(4096, '\x5a'));
            QProcess app;
            app.setProcessEnvironment(environmentFor(home, true));
            startApplication(app, {});
            ASSERT_TRUE(app.waitForStarted());
            ASSERT_TRUE(waitWhileRunning(
                app, [&] { return logText(home).contains(QStringLiteral("Database initialization failed")); },
                30000));
            const qint64 pid = app.processId();
            ASSERT_TRUE(waitWhileRunning(
                app, [pid] { return showsAWindow(pid); }, 10000));
            if (quit) {
                QList<QRect> button;
                ASSERT_TRUE(waitWhileRunning(
                    app,
                    [&] {
                        button = accessibleExtents(pid, QStringLiteral("Quit Zelk Rovozizoro"),
                                                   ATSPI_ROLE_PUSH_BUTTON);
                        return button.size() == 1;
                    },
                    10000));
                clickAt(button.first().center());
            } else {
                ::kill(static_cast<pid_t>(pid), SIGTERM);
            }
            ASSERT_TRUE(app.waitForFinished(10000));
            EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(app.exitCode(), 0);
            EXPECT_FALSE(showsAWindow(pid));
        }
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

// Full-screen captures asked for one after another, and SIGTERM at a moment of one of them: the
// quit waits for the rows of the files written, starts no new file, and ends in time.
TEST(Termination, SigtermDuringCapturesLeavesNoFileWithoutItsHistoryRow) {
    struct Moment {
        const char* name;
        const char* logLine; // the signal goes once this has been logged `count` times
        bool composited;
    };
    const Moment moments[] = {{"before the file", "Fullscreen capture flow started", false},
                              {"after the file", "Capture saved: ", true},
                              {"after the row", "Capture history record added", false}};
    constexpr int count = 8;
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        TestCompositor compositor(moment.composited);
        ASSERT_TRUE(compositor.isReady());
        TempHome home;
        const QString folder = home.filePath(QStringLiteral("Captures"));
        {
            UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
            defaults.set(QStringLiteral("exportLocation"), folder);
            defaults.synchronize();
        }
        QProcess app;
        ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
        const auto reached = [&] { return logText(home).count(QLatin1String(moment.logLine)) >= count; };
        // Asked one at a time, each once the one before has started, so that the queue of captures
        // never drops one and one is always under way.
        const auto started = [&] {
            return logText(home).count(QLatin1String("Fullscreen capture flow started"));
        };
        for (int i = 0; i < 3 * count && !reached(); ++i) {
            ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
            ASSERT_TRUE(waitWhileRunning(
                app, [&] { return started() > i || reached(); }, 10000))
                << logText(home).toStdString();
        }
        ASSERT_TRUE(waitWhileRunning(app, reached, 20000)) << logText(home).toStdString();

        QElapsedTimer quitting;
        quitting.start();
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(5000));
        const qint64 quit = quitting.elapsed(); // before the load is read, which takes a moment
        EXPECT_LE(quit, 2500 * loadStretch());
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);

        const QStringList files = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
        EXPECT_GE(files.size(), count - 1);
        const QString database =
            home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/zurivedizoduvu.db"));
        for (const QString& name : files) {
            const QString path = QDir(folder).filePath(name);
            EXPECT_EQ(run(QStringLiteral("sqlite3"),
                          {database, QStringLiteral("SELECT count(*) FROM captureHistoryRecord WHERE "
                                                    "filePath = '%1'")
                                         .arg(path)})
                          .toStdString(),
                      "1")
                << name.toStdString() << "\n"
                << logText(home).toStdString();
        }
    }
}

namespace {

// The folders under `root` of a size estimate: those holding a sample of a movie, and those named
// for it.
QStringList estimateFoldersUnder(const QString& root) {
    QStringList folders;
    for (QDirIterator it(root, {QStringLiteral("sample-*.mp4")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        folders << it.nextFileInfo().path();
    for (QDirIterator it(root, {QStringLiteral("size-estimate-*")}, QDir::Dirs, QDirIterator::Subdirectories);
         it.hasNext();)
        folders << it.next();
    folders.removeDuplicates();
    return folders;
}

// What is in `folder` and each folder in it, by path.
QStringList entriesUnder(const QString& folder) {
    QStringList entries;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        entries << it.next();
    entries.sort();
    return entries;
}

// Starts the application in `home`, which may have run there before, and waits for this start's
// launch in the log.
bool startAgainAndAwaitLaunch(QProcess& app, const TempHome& home, const QProcessEnvironment& extra) {
    const auto launches = [&] { return logText(home).count(QStringLiteral("App launch sequence started")); };
    const qsizetype before = launches();
    QProcessEnvironment env = environmentFor(home, true);
    env.insert(extra);
    app.setProcessEnvironment(env);
    startApplication(app, {});
    return app.waitForStarted() && waitWhileRunning(
                                       app, [&] { return launches() > before; }, 30000);
}

} // namespace

// A video editor's size estimate under way when the application ends: SIGTERM leaves nothing of it
// in the temporary folder or the runtime folder, and what a kill -9 left goes at the next start.
TEST(Termination, AnEndDuringASizeEstimateLeavesNoSampleOfTheMovieBehind) {
    TempHome home;
    const QString temporary = home.filePath(QStringLiteral("tmp")),
                  runtime = home.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    // A runtime folder as a session's is (0700): Qt makes one of its own in the temporary folder else.
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
    const QString movie = home.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestMovie(movie, QStringLiteral("1280x720"), 20));
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("TMPDIR"), temporary);
    const auto sampling = [&] {
        return !estimateFoldersUnder(temporary).isEmpty() || !estimateFoldersUnder(runtime).isEmpty();
    };
    const auto leftBehind = [&] { return entriesUnder(temporary) + estimateFoldersUnder(runtime); };
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
        QProcess app;
        ASSERT_TRUE(startAgainAndAwaitLaunch(app, home, extra)) << logText(home).toStdString();
        ASSERT_TRUE(send(home, movie));
        ASSERT_TRUE(waitWhileRunning(app, sampling, 30000)) << logText(home).right(3000).toStdString();
        const QStringList during = leftBehind();
        ::kill(static_cast<pid_t>(app.processId()), signal);
        ASSERT_TRUE(app.waitForFinished(10000));
        if (signal == SIGTERM) {
            EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
            EXPECT_TRUE(leftBehind().isEmpty()) << leftBehind().join(u' ').toStdString()
                                                << "\nunder way: " << during.join(u' ').toStdString();
            continue;
        }
        // The next start finds what the killed one left and sweeps it.
        ASSERT_FALSE(leftBehind().isEmpty());
        ASSERT_TRUE(startAgainAndAwaitLaunch(app, home, extra)) << logText(home).toStdString();
        EXPECT_TRUE(waitWhileRunning(
            app, [&] { return leftBehind().isEmpty(); }, 30000))
            << leftBehind().join(u' ').toStdString();
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(10000));
        EXPECT_TRUE(leftBehind().isEmpty()) << leftBehind().join(u' ').toStdString();
    }
}

// A kill as a capture's file takes its name, before its after-capture actions: the next start adds
// the row the file is owed.
TEST(Termination, AKillBetweenAFileAndItsRowLeavesTheRowToTheNextStart) {
    TempHome home;
    const QString folder = home.filePath(QStringLiteral("Captures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), folder);
        defaults.synchronize();
    }
    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    // The kill goes as the file gets its name, not after a log line that comes later.
    FolderWatch watch(folder);
    ASSERT_TRUE(watch.isWatching());
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    const bool named = watch.awaitName(
        [](const QByteArray& name) { return name.endsWith(".png") && !name.startsWith('.'); }, 20000);
    if (named)
        ::kill(static_cast<pid_t>(app.processId()), SIGKILL);
    ASSERT_TRUE(named) << logText(home).toStdString();
    ASSERT_TRUE(app.waitForFinished(5000));
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);

    // The day's log holds the first launch too: the next one is its second launch line.
    QProcess next;
    next.setProcessEnvironment(environmentFor(home, true));
    startApplication(next, {});
    ASSERT_TRUE(next.waitForStarted());
    ASSERT_TRUE(waitWhileRunning(
        next, [&] { return logText(home).count(QLatin1String("App launch sequence started")) >= 2; }, 30000))
        << logText(home).toStdString();
    const QString database = home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/zurivedizoduvu.db"));
    const QString rows = QStringLiteral("SELECT count(*) FROM captureHistoryRecord WHERE filePath = '%1'")
                             .arg(QDir(folder).filePath(files.first()));
    EXPECT_TRUE(waitWhileRunning(
        next,
        [&] {
            return run(QStringLiteral("sqlite3"), {database, rows}) == QLatin1String("1");
        },
        20000))
        << logText(home).toStdString();
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(5000));
    EXPECT_EQ(next.exitCode(), 0);
}
