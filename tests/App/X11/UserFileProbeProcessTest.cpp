// Files a user controls, damaged or odd, as the application meets them at launch: a named pipe in
// place of config.toml and a settings file that is no JSON. The application starts, says what it
// did once in its log and once on the screen, and keeps the damaged file.
#include "AccessibleControls.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ProcessTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

TEST(UserFileProbeProcess, AFifoConfigAndDamagedSettingsNeitherHangNorLoseAnything) {
    TempHome home;
    const QString config = home.filePath(QStringLiteral(".config/zelk-screenshot/config.toml"));
    const QString settings = home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json"));
    markFirstRunDone(home);
    QDir().mkpath(QFileInfo(config).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(config).constData(), 0600), 0);
    writeTestFile(settings, "{ \"values\": { damaged");

    QProcess app;
    app.setProcessEnvironment(environmentFor(home, true, FirstRun::asFound));
    startApplication(app, {});
    ASSERT_TRUE(app.waitForStarted());
    // The launch goes past the configuration file: the pipe is not waited on.
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("Background schedulers started"); }, 30000))
        << logText(home).toStdString();

    const QStringList kept = QDir(QFileInfo(settings).path())
                                 .entryList({QStringLiteral("defaults.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = QDir(QFileInfo(settings).path()).filePath(kept.front());
    EXPECT_EQ(readTestFile(keptPath), QByteArray("{ \"values\": { damaged"));
    const QString text = logText(home);
    EXPECT_EQ(text.count("Settings file unreadable; settings reset"), 1) << text.toStdString();
    EXPECT_TRUE(text.contains("keptAs=" + keptPath)) << text.toStdString();
    const QString message = QStringLiteral("Your settings could not be read and start from their defaults. "
                                           "The old file was kept as ") +
                            keptPath + u'.';
    EXPECT_TRUE(waitWhileRunning(
        app, [&] { return accessibleNames(app.processId()).contains(message); }, 10000))
        << logText(home).toStdString();
    EXPECT_TRUE(text.contains("a named pipe")) << text.toStdString();
    QFileInfo pipe(config);
    EXPECT_TRUE(pipe.exists() && !pipe.isFile()); // the pipe is left where it was

    // SIGTERM ends it as usual.
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitCode(), 0);
}

// One value of the settings file that cannot be read: the others stay, and the message says how
// many were reset instead of all of them.
TEST(UserFileProbeProcess, ASettingsFileWithOneDamagedValueSaysHowManyWereReset) {
    TempHome home;
    const QString settings = home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json"));
    markFirstRunDone(home);
    {
        UserDefaults defaults(settings);
        defaults.set(QStringLiteral("exportLocation"), home.filePath(QStringLiteral("Kept Out")));
        defaults.synchronize();
    }
    QByteArray bytes = readTestFile(settings);
    bytes.replace("\"values\": {", "\"values\": {\n        \"damaged\": {\"int\": \"x\"},");
    writeTestFile(settings, bytes);

    QProcess app;
    app.setProcessEnvironment(environmentFor(home, true, FirstRun::asFound));
    startApplication(app, {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("Settings file unreadable; settings reset"); }, 30000))
        << logText(home).toStdString();
    const QStringList kept = QDir(QFileInfo(settings).path())
                                 .entryList({QStringLiteral("defaults.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = QDir(QFileInfo(settings).path()).filePath(kept.front());
    EXPECT_TRUE(logText(home).contains("reset=1")) << logText(home).toStdString();
    const QString message = QStringLiteral("Settings that could not be read start from their defaults (1 of "
                                           "them); the others are kept. The old file was kept as ") +
                            keptPath + u'.';
    EXPECT_TRUE(waitWhileRunning(
        app, [&] { return accessibleNames(app.processId()).contains(message); }, 10000))
        << logText(home).toStdString();
    EXPECT_TRUE(waitWhileRunning(
        app,
        [&] {
            const QByteArray now = readTestFile(settings);
            return now.contains("Kept Out") && !now.contains("damaged");
        },
        10000))
        << "the readable values stay";

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
}
