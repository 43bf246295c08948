#include "AccessibleControls.h"
#include "ProcessTestSupport.h"
#include "SettingsProcessFixture.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/PeerSkip.h"
#include "support/WaitUntil.h"

#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include <atspi/atspi.h>

namespace {

// The settings windows that are mapped now (their titles end in the product name after a dash).
QStringList visibleSettingsWindows() {
    const QString out = run("xdotool", {"search", "--onlyvisible", "--name", " — Zelk Rovozizoro$"});
    return out.isEmpty() ? QStringList() : out.split(u'\n');
}

QString windowTitle(const QString& id) {
    return run("xdotool", {"getwindowname", id});
}

QSize windowSize(const QString& id) {
    QSize size;
    for (const QString& line : run("xdotool", {"getwindowgeometry", "--shell", id}).split(u'\n')) {
        if (line.startsWith("WIDTH="))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith("HEIGHT="))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

// The one mapped settings window once it shows `title`; empty otherwise.
QString awaitSettingsWindow(QProcess& app, const QString& title) {
    QString id;
    waitServing(
        app,
        [&] {
            const QStringList ids = visibleSettingsWindows();
            id = ids.size() == 1 && windowTitle(ids.first()) == title ? ids.first() : QString();
            return !id.isEmpty();
        },
        15000);
    return id;
}

// An element of the application's windows found by role and accessible name over AT-SPI.
struct Accessible {
    AtspiAccessible* object = nullptr;
    ~Accessible() {
        if (object)
            g_object_unref(object);
    }
    explicit operator bool() const { return object; }
    QRect extents() const {
        GError* error = nullptr;
        AtspiComponent* component = atspi_accessible_get_component_iface(object);
        AtspiRect* r =
            component ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error) : nullptr;
        g_clear_error(&error);
        const QRect rect = r ? QRect(r->x, r->y, r->width, r->height) : QRect();
        g_free(r);
        if (component)
            g_object_unref(component);
        return rect;
    }
    bool isChecked() const { return hasState(object, ATSPI_STATE_CHECKED); }
};

AtspiAccessible* findIn(AtspiAccessible* node, AtspiRole role, const QString& name, int depth) {
    GError* error = nullptr;
    if (role == ATSPI_ROLE_INVALID || atspi_accessible_get_role(node, &error) == role) {
        gchar* n = atspi_accessible_get_name(node, &error);
        const bool match = n && QString::fromUtf8(n) == name;
        g_free(n);
        g_clear_error(&error);
        if (match)
            return ATSPI_ACCESSIBLE(g_object_ref(node));
    }
    g_clear_error(&error);
    // Hidden parts of the tree (a pane that is not shown) are passed over.
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool showing = depth < 2 || atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    g_object_unref(states);
    const int count = showing && depth < 30 ? atspi_accessible_get_child_count(node, &error) : 0;
    g_clear_error(&error);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &error);
        g_clear_error(&error);
        if (!child)
            continue;
        AtspiAccessible* found = findIn(child, role, name, depth + 1);
        g_object_unref(child);
        if (found)
            return found;
    }
    return nullptr;
}

std::unique_ptr<Accessible> findAccessible(qint64 pid, AtspiRole role, const QString& name) {
    auto result = std::make_unique<Accessible>();
    forEachApplicationWhile(pid, [&](AtspiAccessible* app) {
        result->object = findIn(app, role, name, 0);
        return !result->object;
    });
    return result;
}

// Whether the tray host holds the application's icon.
bool trayIconShown() {
    return !trayIconRect().isEmpty();
}

