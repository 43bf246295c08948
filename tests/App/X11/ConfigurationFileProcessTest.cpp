/*
 * Starts the application as a child process in a home of its own and drives it from outside,
 * through config.toml, links and key presses. The outcome is read back from the log, from
 * config.toml and from the captured files. A hand edit is made only once the launch sync is
 * logged, so that it meets a running instance whose file is already written. The log keeps growing
 * within a home, so a wait for a text that may already be there has to count it. Each test runs
 * twice, without and with a compositor.
 */
#include "ProcessTestSupport.h"
#include "support/TestCompositor.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <gtest/gtest.h>

#include <csignal>

namespace {

QString configFileOf(const TempHome& home) {
    return home.filePath(QStringLiteral(".config/zelk-screenshot/config.toml"));
}

// As an editor saves: a new file renamed over the old one.
void saveLikeAnEditor(const QString& path, const QByteArray& text) {
    // QSaveFile writes to a temporary file and commit() renames it into place, so the path gets a
    // new inode. The application has to notice a replaced file, not just a write to the one it
    // knew. A failed assertion here returns from this helper only and the caller goes on.
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    ASSERT_TRUE(file.commit());
}

QStringList capturesIn(const QString& folder) {
    // A folder that does not exist yet gives an empty list, so this can be polled before the first
    // capture creates it.
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
}

void quit(QProcess& app) {
    // terminate() sends SIGTERM. Exit code 0 therefore also checks that the application catches
    // the signal and shuts down in order, which the write at termination depends on.
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitCode(), 0);
}

const int generous = 30000;

// Launched, with its launch sync of config.toml done.
bool launchAndAwaitSync(QProcess& app, const TempHome& home) {
    // The text is looked for anywhere in the log, so this tells something only for the first
    // launch in a home. A second launch would find the line left by the first and return at once.
    return startAndAwaitLaunch(app, home) &&
           waitWhileRunning(
               app, [&] { return logText(home).contains("TOML configuration sync checked"); }, generous);
}

// The whole [table] block, up to the next header.
QByteArray withTable(QByteArray text, const char* table, const QByteArray& body) {
    // After the header the pattern takes every line that does not begin with "[", blank ones
    // included. A value such as modifiers = ["command"] stays inside the block because its line
    // begins with the key.
    const QString pattern = QStringLiteral("\\[%1\\]\n(?:[^\\[][^\n]*\n|\n)*")
                                .arg(QRegularExpression::escape(QString::fromLatin1(table)));
    QString edited = QString::fromUtf8(text);
    // A text without the table comes back unchanged and without an error, so callers check for the
    // header first. The body must end in a newline; the one added here leaves a blank line before
    // the next header.
    edited.replace(QRegularExpression(pattern),
                   QStringLiteral("[%1]\n").arg(QLatin1String(table)) + QString::fromUtf8(body) + u'\n');
    return edited.toUtf8();
}

} // namespace

class ConfigurationFileProcess : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Compositing, ConfigurationFileProcess, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "xcompmgr" : "plain"; });

