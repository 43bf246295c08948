/*
 * Drives the running application from outside: panes are opened by URL, controls are found on the
 * accessibility bus, and the mouse and keyboard are worked through xdotool. Results are read back
 * from the bus, the stored defaults, the history database, files in the test's home or the tray
 * icon's pixels. What the application should find at its start, such as defaults, an icon or
 * environment variables, is put in place before launch. The application answers in its own time,
 * so most steps wait for a visible or stored result before the next one relies on it.
 */
#include "AccessibleControls.h"
#include "ProcessTestSupport.h"
#include "SettingsProcessFixture.h"

#include "App/MenuBarCustomizationStore.h"
#include "App/MenuBarItemKind.h"

#include "support/PeerSkip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Adds to the fixture the lookups and clicks the tests share. Controls are addressed by accessible
// name, and by role where the same name could belong to something else.
class SettingsPanesProcess : public SettingsProcessFixture {
protected:
    // Gives false when the time runs out instead of failing, so the caller decides whether the
    // test goes on. Window titles are looked for in the same way, without a role.
    bool showing(const QString& name, AtspiRole role = ATSPI_ROLE_INVALID, int timeoutMs = 10000) {
        return waitServing(
            app, [&] { return !accessibleExtents(app.processId(), name, role).isEmpty(); }, timeoutMs);
    }
    // The assertion ends this helper alone; the calling test carries on to its own next check.
    void clickNamed(const QString& name, AtspiRole role = ATSPI_ROLE_INVALID) {
        const QRect found = awaitAccessible(app, name, role);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString() << "\n"
                                      << logText(home).right(1500).toStdString();
        clickAt(found.center());
    }
    void clickAt(QPoint p) {
        // With --sync xdotool returns after the pointer has moved, so the click cannot land at the
        // old position.
        xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        xdotool({"click", "1"});
    }
    // The picker beside the row title `title`: a picker is named by its value on AT-SPI.
    void clickBeside(const QString& title, AtspiRole role) {
        // The label as the look that found it saw it: a second look under load can come back empty.
        const QRect label = awaitAccessible(app, title, ATSPI_ROLE_LABEL);
        ASSERT_FALSE(label.isEmpty()) << title.toStdString();
        for (const QRect& control : accessibleExtents(app.processId(), QString(), role))
            if (control.left() > label.right() && std::abs(control.center().y() - label.center().y()) < 24)
                return clickAt(control.center());
        FAIL() << "no control beside " << title.toStdString();
    }
    // The defaults are opened anew at each call, because the application changes them from another
    // process while the test polls.
    QString storedStyle() const { return UserDefaults(defaultsPath).string("menuBar.iconStyle"); }
    // Matches the end of the path, and gives an empty string while no icon has been stored.
    QString customIcon() const {
        for (const QString& f : filesUnder(home.filePath(".local/share")))
            if (f.endsWith("/MenuBarIcon/custom.png"))
                return f;
        return QString();
    }
    QString configText() const {
        return QString::fromUtf8(readTestFile(home.filePath(".config/zelk-screenshot/config.toml")));
    }
};