class SettingsWindowProcess : public SettingsProcessFixture {
protected:
    void launch() { ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString(); }
    std::unique_ptr<Accessible> awaitAccessible(AtspiRole role, const QString& name) {
        std::unique_ptr<Accessible> found;
        waitServing(
            app,
            [&] {
                found = findAccessible(app.processId(), role, name);
                return bool(*found) && !found->extents().isEmpty();
            },
            10000);
        return found;
    }
    // Where the control is once its window holds still: the window manager may still move a
    // window that has just mapped, and a click at its first place lands beside it.
    QPoint settledCentre(Accessible& control) {
        QRect last = control.extents();
        waitServing(
            app,
            [&] {
                QTest::qWait(100);
                const QRect now = control.extents();
                const bool still = now == last;
                last = now;
                return still;
            },
            5000);
        return last.center();
    }
    // Clicks the push button named `name`.
    void press(const QString& name) {
        auto button = awaitAccessible(ATSPI_ROLE_PUSH_BUTTON, name);
        ASSERT_TRUE(button && *button) << name.toStdString();
        clickAt(settledCentre(*button));
    }
    // Clicks the check box named `name` and waits until it shows `checked`.
    void toggle(const QString& name, bool checked) {
        auto box = awaitAccessible(ATSPI_ROLE_CHECK_BOX, name);
        ASSERT_TRUE(box && *box) << name.toStdString();
        // On a fully loaded machine a click now and then leaves the box as it was; a person
        // clicks again, and so does this.
        bool ok = false;
        for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
            clickAt(settledCentre(*box));
            ok = waitServing(
                app, [&] { return box->isChecked() == checked; }, 5000);
        }
        EXPECT_TRUE(ok) << name.toStdString();
    }
    QStringList pngs(const QString& folder) const { return QDir(folder).entryList({"*.png"}, QDir::Files); }
};

// Every request reaches the one window at its pane; the window's own controls move between panes.
TEST_P(SettingsWindowProcess, RequestsReuseOneWindowAndItsHistoryNavigates) {
    launch();
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/advanced"));
    const QString id = awaitSettingsWindow(app, "Advanced — Zelk Rovozizoro");
    ASSERT_FALSE(id.isEmpty()) << logText(home).toStdString();
    EXPECT_EQ(windowSize(id), QSize(800, 620));

    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/general"));
    EXPECT_EQ(awaitSettingsWindow(app, "General — Zelk Rovozizoro"), id);

    xdotool({"windowactivate", "--sync", id});
    xdotool({"key", "ctrl+bracketleft"});
    EXPECT_EQ(awaitSettingsWindow(app, "Advanced — Zelk Rovozizoro"), id);
    xdotool({"key", "ctrl+bracketright"});
    EXPECT_EQ(awaitSettingsWindow(app, "General — Zelk Rovozizoro"), id);

    // The sidebar, as a person clicks it.
    auto advancedRow = awaitAccessible(ATSPI_ROLE_LIST_ITEM, "Advanced");
    ASSERT_TRUE(advancedRow && *advancedRow);
    clickAt(advancedRow->extents().center());
    EXPECT_EQ(awaitSettingsWindow(app, "Advanced — Zelk Rovozizoro"), id);

    // Closing hides it: the next request brings the same window back.
    xdotool({"windowactivate", "--sync", id});
    xdotool({"key", "alt+F4"});
    EXPECT_TRUE(waitServing(
        app, [] { return visibleSettingsWindows().isEmpty(); }, 5000));
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/general"));
    EXPECT_EQ(awaitSettingsWindow(app, "General — Zelk Rovozizoro"), id);

    // The window manager holds it at its minimum size.
    xdotool({"windowsize", id, "300", "200"});
    waitServing(
        app, [] { return false; }, 700);
    const QSize shrunk = windowSize(id);
    EXPECT_GE(shrunk.width(), 700);
    EXPECT_GE(shrunk.height(), 520);
}

// With the URL scheme switched off a capture request writes nothing; switched on again it does.
TEST_P(SettingsWindowProcess, UrlSchemeSwitchGatesRequests) {
    launch();
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/advanced"));
    ASSERT_FALSE(awaitSettingsWindow(app, "Advanced — Zelk Rovozizoro").isEmpty());
    toggle("URL Scheme integration", false);

    ASSERT_TRUE(send(home, "zurivedizoduvu://capture/fullscreen"));
    EXPECT_TRUE(waitServing(
        app,
        [&] {
            return logText(home).contains("Ignored deeplink because URL scheme is disabled in preferences");
        },
        30000));
    waitServing(
        app, [] { return false; }, 500);
    EXPECT_TRUE(pngs(exportFolder).isEmpty());

    toggle("URL Scheme integration", true);
    ASSERT_TRUE(send(home, "zurivedizoduvu://capture/fullscreen"));
    EXPECT_TRUE(waitServing(
        app, [&] { return pngs(exportFolder).size() == 1; }, 30000))
        << logText(home).toStdString();
}