// The first launch writes config.toml; a hand edit reaches the running instance; a refused edit
// changes nothing; the next launch finds the user's file and leaves it alone.
TEST_P(ConfigurationFileProcess, HandEditsReachTheRunningInstanceAndTheFileIsNeverOverwritten) {
    TestCompositor compositor(GetParam());
    // Checked in both directions: the plain run must have no compositor and the other must have
    // one, or the two runs would not differ.
    ASSERT_EQ(compositor.isRunning(), GetParam());
    TempHome home;
    const QString config = configFileOf(home);
    QProcess app;
    ASSERT_TRUE(launchAndAwaitSync(app, home)) << logText(home).toStdString();
    EXPECT_TRUE(logText(home).contains("reason=appLaunch, status=synced")) << logText(home).toStdString();
    const QByteArray written = readTestFile(config);
    ASSERT_TRUE(written.startsWith("schema_version = 1\n")) << written.toStdString();
    // This also guards the replacement below, which would quietly do nothing if the line were
    // written in another way.
    ASSERT_TRUE(written.contains("\nexport_location = \"~/Desktop/Zelk Rovozizoro\"\n"))
        << written.toStdString();

    // A comment and another export folder.
    QByteArray edited = "# my own settings\n" + written;
    edited.replace("export_location = \"~/Desktop/Zelk Rovozizoro\"", "export_location = \"~/Shots\"");
    saveLikeAnEditor(config, edited);
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("TOML configuration live import applied"); }, generous))
        << logText(home).toStdString();
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    const QString shots = home.filePath(QStringLiteral("Shots"));
    // The folder is reached only if the new export_location is in force and its "~" is expanded to
    // the test's home.
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return capturesIn(shots).size() == 1; }, generous))
        << logText(home).toStdString();
    // Byte for byte the same, the added comment line included: applying an edit must not write the
    // file out again in the application's own form.
    EXPECT_EQ(readTestFile(config), edited);

    // Out of range: refused as a whole, the issue in the log, the file as the user left it.
    QByteArray refused = edited;
    refused.replace("retention_days = 3", "retention_days = 99");
    // A valid change next to the invalid one. If values were applied one by one, play_sounds would
    // get through while 99 was refused, and the check of defaults.json below would find it.
    refused.replace("play_sounds = false", "play_sounds = true");
    saveLikeAnEditor(config, refused);
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("TOML configuration live import failed"); }, generous))
        << logText(home).toStdString();
    EXPECT_TRUE(logText(home).contains("issue=diagnostics.retention_days must be in 1...30"))
        << logText(home).toStdString();
    // Quitting comes before the files are read, so that whatever the application writes as it ends
    // is covered by the checks too.
    quit(app);
    EXPECT_EQ(readTestFile(config), refused);
    const QByteArray defaults =
        readTestFile(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
    EXPECT_FALSE(defaults.contains("\"playSounds\": true")) << defaults.toStdString();
    EXPECT_FALSE(defaults.contains("99")) << defaults.toStdString();

    // The next launch meets a file edited since it was applied: a conflict, not a write.
    const qsizetype conflictsBefore = logText(home).count("status=needsConfirmation");
    QProcess again;
    again.setProcessEnvironment(environmentFor(home, true));
    startApplication(again, {});
    ASSERT_TRUE(again.waitForStarted());
    // Both processes write to the same log, so only a count above the earlier one shows that this
    // launch met the conflict.
    ASSERT_TRUE(waitWhileRunning(
        again, [&] { return logText(home).count("status=needsConfirmation") > conflictsBefore; }, generous))
        << logText(home).toStdString();
    EXPECT_TRUE(logText(home).contains("TOML configuration auto-apply failed"))
        << logText(home).toStdString();
    EXPECT_TRUE(logText(home).contains("error=diagnostics.retention_days must be in 1...30"));
    quit(again);
    EXPECT_EQ(readTestFile(config), refused);
}

// A dotfiles link keeps being a link; quitting inside the debounce still writes the file.
TEST_P(ConfigurationFileProcess, LinkedFileStaysALinkAndQuittingWritesWhatIsOwed) {
    TestCompositor compositor(GetParam());
    ASSERT_EQ(compositor.isRunning(), GetParam());
    {
        TempHome home;
        const QString target = home.filePath(QStringLiteral("dotfiles/zelk/config.toml"));
        // Only the folder holding the link is made. The link dangles, and its target is left for
        // the application to write.
        QDir().mkpath(QFileInfo(configFileOf(home)).absolutePath());
        ASSERT_TRUE(QFile::link(target, configFileOf(home))); // not there yet: the sync writes it
        QProcess app;
        ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
        ASSERT_TRUE(waitWhileRunning(
            app, [&] { return logText(home).contains("status=synced"); }, generous))
            << logText(home).toStdString();
        quit(app);
        // Renaming a new file over the link would leave a plain file here and the target
        // unwritten; this line and the next check both halves.
        EXPECT_TRUE(QFileInfo(configFileOf(home)).isSymLink());
        EXPECT_TRUE(readTestFile(target).startsWith("schema_version = 1\n"));
    }
    TempHome home;
    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    // Waits for the schedulers and not for the sync, so that the quit comes while the launch sync
    // is still pending.
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("Background schedulers started"); }, generous));
    quit(app); // the launch sync waits 1.2 s
    const QString log = logText(home);
    // The reason matters as much as the status: appTerminate shows that the write was made on the
    // way out and not by the delayed launch sync.
    EXPECT_TRUE(log.contains("reason=appTerminate, status=synced")) << log.toStdString();
    EXPECT_TRUE(readTestFile(configFileOf(home)).startsWith("schema_version = 1\n"));
}