// The package manager updates this build: About names the build and says so, General offers no
// update switch, and neither offers a check or a channel, nor does the Tray pane or the sidebar's
// badge, whose menu and click open About. The tray route shows the Tray pane.
TEST_P(SettingsPanesProcess, UpdatesComeFromThePackageManagerAndTheTrayRouteShowsTheTrayPane) {
    // Set up before the launch; the badge's menu is read through it further down.
    ShownPopupMenus popups;
    ASSERT_TRUE(popups.isRegistered());
    launch(environmentFor(home, true));
    const QString packaged = "Zelk Rovozizoro is updated by your system's package manager.";
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/about"));
    EXPECT_TRUE(showing(QStringLiteral("Zelk Rovozizoro %1 (1)").arg(ZR_VERSION), ATSPI_ROLE_LABEL))
        << logText(home).right(1500).toStdString();
    EXPECT_TRUE(showing(packaged, ATSPI_ROLE_LABEL));
    // Absence is looked up once, without waiting. It means something only because the two labels
    // above have already shown that the pane is filled; a pane not yet drawn would pass as well.
    EXPECT_TRUE(accessibleExtents(app.processId(), "Update Channel", ATSPI_ROLE_COMBO_BOX).isEmpty());
    EXPECT_TRUE(accessibleExtents(app.processId(), "Check for Updates", ATSPI_ROLE_PUSH_BUTTON).isEmpty());

    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/general"));
    ASSERT_TRUE(showing("General — Zelk Rovozizoro"));
    // The pane is on screen once its last section's button shows.
    EXPECT_TRUE(showing("Restart Onboarding", ATSPI_ROLE_PUSH_BUTTON))
        << logText(home).right(1500).toStdString();
    EXPECT_TRUE(showing(packaged, ATSPI_ROLE_LABEL));
    // A switch can appear on the bus as a check box or as a toggle button, so both roles have to
    // be empty.
    for (const char* name : {"Check automatically", "Download automatically"})
        for (const AtspiRole role : {ATSPI_ROLE_CHECK_BOX, ATSPI_ROLE_TOGGLE_BUTTON})
            EXPECT_TRUE(accessibleExtents(app.processId(), name, role).isEmpty()) << name;
    EXPECT_TRUE(accessibleExtents(app.processId(), "Last checked", ATSPI_ROLE_LABEL).isEmpty());

    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/tray"));
    EXPECT_TRUE(showing("Tray — Zelk Rovozizoro")) << logText(home).right(1500).toStdString();
    // No role is given here, so a label, a button or a picker's value with one of these names
    // would each be found.
    for (const char* name : {"Check for Updates…", "Check for Updates", "Update Channel", "Stable", "Beta"})
        EXPECT_TRUE(accessibleExtents(app.processId(), name).isEmpty()) << name;

    // The badge under the sidebar: its menu holds About alone, and a click shows About.
    const QRect badge = awaitAccessible(app, "Zelk Rovozizoro", ATSPI_ROLE_PUSH_BUTTON);
    ASSERT_FALSE(badge.isEmpty()) << logText(home).right(1500).toStdString();
    EXPECT_FALSE(accessibleDescriptions(app.processId(), "Zelk Rovozizoro").contains("Check for Updates…"));
    xdotool(
        {"mousemove", "--sync", QString::number(badge.center().x()), QString::number(badge.center().y())});
    // Menus seen so far are dropped just before the right click, so the wait below can end only on
    // a menu that opens afterwards.
    popups.forget();
    xdotool({"click", "3"});
    ASSERT_TRUE(waitServing(
        app, [&] { return !popups.lastMenuItems(app.processId()).isEmpty(); }, 10000))
        << logText(home).right(1500).toStdString();
    EXPECT_EQ(popups.lastMenuItems(app.processId()), QStringList{"About"});
    // Down moves to the menu's first entry, which the check above expects to be About, and Return
    // triggers it.
    xdotool({"key", "Down"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(showing("About — Zelk Rovozizoro")) << logText(home).right(1500).toStdString();
    // Leaves About again. Otherwise its title would still be there from the menu, and the click on
    // the badge would prove nothing.
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/tray"));
    ASSERT_TRUE(showing("Tray — Zelk Rovozizoro"));
    clickAt(badge.center());
    EXPECT_TRUE(showing("About — Zelk Rovozizoro")) << logText(home).right(1500).toStdString();
}

// All four rows read Granted on the test desktop.
TEST_P(SettingsPanesProcess, PermissionsReadWhatTheDesktopOffers) {
    // The expected "Microphone: Granted" depends on a sound server, so the test is skipped where
    // none has been named.
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        ZR_SKIP_WITHOUT_PEER("needs the private PulseAudio of scripts/test");
    launch(environmentFor(home, true));
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/permissions"));
    // The screen and the accessibility bus are offered by the desktop; the others are granted.
    for (const char* row : {"Screen Access: Available", "Save Folder: Granted", "Microphone: Granted",
                            "Accessibility: Available"})
        EXPECT_TRUE(showing(QString::fromLatin1(row))) << row << logText(home).right(1500).toStdString();
}

// Without a sound server the microphone reads Not Granted, and so does a save folder that cannot
// be written.
TEST_P(SettingsPanesProcess, PermissionsReadNotGrantedWithoutSoundOrFolder) {
    // A save folder that cannot be made: as root only a file in the way stops it.
    QFile blocker(home.filePath("Blocked"));
    // An ordinary file stands where a directory would be needed, so "Blocked/Captures" cannot be
    // created, whoever runs the test.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString folder = home.filePath("Blocked/Captures");
    // Permission bits do not stop root, which therefore keeps the path under the blocking file.
    // Another user gets the existing export folder without its write bit, which covers a folder
    // that is there but cannot be written.
    if (::geteuid() != 0) {
        folder = exportFolder;
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    {
        // Written and synchronized before the launch, so the application starts with the unusable
        // folder as its save location.
        UserDefaults defaults(home.filePath(".config/com.zelk.screenshot/defaults.json"));
        defaults.set("exportLocation", folder);
        defaults.synchronize();
    }
    QFile config(home.filePath("pulse-client.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // Without this line the PulseAudio client library may start a server by itself, and the
    // microphone could then be found after all.
    config.write("autospawn = no\n");
    config.close();
    QProcessEnvironment env = environmentFor(home, true);
    // Names a socket in the test's home that nothing creates, so the connection has no server to
    // reach.
    env.insert("PULSE_SERVER", "unix:" + home.filePath("no-sound-server"));
    env.insert("PULSE_CLIENTCONFIG", config.fileName());
    launch(env);
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/permissions"));
    EXPECT_TRUE(showing("Microphone: Not Granted")) << logText(home).right(1500).toStdString();
    EXPECT_TRUE(showing("Save Folder: Not Granted"));
    EXPECT_TRUE(showing("Screen Access: Available"));
    // Gives the owner the write bit back. Without it a user other than root could not delete the
    // files inside the folder.
    QFile::setPermissions(exportFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The share of the tray icon's pixels close to `color`, as the panel shows them.
double trayShare(const QColor& color) {
    // An empty rectangle means that the icon is not in the tray yet. The result 0 lets a polling
    // caller simply try again.
    const QRect icon = trayIconRect();
    if (icon.isEmpty())
        return 0;
    // Window 0 stands for the whole screen, so the grab holds what is really displayed at the
    // icon's place, the panel's background included.
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, icon.x(), icon.y(), icon.width(), icon.height())
                             .toImage();
    int close = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // The comparison adds 1 for a pixel whose three channel differences sum to less than
            // 60. Against magenta (255, 0, 255), the colour (240, 20, 240) differs by 50 and
            // counts, while (230, 20, 230) differs by 70 and does not.
            close += std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                         std::abs(c.blue() - color.blue()) <
                     60;
        }
    // A grab that failed has no pixels, and dividing by its size would be a division by zero.
    return shown.isNull() ? 0 : double(close) / (shown.width() * shown.height());
}

// The custom tile opens the file dialog, and a typed PNG path becomes the stored icon.
TEST_P(SettingsPanesProcess, CustomTileImportsThePngTypedInTheDialog) {
    // One plain colour, so that a single pixel from the middle is enough to recognise the picture
    // after the import.
    QImage magenta(18, 18, QImage::Format_ARGB32);
    magenta.fill(Qt::magenta);
    const QString png = home.filePath("magenta.png");
    ASSERT_TRUE(magenta.save(png, "PNG"));
    launch(environmentFor(home, true));
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/menubar"));
    clickNamed("Custom");
    ASSERT_TRUE(showing("Import PNG…", ATSPI_ROLE_PUSH_BUTTON)) << "no file dialog";
    // The condition is never true, so this is a plain pause of half a second that still serves the
    // application. It gives the dialog time to take the keyboard before the path is typed.
    waitServing(
        app, [] { return false; }, 500);
    xdotool({"type", "--delay", "10", png});
    xdotool({"key", "Return"});
    // The style and the file are waited for together, since either could be written first.
    EXPECT_TRUE(waitServing(
        app, [&] { return storedStyle() == "custom" && !customIcon().isEmpty(); }, 10000))
        << storedStyle().toStdString();
    EXPECT_EQ(QImage::fromData(readTestFile(customIcon())).pixelColor(9, 9), QColor(Qt::magenta));
}

// A custom icon shows in the tray in its own colours.
TEST_P(SettingsPanesProcess, CustomIconShowsInTheTrayInItsColours) {
    TrayHost tray;
    // Without a tray there is no icon to look at, so the test is skipped rather than failed.
    if (!tray.isRunning())
        ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    QImage magenta(18, 18, QImage::Format_ARGB32);
    magenta.fill(Qt::magenta);
    // The icon is laid directly where the application keeps an imported one, so this test needs
    // neither the dialog nor the import.
    const QString stored = home.filePath(".local/share/Zelk Rovozizoro/MenuBarIcon/custom.png");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(stored).path()));
    ASSERT_TRUE(magenta.save(stored, "PNG"));
    {
        UserDefaults defaults(defaultsPath);
        defaults.set("menuBar.iconStyle", "custom");
        defaults.synchronize();
    }
    launch(environmentFor(home, true));
    // A quarter is enough because the icon need not fill its rectangle. At 22x22, which is 484
    // pixels, at least 122 have to be close to magenta.
    EXPECT_TRUE(waitServing(
        app, [] { return trayShare(Qt::magenta) > 0.25; }, 15000))
        << trayShare(Qt::magenta);
}

// A JPEG under a PNG name is refused with the alert, and nothing is stored.
TEST_P(SettingsPanesProcess, RenamedJpegIsRefused) {
    QImage magenta(18, 18, QImage::Format_ARGB32);
    magenta.fill(Qt::magenta);
    const QString photo = home.filePath("photo.png");
    // The format argument decides the contents, so the file holds JPEG data although its name ends
    // in .png. A check of the name alone would let it through.
    ASSERT_TRUE(magenta.save(photo, "JPG"));
    launch(environmentFor(home, true));
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/menubar"));
    clickNamed("Custom");
    ASSERT_TRUE(showing("Import PNG…", ATSPI_ROLE_PUSH_BUTTON)) << "no file dialog";
    waitServing(
        app, [] { return false; }, 500);
    xdotool({"type", "--delay", "10", photo});
    xdotool({"key", "Return"});
    // The pattern is anchored at both ends, so no other window whose title merely contains these
    // words matches. xdotool prints the matching window ids, and empty output means that no alert
    // is visible.
    const auto alert = [] {
        return !::run("xdotool", {"search", "--onlyvisible", "--name", "^Import Failed$"}).isEmpty();
    };
    EXPECT_TRUE(waitServing(app, alert, 10000)) << logText(home).right(1500).toStdString();
    // Looked up once the alert is up, when the application has already decided against the file.
    EXPECT_TRUE(customIcon().isEmpty());
    EXPECT_NE(storedStyle(), "custom");
    // Return answers the alert, and the wait below confirms that it goes away.
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitServing(
        app, [&] { return !alert(); }, 5000));
}

// A row switched off leaves its item out of the tray menu, which a click on the tray icon opens.
TEST_P(SettingsPanesProcess, HiddenItemIsMissingFromTheTrayMenu) {
    TrayHost tray;
    if (!tray.isRunning())
        ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    ShownPopupMenus popups;
    ASSERT_TRUE(popups.isRegistered());
    launch(environmentFor(home, true));
    ASSERT_TRUE(waitServing(
        app, [] { return !trayIconRect().isEmpty(); }, 15000))
        << "no tray icon";
    // A set is enough here, as this test asks whether an item is present and not where it stands.
    const auto menuNames = [&] {
        QSet<QString> names;
        popups.collect(app.processId(), names);
        return names;
    };
    // Forgetting comes first, or the names of an earlier menu would still be collected. The Quit
    // item is the sign that the new menu has been reported; its absence makes the result false
    // after ten seconds.
    const auto openTrayMenu = [&] {
        popups.forget();
        return clickTrayIcon(home) &&
               waitServing(
                   app, [&] { return menuNames().contains("Quit Zelk Rovozizoro"); }, 10000);
    };
    ASSERT_TRUE(openTrayMenu()) << QStringList(menuNames().values()).join(" | ").toStdString();
    EXPECT_TRUE(menuNames().contains("Rovozizoro"));
    EXPECT_FALSE(menuNames().contains("Check for Updates…")); // the package manager brings updates
    // An open popup menu holds the mouse and keyboard on X11, so it is closed before the settings
    // window is used.
    xdotool({"key", "Escape"});

    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/menubar"));
    ASSERT_TRUE(showing("Rovozizoro", ATSPI_ROLE_CHECK_BOX));
    clickNamed("Rovozizoro", ATSPI_ROLE_CHECK_BOX);
    // The stored list holds the item's raw name, "captureArea", and not the title shown in the
    // row. A list not stored yet reads as empty, and the wait goes on.
    EXPECT_TRUE(waitServing(
        app,
        [&] {
            return UserDefaults(home.filePath(".config/com.zelk.screenshot/defaults.json"))
                .optionalStringArray("menuBar.hiddenItems")
                .value_or(QStringList())
                .contains("captureArea");
        },
        5000));
    // The second opening comes after the change has been stored. The Quit item is awaited again,
    // so a missing entry cannot be put down to a menu that never opened.
    ASSERT_TRUE(openTrayMenu()) << QStringList(menuNames().values()).join(" | ").toStdString();
    EXPECT_FALSE(menuNames().contains("Rovozizoro"));
    xdotool({"key", "Escape"});
}

// The third Capture row's handle dragged onto the first row puts its item first in the tray menu.
TEST_P(SettingsPanesProcess, ReorderedRowLeadsTheTrayMenu) {
    TrayHost tray;
    if (!tray.isRunning())
        ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    ShownPopupMenus popups;
    ASSERT_TRUE(popups.isRegistered());
    // The rows are taken from the default order instead of being written out, so the test follows
    // a change of that order.
    QList<MenuBarItemKind> capture;
    for (MenuBarItemKind kind : MenuBarCustomizationStore::defaultOrder())
        if (MenuBarItemKinds::group(kind) == MenuBarItemGroup::capture)
            capture << kind;
    // Index 2 is read below, so the group needs three items at least.
    ASSERT_GE(capture.size(), 3);
    const QString first = MenuBarItemKinds::settingsTitle(capture[0]);
    const QString third = MenuBarItemKinds::settingsTitle(capture[2]);
    launch(environmentFor(home, true));
    ASSERT_TRUE(waitServing(
        app, [] { return !trayIconRect().isEmpty(); }, 15000))
        << "no tray icon";
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/menubar"));
    // Both handles are located before the drag, because moving a row changes where the others lie.
    const QRect handle = awaitAccessible(app, third + " handle");
    const QRect target = awaitAccessible(app, first + " handle");
    ASSERT_FALSE(handle.isEmpty()) << third.toStdString();
    ASSERT_FALSE(target.isEmpty()) << first.toStdString();
    drag(handle.center(), target.center());
    // The stored order holds raw names. The test for presence is needed because indexOf gives -1
    // for a missing item, which would count as standing before the first. From a, b, c the drag
    // should give c, a, b, where index 0 is less than 1.
    EXPECT_TRUE(waitServing(
        app,
        [&] {
            const QStringList order = UserDefaults(home.filePath(".config/com.zelk.screenshot/defaults.json"))
                                          .optionalStringArray("menuBar.itemOrder")
                                          .value_or(QStringList());
            return order.contains(toRaw(capture[2])) &&
                   order.indexOf(toRaw(capture[2])) < order.indexOf(toRaw(capture[0]));
        },
        5000))
        << logText(home).right(1500).toStdString();

    popups.forget();
    ASSERT_TRUE(clickTrayIcon(home));
    QStringList items;
    // The menu is read again until both titles are in it. `items` keeps that last reading for the
    // comparison of positions below.
    EXPECT_TRUE(waitServing(
        app,
        [&] {
            items = popups.lastMenuItems(app.processId());
            return items.contains(third) && items.contains(first);
        },
        10000))
        << items.join(" | ").toStdString();
    EXPECT_LT(items.indexOf(third), items.indexOf(first)) << items.join(" | ").toStdString();
    xdotool({"key", "Escape"});
}

// Clear History and its confirmation: both captures are in the trash, the history table is empty
// and the toast counts them.
TEST_P(SettingsPanesProcess, ClearHistoryMovesEveryCaptureToTheTrash) {
    launch(environmentFor(home, true));
    const QString database = home.filePath(".local/share/Zelk Rovozizoro/zurivedizoduvu.db");
    // Asks the database through the sqlite3 command, from outside the application. The count comes
    // back as text and is compared as text.
    const auto rows = [&] {
        return ::run("sqlite3", {database, "SELECT count(*) FROM captureHistoryRecord"});
    };
    // The second capture is requested once the first is in the table, so the two cannot overlap
    // and each step has one exact count to reach.
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(send(home, "zurivedizoduvu://capture/fullscreen"));
        ASSERT_TRUE(waitServing(
            app, [&] { return rows() == QString::number(i); }, 15000))
            << rows().toStdString() << logText(home).right(1500).toStdString();
    }
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/history"));
    ASSERT_TRUE(showing("Clear All History", ATSPI_ROLE_LABEL, 30000));
    // The storage rows close the pane: the wheel brings them into the window.
    const QRect window = windowGeometry("^History — Zelk Rovozizoro$");
    ASSERT_FALSE(window.isEmpty());
    // Wheel events go to what lies under the pointer, so it has to rest over the pane before
    // scrolling.
    xdotool({"mousemove", "--sync", QString::number(window.center().x() + 100),
             QString::number(window.center().y())});
    // Button 5 is one step of the wheel downwards. Twelve steps are sent without a look in
    // between; the wait below checks where they led.
    for (int i = 0; i < 12; ++i)
        xdotool({"click", "5"});
    // A control can be reported with a position outside the visible part of the window. Its centre
    // must lie inside, or the click that follows would hit something else.
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            const QList<QRect> at =
                accessibleExtents(app.processId(), "Clear All History", ATSPI_ROLE_PUSH_BUTTON);
            return !at.isEmpty() && window.contains(at.first().center());
        },
        15000));
    // A row's control carries the row's title as its name.
    clickNamed("Clear All History", ATSPI_ROLE_PUSH_BUTTON);
    // The confirmation's button has the shorter name, which keeps it apart from the row's button
    // behind it.
    clickNamed("Clear", ATSPI_ROLE_PUSH_BUTTON);
    // The place for trashed files under the user's data directory, as the freedesktop.org trash
    // specification lays it down.
    const QDir trash(home.filePath(".local/share/Trash/files"));
    EXPECT_TRUE(showing("Deleted 2 capture item(s)")) << logText(home).right(1500).toStdString();
    // The emptied table and the moved files are waited for together, as their order is not fixed
    // here. Two PNG files match the two captures made above.
    EXPECT_TRUE(waitServing(
        app, [&] { return rows() == "0" && trash.entryList({"*.png"}, QDir::Files).size() == 2; }, 10000))
        << rows().toStdString() << " " << trash.entryList().join(", ").toStdString();
    // With both files in the trash, none may be left in the export folder, which tells a move from
    // a copy.
    EXPECT_TRUE(QDir(exportFolder).entryList({"*.png"}, QDir::Files).isEmpty());
}

// Each test above runs once for either value, and the value becomes the readable ending of its
// name.
INSTANTIATE_TEST_SUITE_P(Compositing, SettingsPanesProcess, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "WithCompositor" : "WithoutCompositor";
                         });

} // namespace