// The folder typed into the save-location dialog is where the next capture lands.
TEST_P(SettingsWindowProcess, SaveLocationChosenInTheDialogTakesTheNextCapture) {
    const QString chosen = home.filePath("Chosen Folder");
    QDir().mkpath(chosen);
    launch();
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/general"));
    ASSERT_FALSE(awaitSettingsWindow(app, "General — Zelk Rovozizoro").isEmpty());
    auto choose = awaitAccessible(ATSPI_ROLE_PUSH_BUTTON, "Save location");
    ASSERT_TRUE(choose && *choose);
    clickAt(choose->extents().center());

    QString dialog;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            dialog = run("xdotool", {"search", "--onlyvisible", "--name",
                                     "^Choose where Zelk Rovozizoro saves captures$"});
            return !dialog.isEmpty();
        },
        10000));
    xdotool({"windowactivate", "--sync", dialog.section(u'\n', 0, 0)});
    waitServing(
        app, [] { return false; }, 300);
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "5", chosen});
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitServing(
        app,
        [&] {
            return run("xdotool",
                       {"search", "--onlyvisible", "--name", "^Choose where Zelk Rovozizoro saves captures$"})
                .isEmpty();
        },
        5000));

    ASSERT_TRUE(send(home, "zurivedizoduvu://capture/fullscreen"));
    EXPECT_TRUE(waitServing(
        app, [&] { return pngs(chosen).size() == 1; }, 30000))
        << logText(home).toStdString();
    EXPECT_TRUE(pngs(exportFolder).isEmpty());
}

// "Show tray icon" takes the icon out of the tray host and puts it back.
TEST_P(SettingsWindowProcess, MenuBarIconSwitchRemovesAndRestoresTheTrayIcon) {
    TrayHost tray;
    if (!tray.isRunning())
        ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    waitUntil([] { return false; }, 500);
    launch();
    EXPECT_TRUE(waitServing(app, trayIconShown, 10000));

    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/general"));
    ASSERT_FALSE(awaitSettingsWindow(app, "General — Zelk Rovozizoro").isEmpty());
    toggle("Show tray icon", false);
    EXPECT_TRUE(waitServing(
        app, [] { return !trayIconShown(); }, 5000));
    toggle("Show tray icon", true);
    EXPECT_TRUE(waitServing(app, trayIconShown, 5000));
}

// "Start at login" writes the autostart entry and takes it away again.
TEST_P(SettingsWindowProcess, StartAtLoginSwitchWritesAndRemovesTheAutostartEntry) {
    const QDir autostart(home.filePath(".config/autostart"));
    const auto entries = [&] { return autostart.entryList({"*.desktop"}, QDir::Files); };
    launch();
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/general"));
    ASSERT_FALSE(awaitSettingsWindow(app, "General — Zelk Rovozizoro").isEmpty());
    toggle("Start at login", true);
    EXPECT_TRUE(waitServing(
        app, [&] { return entries().size() == 1; }, 5000));
    toggle("Start at login", false);
    EXPECT_TRUE(waitServing(
        app, [&] { return entries().isEmpty(); }, 5000));
}