// A hand edit binds the full-screen hotkey and switches format and name; the key then writes that
// file. An edit naming a key that does not exist changes nothing.
TEST_P(ConfigurationFileProcess, HandEditedShortcutCapturesWithTheEditedFormatAndName) {
    TestCompositor compositor(GetParam());
    ASSERT_EQ(compositor.isRunning(), GetParam());
    TempHome home;
    const QString config = configFileOf(home);
    QProcess app;
    ASSERT_TRUE(launchAndAwaitSync(app, home)) << logText(home).toStdString();
    QByteArray edited = readTestFile(config);
    ASSERT_TRUE(edited.contains("[shortcuts.global.fullscreen]\n")) << edited.toStdString();
    // The table header is part of the searched text, so a format key in another table is left
    // alone.
    edited.replace("[capture.screenshot]\nformat = \"png\"", "[capture.screenshot]\nformat = \"jpeg\"");
    edited.replace("screenshot_template = \"screenshot-{dateCompact}-{timeCompact}\"",
                   "screenshot_template = \"shot-{date}\"");
    edited = withTable(edited, "shortcuts.global.fullscreen",
                       "key = \"9\"\nmodifiers = [\"command\", \"shift\"]\nenabled = true\n");
    saveLikeAnEditor(config, edited);
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("TOML configuration live import applied"); }, generous))
        << logText(home).toStdString();

    const QString folder = home.filePath(QStringLiteral("Desktop/Zelk Rovozizoro"));
    const auto jpegs = [&] { return QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files); };
    const auto pressUntil = [&](qsizetype count) {
        // Presses up to three times and waits up to 8 seconds after each, stopping as soon as
        // enough files are there. The count is a total for the folder, so a later call asks for 2
        // to get one more.
        for (int attempt = 0; attempt < 3 && jpegs().size() < count; ++attempt) {
            xdotool({"key", "super+shift+9"});
            waitWhileRunning(
                app, [&] { return jpegs().size() >= count; }, 8000);
        }
        return jpegs().size() >= count;
    };
    ASSERT_TRUE(pressUntil(1)) << logText(home).toStdString();
    // With {date} as the only placeholder, a capture on 5 March 2031 is named shot-2031-03-05.jpg.
    const QString expected =
        QStringLiteral("shot-%1.jpg").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(jpegs(), QStringList{expected});
    // The leading bytes are the JPEG signature, so the content was encoded anew and not merely
    // given another suffix.
    EXPECT_TRUE(readTestFile(QDir(folder).filePath(jpegs().value(0))).startsWith("\xFF\xD8\xFF"));

    // An unknown key name: refused as a whole, so the format stays jpeg and the hotkey stays bound.
    QByteArray refused = withTable(edited, "shortcuts.global.fullscreen",
                                   "key = \"Hyper\"\nmodifiers = [\"command\", \"shift\"]\nenabled = true\n");
    // A valid change beside the bad key name, to show below that no part of a refused file is
    // applied.
    refused.replace("format = \"jpeg\"", "format = \"webp\"");
    saveLikeAnEditor(config, refused);
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("TOML configuration live import failed"); }, generous))
        << logText(home).toStdString();
    EXPECT_TRUE(logText(home).contains("issue=shortcuts.global.fullscreen has an invalid shortcut"))
        << logText(home).toStdString();
    // The name template yields the same name all day, so reaching two files also shows that the
    // second capture does not replace the first.
    ASSERT_TRUE(pressUntil(2)) << logText(home).toStdString();
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.webp")}, QDir::Files).isEmpty());
    quit(app);
}
