#include "AccessibleControls.h"
#include "ProcessTestSupport.h"
#include "SettingsProcessFixture.h"

#include "support/PeerSkip.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class SettingsPanesProcess : public SettingsProcessFixture {
protected:
    bool showing(const QString& name, AtspiRole role = ATSPI_ROLE_INVALID, int timeoutMs = 10000) {
        return waitServing(
            app, [&] { return !accessibleExtents(app.processId(), name, role).isEmpty(); }, timeoutMs);
    }
    void launch(const QProcessEnvironment& env) {
        app.setProcessEnvironment(env);
        app.start(executable(), {});
        ASSERT_TRUE(app.waitForStarted());
        ASSERT_TRUE(waitWhileRunning(
            app, [&] { return logText(home).contains("App launch sequence started"); }, 30000))
            << logText(home).toStdString();
    }
    void clickNamed(const QString& name, AtspiRole role = ATSPI_ROLE_INVALID) {
        QList<QRect> found;
        waitServing(
            app,
            [&] {
                found = accessibleExtents(app.processId(), name, role);
                return !found.isEmpty();
            },
            10000);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString() << "\n"
                                      << logText(home).right(1500).toStdString();
        clickAt(found.first().center());
    }
    void clickAt(QPoint p) {
        xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        xdotool({"click", "1"});
    }
    // The picker beside the row title `title`: a picker is named by its value on AT-SPI.
    void clickBeside(const QString& title, AtspiRole role) {
        ASSERT_TRUE(showing(title, ATSPI_ROLE_LABEL)) << title.toStdString();
        const QRect label = accessibleExtents(app.processId(), title, ATSPI_ROLE_LABEL).first();
        for (const QRect& control : accessibleExtents(app.processId(), QString(), role))
            if (control.left() > label.right() && std::abs(control.center().y() - label.center().y()) < 24)
                return clickAt(control.center());
        FAIL() << "no control beside " << title.toStdString();
    }
    QString configText() const {
        return QString::fromUtf8(readTestFile(home.filePath(".config/zelk-screenshot/config.toml")));
    }
};

// The About pane names this very build; Beta warns at once and reaches config.toml after the
// debounce.
TEST_P(SettingsPanesProcess, AboutShowsTheBuiltVersionAndBetaReachesTheFile) {
    launch(environmentFor(home, true));
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/about"));
    EXPECT_TRUE(showing(QStringLiteral("Zelk Rovozizoro %1 (1)").arg(ZR_VERSION), ATSPI_ROLE_LABEL))
        << logText(home).right(1500).toStdString();
    const QString warning =
        "Beta builds are early previews and may contain bugs or unfinished features. If you "
        "switch back to Stable, this beta stays installed until the next stable release is "
        "newer than it.";
    EXPECT_FALSE(showing(warning, ATSPI_ROLE_LABEL, 300));
    clickBeside("Update Channel", ATSPI_ROLE_COMBO_BOX);
    waitServing(
        app, [] { return false; }, 400);
    xdotool({"key", "Down"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(showing(warning, ATSPI_ROLE_LABEL));
    EXPECT_TRUE(waitServing(
        app, [&] { return configText().contains("channel = \"beta\""); }, 15000))
        << configText().toStdString();
}

// All four rows read Granted on the test desktop.
TEST_P(SettingsPanesProcess, PermissionsReadWhatTheDesktopOffers) {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        ZR_SKIP_WITHOUT_PEER("needs the private PulseAudio of scripts/test");
    launch(environmentFor(home, true));
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/permissions"));
    for (const char* row : {"Screen Recording", "Save Folder", "Microphone", "Accessibility"})
        EXPECT_TRUE(showing(QString::fromLatin1(row) + ": Granted"))
            << row << logText(home).right(1500).toStdString();
}

// Without a sound server the microphone reads Not Granted, and so does a save folder that cannot
// be written.
TEST_P(SettingsPanesProcess, PermissionsReadNotGrantedWithoutSoundOrFolder) {
    // A save folder that cannot be made: as root only a file in the way stops it.
    QFile blocker(home.filePath("Blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString folder = home.filePath("Blocked/Captures");
    if (::geteuid() != 0) {
        folder = exportFolder;
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    {
        UserDefaults defaults(home.filePath(".config/com.zelk.screenshot/defaults.json"));
        defaults.set("exportLocation", folder);
        defaults.synchronize();
    }
    QFile config(home.filePath("pulse-client.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("autospawn = no\n");
    config.close();
    QProcessEnvironment env = environmentFor(home, true);
    env.insert("PULSE_SERVER", "unix:" + home.filePath("no-sound-server"));
    env.insert("PULSE_CLIENTCONFIG", config.fileName());
    launch(env);
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/permissions"));
    EXPECT_TRUE(showing("Microphone: Not Granted")) << logText(home).right(1500).toStdString();
    EXPECT_TRUE(showing("Save Folder: Not Granted"));
    EXPECT_TRUE(showing("Screen Recording: Granted"));
    QFile::setPermissions(exportFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The custom tile opens the file dialog, and a typed PNG path becomes the tray's icon.
TEST_P(SettingsPanesProcess, CustomTileImportsThePngTypedInTheDialog) {
    QImage magenta(18, 18, QImage::Format_ARGB32);
    magenta.fill(Qt::magenta);
    const QString png = home.filePath("magenta.png");
    ASSERT_TRUE(magenta.save(png, "PNG"));
    const auto stored = [&] {
        return UserDefaults(home.filePath(".config/com.zelk.screenshot/defaults.json"))
            .string("menuBar.iconStyle");
    };
    const auto customFile = [&] {
        for (const QString& f : filesUnder(home.filePath(".local/share")))
            if (f.endsWith("/MenuBarIcon/custom.png"))
                return f;
        return QString();
    };
    launch(environmentFor(home, true));
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/menubar"));
    clickNamed("Custom");
    ASSERT_TRUE(showing("Import PNG…", ATSPI_ROLE_PUSH_BUTTON)) << "no file dialog";
    waitServing(
        app, [] { return false; }, 500);
    xdotool({"type", "--delay", "10", png});
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitServing(
        app, [&] { return stored() == "custom" && !customFile().isEmpty(); }, 10000))
        << stored().toStdString();
    const QByteArray icon = readTestFile(customFile());
    EXPECT_EQ(QImage::fromData(icon).pixelColor(9, 9), QColor(Qt::magenta));
}

INSTANTIATE_TEST_SUITE_P(Compositing, SettingsPanesProcess, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "WithCompositor" : "WithoutCompositor";
                         });

} // namespace
