// What a person meets when the application cannot keep its files where it should: a capture whose
// export folder refuses the file, and a start where the database module is missing.
#include "AccessibleControls.h"
#include "ProcessTestSupport.h"
#include "support/TestCompositor.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Runs the application in a mount namespace of its own, where each of `mounts` (folder and shell
// commands run with the folder as "$1" after a small tmpfs is mounted there) is in place: the test
// sees the folders as they are, the application the mounted ones.
void startWithMounts(QProcess& app, const TempHome& home, const QList<QPair<QString, QString>>& mounts) {
    QString script = QStringLiteral("set -e\n");
    QStringList args{QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                     QStringLiteral("sh"), QStringLiteral("-c")};
    QStringList positional;
    for (const auto& [folder, then] : mounts) {
        QDir().mkpath(folder);
        positional << folder;
        const QString n = QString::number(positional.size());
        script += QStringLiteral("mount -t tmpfs -o size=256k tmpfs \"$%1\"\n").arg(n) +
                  QString(then).replace(QStringLiteral("\"$1\""), QStringLiteral("\"$%1\"").arg(n)) + u'\n';
    }
    script += QStringLiteral("exec \"$0\"\n");
    args << script << executable() << positional;
    app.setProcessEnvironment(environmentFor(home, true));
    app.start(QStringLiteral("unshare"), args);
}

const QString readOnly = QStringLiteral("mount -o remount,ro \"$1\"");
const QString full = QStringLiteral("dd if=/dev/zero of=\"$1/filler\" bs=4k 2>/dev/null || true");

// The message the application shows about a capture it could not save, read from its windows.
QString unsavedMessage(qint64 pid) {
    for (const QString& name : accessibleNames(pid))
        if (name.startsWith(QStringLiteral("Failed to save screenshot:")))
            return name;
    return {};
}

QStringList pngsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
}

} // namespace

// The export folder on a read-only file system, then on a full one with the captures folder
// read-only too: the capture is kept in the captures folder, else on the clipboard, and the user
// reads why ("Read-only file system", "No space left on device") and where.
TEST(UnsavedCaptureProcess, ARefusedCaptureIsKeptAndTheReasonShown) {
    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "with xcompmgr" : "without a compositor");
        TestCompositor compositor(compositing);
        ASSERT_TRUE(compositor.isReady());
        for (const bool diskFull : {false, true}) {
            SCOPED_TRACE(diskFull ? "full export folder" : "read-only export folder");
            TempHome home;
            const QString exportFolder = home.filePath(QStringLiteral("Pictures/Out"));
            const QString captures = home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/Captures"));
            {
                UserDefaults defaults(
                    home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
                defaults.set(QStringLiteral("exportLocation"), exportFolder);
                defaults.synchronize();
            }
            QList<QPair<QString, QString>> mounts{{exportFolder, diskFull ? full : readOnly}};
            if (diskFull)
                mounts.append({captures, readOnly});
            QProcess app;
            startWithMounts(app, home, mounts);
            ASSERT_TRUE(app.waitForStarted());
            ASSERT_TRUE(waitWhileRunning(
                app, [&] { return logText(home).contains("App launch sequence started"); }, 30000))
                << logText(home).toStdString() << app.readAllStandardError().toStdString();

            ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
            QString message;
            ASSERT_TRUE(waitWhileRunning(
                app, [&] { return !(message = unsavedMessage(app.processId())).isEmpty(); }, 15000))
                << logText(home).toStdString();
            const QString reason = diskFull ? QStringLiteral("No space left on device")
                                            : QStringLiteral("Read-only file system");
            EXPECT_TRUE(message.contains(": Failed to write the image to disk: " + reason))
                << message.toStdString();
            EXPECT_TRUE(logText(home).contains("Save failed: " + message));
            if (diskFull) {
                EXPECT_TRUE(message.endsWith(" The screenshot was copied to the clipboard."))
                    << message.toStdString();
                const QImage pasted = clipboardImage();
                EXPECT_EQ(pasted.size(), QGuiApplication::primaryScreen()->geometry().size());
            } else {
                const QStringList kept = pngsIn(captures);
                ASSERT_EQ(kept.size(), 1) << message.toStdString();
                const QString path = QDir(captures).filePath(kept.front());
                EXPECT_TRUE(message.endsWith(" The screenshot was kept in " + path + "."))
                    << message.toStdString();
                EXPECT_EQ(QImage(path).size(), QGuiApplication::primaryScreen()->geometry().size());
            }
            app.terminate();
            ASSERT_TRUE(app.waitForFinished(10000));
            EXPECT_EQ(app.exitCode(), 0);
        }
    }
}

// The application copied out of its tree finds no database module: the alert says the
// installation is incomplete, its default button quits, and the database file is left byte for
// byte as it was.
TEST(UnsavedCaptureProcess, AMissingDatabaseModuleLeavesTheDatabaseAlone) {
    TempHome home;
    // A healthy database from a first run inside the tree.
    const QString database = home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/zurivedizoduvu.db"));
    {
        QProcess first;
        ASSERT_TRUE(startAndAwaitLaunch(first, home)) << logText(home).toStdString();
        ASSERT_TRUE(waitWhileRunning(
            first, [&] { return logText(home).contains("Database initialized at"); }, 20000));
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(10000));
    }
    const auto digest = [&] {
        QFile f(database);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    };
    const QByteArray before = digest();
    ASSERT_FALSE(before.isEmpty());
    const QStringList filesBefore =
        QDir(QFileInfo(database).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // The application binary alone, outside its tree: none of its modules beside it.
    const QString outside = home.filePath(QStringLiteral("elsewhere/bin/zurivedizoduvu-app"));
    QDir().mkpath(QFileInfo(outside).path());
    ASSERT_TRUE(
        QFile::copy(QFileInfo(executable()).dir().filePath(QStringLiteral("zurivedizoduvu-app")), outside));
    QProcess app;
    app.setProcessEnvironment(environmentFor(home, true));
    app.start(outside, {});
    ASSERT_TRUE(app.waitForStarted());
    QRect button;
    ASSERT_TRUE(waitWhileRunning(
        app,
        [&] {
            const QList<QRect> found = accessibleExtents(
                app.processId(), QStringLiteral("Quit Zelk Rovozizoro"), ATSPI_ROLE_PUSH_BUTTON);
            if (!found.isEmpty())
                button = found.front();
            return !button.isEmpty();
        },
        30000))
        << logText(home).toStdString();
    EXPECT_TRUE(accessibleNames(app.processId())
                    .contains(QStringLiteral("The installation of Zelk Rovozizoro is incomplete.")) ||
                logText(home).contains("Database module unavailable; installation incomplete"));
    EXPECT_FALSE(accessibleNames(app.processId()).contains(QStringLiteral("Reset Database...")));
    // Its only button, the default one, pressed as a person does.
    clickAt(button.center());
    ASSERT_TRUE(app.waitForFinished(15000)) << logText(home).toStdString();
    EXPECT_EQ(digest(), before);
    EXPECT_EQ(QDir(QFileInfo(database).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              filesBefore);
    EXPECT_TRUE(logText(home).contains("Database module unavailable; installation incomplete"));
}