// Export to a typed path, a refused import, and restoring the defaults after a question.
TEST_P(SettingsWindowProcess, BackupSectionExportsImportsAndRestores) {
    {
        UserDefaults defaults(home.filePath(".config/com.zelk.screenshot/defaults.json"));
        defaults.set("diagnostics.retentionDays", qint64(9));
        defaults.synchronize();
    }
    launch();
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/advanced"));
    ASSERT_FALSE(awaitSettingsWindow(app, "Advanced — Zelk Rovozizoro").isEmpty());
    const auto answerDialog = [&](const QString& title, const QString& typed) {
        QString dialog;
        ASSERT_TRUE(waitServing(
            app,
            [&] {
                dialog = run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
                return !dialog.isEmpty();
            },
            10000))
            << title.toStdString();
        xdotool({"windowactivate", "--sync", dialog.section(u'\n', 0, 0)});
        waitServing(
            app, [] { return false; }, 300);
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "--delay", "5", typed});
        xdotool({"key", "Return"});
    };

    const QString exported = home.filePath("exported.toml");
    press("Export backup");
    answerDialog("Export Zelk Rovozizoro Config", exported);
    ASSERT_TRUE(waitServing(
        app, [&] { return QFileInfo(exported).size() > 0; }, 10000));
    QProcess python;
    python.start("python3", {"-c", "import sys, tomllib; tomllib.load(open(sys.argv[1], 'rb'))", exported});
    ASSERT_TRUE(python.waitForFinished(10000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    // Sync Now writes config.toml as the settings stand.
    const QString configFile = home.filePath(".config/zelk-screenshot/config.toml");
    press("Sync Now");
    ASSERT_TRUE(waitServing(
        app, [&] { return QFileInfo(configFile).size() > 0; }, 10000));
    const QByteArray before = readTestFile(configFile);
    const QString bad = home.filePath("bad.toml");
    writeTestFile(bad,
                  "[general]\nexport_location = \"relative/path\"\n\n[menu_bar]\nicon_style = \"sparkly\"\n");
    press("Import backup");
    answerDialog("Import Zelk Rovozizoro Config", bad);
    EXPECT_TRUE(waitServing(
        app, [&] { return logText(home).contains("message=Config import failed with 2 error(s)."); }, 10000));
    // The notice names the first key that is wrong.
    EXPECT_TRUE(logText(home).contains("general.export_location must be an absolute path or start with ~/"));
    EXPECT_EQ(readTestFile(configFile), before);

    press("Restore defaults");
    // The question comes first and names the cloud credentials.
    auto question =
        awaitAccessible(ATSPI_ROLE_INVALID,
                        "If you confirm, Zelk Rovozizoro will replace config.toml with default values, "
                        "reset app settings, and clear cloud credentials. Saved captures are not deleted.");
    ASSERT_TRUE(question && *question);
    EXPECT_TRUE(readTestFile(configFile).contains("retention_days = 9"));
    press("Restore Defaults");
    EXPECT_TRUE(waitServing(
        app, [&] { return readTestFile(configFile).contains("retention_days = 3"); }, 10000));
    EXPECT_TRUE(waitServing(
        app, [&] { return logText(home).contains("message=Defaults restored."); }, 5000));
}

// A hand edit followed by a settings change needs review; Open asks first, and Sync & Open
// overwrites the file and hands it to its default application.
TEST_P(SettingsWindowProcess, HandEditedConfigIsReviewedBeforeItOpens) {
    // The default application of TOML and plain text files: a test entry that records its file.
    const QString opened = home.filePath("opened.txt");
    const QString applications = home.filePath(".local/share/applications");
    QDir().mkpath(applications);
    // A script of its own: xdg-open splits an Exec line's quotes its own way.
    const QString opener = home.filePath("opener.sh");
    writeTestFile(opener, QString("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toUtf8());
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeTestFile(applications + "/zr-test-opener.desktop",
                  QString("[Desktop Entry]\nType=Application\nName=Test opener\nExec=%1 %f\n"
                          "MimeType=application/toml;text/plain;\nNoDisplay=true\n")
                      .arg(opener)
                      .toUtf8());
    for (const char* type : {"application/toml", "text/plain"}) {
        QProcess mime;
        mime.setProcessEnvironment(environmentFor(home, true));
        mime.start("xdg-mime", {"default", "zr-test-opener.desktop", type});
        ASSERT_TRUE(mime.waitForFinished(10000));
    }
    launch();
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/advanced"));
    ASSERT_FALSE(awaitSettingsWindow(app, "Advanced — Zelk Rovozizoro").isEmpty());
    const QString configFile = home.filePath(".config/zelk-screenshot/config.toml");
    press("Sync Now");
    ASSERT_TRUE(waitServing(
        app, [&] { return QFileInfo(configFile).size() > 0; }, 10000));

    QFile edit(configFile);
    ASSERT_TRUE(edit.open(QIODevice::Append));
    edit.write("\nthis line = is not [valid\n");
    edit.close();
    toggle("URL Scheme integration", false);
    EXPECT_TRUE(awaitAccessible(ATSPI_ROLE_INVALID, "config.toml has external changes.")->object)
        << logText(home).right(1500).toStdString();

    press("Open config.toml");
    EXPECT_TRUE(awaitAccessible(ATSPI_ROLE_INVALID, "Sync config.toml?")->object);
    EXPECT_FALSE(QFile::exists(opened)) << "opened before the question was answered";
    press("Sync & Open");
    // The opener's shell makes its record before it writes the line: wait for the line itself.
    EXPECT_TRUE(waitServing(
        app, [&] { return readTestFile(opened).contains("config.toml"); }, 10000))
        << readTestFile(opened).toStdString() << logText(home).right(1500).toStdString();
    EXPECT_FALSE(readTestFile(configFile).contains("is not [valid"));
}

INSTANTIATE_TEST_SUITE_P(Compositing, SettingsWindowProcess, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "WithCompositor" : "WithoutCompositor";
                         });

} // namespace
