#include "App/X11/AccessibleControls.h"
#include "App/X11/SettingsProcessFixture.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/ShortcutConfig.h"
#include "Services/Configuration/SimpleTOMLParser.h"
#include "Services/Shortcuts/GlobalShortcutKind.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "support/PeerSkip.h"

#include <QProcess>
#include <QRect>
#include <gtest/gtest.h>

#include <atspi/atspi.h>
#include <xcb/xcb.h>

using namespace ModifierBits;

namespace {

// What an assistive tool reads of one control of the application: where it is, its description
// and whether it is checked.
struct PaneControl {
    QRect extents;
    QString description;
    bool checked = false;
    bool found = false;
};

bool shortcutPaneFind(AtspiAccessible* node, AtspiRole role, const QString& name, int depth,
                      PaneControl& out) {
    GError* error = nullptr;
    bool match = false;
    if (atspi_accessible_get_role(node, &error) == role) {
        gchar* n = atspi_accessible_get_name(node, &error);
        match = n && QString::fromUtf8(n) == name;
        g_free(n);
    }
    g_clear_error(&error);
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool showing = depth < 2 || atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (match && showing) {
        out.found = true;
        out.checked = atspi_state_set_contains(states, ATSPI_STATE_CHECKED);
        gchar* d = atspi_accessible_get_description(node, &error);
        out.description = d ? QString::fromUtf8(d) : QString();
        g_free(d);
        g_clear_error(&error);
        if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
            if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
                out.extents = QRect(r->x, r->y, r->width, r->height);
                g_free(r);
            }
            g_clear_error(&error);
            g_object_unref(component);
        }
    }
    g_object_unref(states);
    if (out.found)
        return true;
    const int count = showing && depth < 30 ? atspi_accessible_get_child_count(node, &error) : 0;
    g_clear_error(&error);
    for (int i = 0; i < count && !out.found; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &error);
        g_clear_error(&error);
        if (child) {
            shortcutPaneFind(child, role, name, depth + 1, out);
            g_object_unref(child);
        }
    }
    return out.found;
}

PaneControl shortcutPaneControl(qint64 pid, AtspiRole role, const QString& name) {
    PaneControl out;
    forEachApplication(pid, [&](AtspiAccessible* app) {
        if (!out.found)
            shortcutPaneFind(app, role, name, 0, out);
    });
    return out;
}

// Another X client that holds a combination on the root window, as a desktop daemon would.
struct OtherKeyHolder {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool grab(std::uint8_t keycode, std::uint16_t modifiers) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_generic_error_t* e =
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC));
        std::free(e);
        return !e;
    }
    ~OtherKeyHolder() { xcb_disconnect(c); }
};

class ShortcutsPaneProcess : public SettingsProcessFixture {
protected:
    void TearDown() override {
        xdotool({"keyup", "Super_L", "Shift_L", "Alt_L", "Control_L"});
        SettingsProcessFixture::TearDown();
    }

    // The application with its Shortcuts pane open and in front.
    void openPane() {
        ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
        ASSERT_TRUE(send(home, "zurivedizoduvu://settings/shortcuts"));
        ASSERT_TRUE(waitServing(
            app,
            [&] {
                window =
                    run("xdotool", {"search", "--onlyvisible", "--name", "^Shortcuts — Zelk Rovozizoro$"})
                        .section(u'\n', 0, 0);
                return !window.isEmpty();
            },
            15000))
            << logText(home).toStdString();
        xdotool({"windowactivate", "--sync", window});
    }
    PaneControl await(AtspiRole role, const QString& name) {
        PaneControl found;
        waitServing(
            app,
            [&] {
                found = shortcutPaneControl(app.processId(), role, name);
                return found.found && !found.extents.isEmpty();
            },
            10000);
        return found;
    }
    // The control once it describes itself so (its current reading after 10 s).
    PaneControl awaitDescription(AtspiRole role, const QString& name, const QString& description) {
        PaneControl found;
        waitServing(
            app,
            [&] {
                found = shortcutPaneControl(app.processId(), role, name);
                return found.found && found.description == description;
            },
            10000);
        return found;
    }
    // A click reaches the pane before any key sent after it: nothing to wait for.
    void click(const PaneControl& control) { clickAt(control.extents.center()); }
    // Clicks the recorder button of the row titled `title`, which starts recording.
    void record(const QString& title) {
        const PaneControl button = await(ATSPI_ROLE_PUSH_BUTTON, title);
        ASSERT_TRUE(button.found) << title.toStdString();
        click(button);
    }
    void keys(const QString& combination) { xdotool({"key", "--clearmodifiers", combination}); }
    // How often the application has taken the keys `keys` (as "Super Shift A") for `kind` from the
    // X server: a recording row gives the hot keys back this way when it ends.
    int registrations(const QString& kind, const QString& keys) {
        return int(logText(home).count(QStringLiteral("Registered shortcut %1: %2").arg(kind, keys)));
    }
    bool awaitRegistrations(const QString& kind, const QString& keys, int count) {
        return waitServing(
            app, [&] { return registrations(kind, keys) >= count; }, 10000);
    }
    std::optional<ShortcutConfig> stored(GlobalShortcutKind kind) {
        UserDefaults defaults(defaultsPath);
        if (defaults.optionalStringArray(KeyboardShortcutManager::clearedKey)
                .value_or(QStringList())
                .contains(toRaw(kind)))
            return std::nullopt;
        return ShortcutConfig::fromJson(defaults.data(GlobalShortcutKinds::defaultsKey(kind)));
    }
    int areaCaptures() { return int(logText(home).count("Inline area annotate flow started")); }
    QStringList pngs() const { return QDir(exportFolder).entryList({"*.png"}, QDir::Files); }
    // Super+Shift+A opened the area overlay; Escape closes it again, once the overlay takes the
    // keys, and the next key waits until it has gone with its grab.
    bool areaShortcutFires() {
        const int before = areaCaptures();
        keys("super+shift+a");
        if (!waitServing(
                app, [&] { return areaCaptures() > before; }, 5000))
            return false;
        if (!waitServing(
                app, [&] { return inlineOverlayShown(logText(home)); }, 10000))
            return false;
        const qsizetype ended = logText(home).count("Inline area annotate ended");
        keys("Escape");
        return waitServing(
            app, [&] { return logText(home).count("Inline area annotate ended") > ended && inputIsFree(); },
            10000);
    }

    QString window;
};

} // namespace

// A combination recorded on its row is stored and works at once.
TEST_P(ShortcutsPaneProcess, RecordedShortcutFires) {
    ASSERT_NO_FATAL_FAILURE(openPane());
    record("Capture Fullscreen");
    keys("super+shift+9");
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            return stored(GlobalShortcutKind::fullscreen) == ShortcutConfig{25, command | shift};
        },
        5000))
        << logText(home).toStdString();
    ASSERT_TRUE(awaitRegistrations("fullscreen", "Super Shift 9", 1)) << logText(home).toStdString();
    keys("super+shift+9");
    EXPECT_TRUE(waitServing(
        app, [&] { return pngs().size() == 1; }, 10000))
        << logText(home).toStdString();
}

// While a row records no hot key fires; Escape ends recording and they work again.
TEST_P(ShortcutsPaneProcess, RecordingSuspendsTheHotKeys) {
    ASSERT_NO_FATAL_FAILURE(openPane());
    ASSERT_TRUE(areaShortcutFires()) << logText(home).toStdString();
    xdotool({"windowactivate", "--sync", window});
    record("Application Capture");
    const int before = areaCaptures();
    const int registered = registrations("area", "Super Shift A");
    // The area hot key's own keys: refused, and the row goes on recording.
    keys("super+shift+a");
    EXPECT_EQ(awaitDescription(ATSPI_ROLE_PUSH_BUTTON, "Application Capture", "Already used by Rovozizoro.")
                  .description,
              "Already used by Rovozizoro.");
    EXPECT_EQ(areaCaptures(), before);
    keys("super+shift+a");
    // Escape, which comes after those keys, ends the recording and gives the hot keys back.
    keys("Escape");
    ASSERT_TRUE(awaitRegistrations("area", "Super Shift A", registered + 1)) << logText(home).toStdString();
    EXPECT_EQ(areaCaptures(), before);
    EXPECT_TRUE(areaShortcutFires()) << logText(home).toStdString();
}

// Closing the window while a row still records after a refusal brings the hot keys back.
TEST_P(ShortcutsPaneProcess, ClosingTheWindowEndsTheRecording) {
    ASSERT_NO_FATAL_FAILURE(openPane());
    record("Application Capture");
    const int registered = registrations("area", "Super Shift A");
    keys("super+shift+a");
    EXPECT_EQ(awaitDescription(ATSPI_ROLE_PUSH_BUTTON, "Application Capture", "Already used by Rovozizoro.")
                  .description,
              "Already used by Rovozizoro.");
    EXPECT_EQ(areaCaptures(), 0);
    xdotool({"windowactivate", "--sync", window});
    keys("alt+F4");
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            return run("xdotool", {"search", "--onlyvisible", "--name", "^Shortcuts — Zelk Rovozizoro$"})
                .isEmpty();
        },
        5000));
    ASSERT_TRUE(awaitRegistrations("area", "Super Shift A", registered + 1)) << logText(home).toStdString();
    EXPECT_TRUE(areaShortcutFires()) << logText(home).toStdString();
}

// The keys Rovozizoro holds are refused for another row; neither store changes.
TEST_P(ShortcutsPaneProcess, DuplicateIsRefused) {
    ASSERT_NO_FATAL_FAILURE(openPane());
    record("Capture Fullscreen");
    keys("super+shift+a");
    EXPECT_EQ(awaitDescription(ATSPI_ROLE_PUSH_BUTTON, "Capture Fullscreen", "Already used by Rovozizoro.")
                  .description,
              "Already used by Rovozizoro.");
    EXPECT_EQ(stored(GlobalShortcutKind::fullscreen), std::nullopt);
    EXPECT_EQ(stored(GlobalShortcutKind::area), ShortcutConfig::defaultArea);
    EXPECT_TRUE(areaShortcutFires());
}

// Keys another X client holds show on their row as not registered.
TEST_P(ShortcutsPaneProcess, KeysHeldByAnotherClientShowAsNotRegistered) {
    OtherKeyHolder holder;
    // Super+Shift+8: keycode 17, Shift and Mod4.
    ASSERT_TRUE(holder.grab(17, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4));
    {
        UserDefaults defaults(defaultsPath);
        defaults.set(GlobalShortcutKinds::defaultsKey(GlobalShortcutKind::activeWindow),
                     ShortcutConfig{28, command | shift}.toJson());
        defaults.synchronize();
    }
    ASSERT_NO_FATAL_FAILURE(openPane());
    EXPECT_EQ(await(ATSPI_ROLE_PUSH_BUTTON, "Capture Active Window").description,
              "Shortcut Taken by Another Application")
        << logText(home).toStdString();
    // A row without an issue describes itself by the keys it holds.
    EXPECT_EQ(await(ATSPI_ROLE_PUSH_BUTTON, "Rovozizoro").description, "Super+Shift+A");
}

// A section reset binds its defaults at once; a row's switch takes its hot key away and back.
TEST_P(ShortcutsPaneProcess, SectionResetAndRowSwitch) {
    ASSERT_NO_FATAL_FAILURE(openPane());
    // A first launch leaves the full-screen key unbound.
    ASSERT_EQ(stored(GlobalShortcutKind::fullscreen), std::nullopt);
    const PaneControl reset = await(ATSPI_ROLE_PUSH_BUTTON, "Reset Capture Shortcuts");
    ASSERT_TRUE(reset.found);
    click(reset);
    ASSERT_TRUE(waitServing(
        app, [&] { return stored(GlobalShortcutKind::fullscreen) == ShortcutConfig::defaultFullscreen; },
        5000));
    ASSERT_TRUE(awaitRegistrations("fullscreen", "Super Shift 3", 1)) << logText(home).toStdString();
    keys("super+shift+3");
    EXPECT_TRUE(waitServing(
        app, [&] { return pngs().size() == 1; }, 10000))
        << logText(home).toStdString();

    xdotool({"windowactivate", "--sync", window});
    const PaneControl areaSwitch = await(ATSPI_ROLE_CHECK_BOX, "Rovozizoro enabled");
    ASSERT_TRUE(areaSwitch.found && areaSwitch.checked);
    click(areaSwitch);
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            return !shortcutPaneControl(app.processId(), ATSPI_ROLE_CHECK_BOX, "Rovozizoro enabled").checked;
        },
        5000));
    // Its in-overlay key row rests with it.
    EXPECT_FALSE(await(ATSPI_ROLE_CHECK_BOX, "Application Capture enabled").checked);
    EXPECT_FALSE(areaShortcutFires());
    xdotool({"windowactivate", "--sync", window});
    // The switch binds the key again through the settings' change signal: press it only once the
    // registration says the key is held, or a loaded machine presses it before.
    const qsizetype held = logText(home).count("area=Super Shift A[registered]");
    click(await(ATSPI_ROLE_CHECK_BOX, "Rovozizoro enabled"));
    ASSERT_TRUE(waitServing(
        app, [&] { return logText(home).count("area=Super Shift A[registered]") > held; }, 10000))
        << logText(home).toStdString();
    EXPECT_TRUE(areaShortcutFires()) << logText(home).toStdString();
}

// Rows far down the pane: an editor tool's one key and a card action's shortcut, each checked
// against its neighbours before it is stored.
TEST_P(ShortcutsPaneProcess, ToolKeyAndCardShortcutAreRecorded) {
    ASSERT_NO_FATAL_FAILURE(openPane());
    const QString geometry = run("xdotool", {"getwindowgeometry", "--shell", window});
    const auto value = [&](const char* name) {
        for (const QString& line : geometry.split(u'\n'))
            if (line.startsWith(QLatin1String(name) + u'='))
                return line.section(u'=', 1).toInt();
        return 0;
    };
    const QRect frame(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    // Scrolls the form with the wheel until the control is on screen, then clicks it. Reading the
    // tree is slow: one reading before and after a few notches tells how far a notch goes.
    const QRect visible = frame.adjusted(0, 60, 0, -80);
    // Turns the wheel and returns the control once it has moved and come to rest; a control that
    // stays put for 3 s sits at the end of the form. A loaded machine can take long over a scroll.
    const auto wheel = [&](int notches, AtspiRole role, const QString& name, const PaneControl& before) {
        if (notches == 0)
            return before;
        xdotool({"click", "--repeat", QString::number(std::abs(notches)), "--delay", "15",
                 notches > 0 ? "5" : "4"});
        PaneControl now = before;
        waitServing(
            app,
            [&] {
                // Moved, and read twice at the same place: the notches have all arrived.
                const PaneControl next = shortcutPaneControl(app.processId(), role, name);
                const bool settled =
                    next.found && next.extents != before.extents && next.extents == now.extents;
                now = next;
                return settled;
            },
            3000);
        return now;
    };
    const auto scrollToAndClick = [&](AtspiRole role, const QString& name) {
        const QPoint over = frame.center() + QPoint(100, 0);
        xdotool({"mousemove", QString::number(over.x()), QString::number(over.y())});
        PaneControl c = shortcutPaneControl(app.processId(), role, name);
        for (int attempt = 0; attempt < 6 && c.found && !visible.contains(c.extents); ++attempt) {
            const int direction = c.extents.center().y() > visible.center().y() ? 1 : -1;
            const PaneControl moved = wheel(3 * direction, role, name, c);
            const double perNotch = std::abs(moved.extents.center().y() - c.extents.center().y()) / 3.0;
            c = moved;
            if (perNotch < 1)
                break; // at the end of the form
            if (!visible.contains(c.extents))
                c = wheel(int((c.extents.center().y() - visible.center().y()) / perNotch), role, name, c);
        }
        if (!c.found || !visible.contains(c.extents))
            return false;
        click(c);
        return true;
    };

    ASSERT_TRUE(scrollToAndClick(ATSPI_ROLE_PUSH_BUTTON, "Oval"));
    keys("r");
    EXPECT_EQ(awaitDescription(ATSPI_ROLE_PUSH_BUTTON, "Oval", "Already used by Rectangle.").description,
              "Already used by Rectangle.");
    ASSERT_TRUE(scrollToAndClick(ATSPI_ROLE_PUSH_BUTTON, "Oval"));
    keys("q");
    EXPECT_TRUE(waitServing(
        app, [&] { return UserDefaults(defaultsPath).string("annotate.shortcut.oval") == "q"; }, 5000));

    // Ctrl+C over a card is the Copy action's.
    ASSERT_TRUE(scrollToAndClick(ATSPI_ROLE_PUSH_BUTTON, "Edit"));
    keys("ctrl+c");
    EXPECT_EQ(awaitDescription(ATSPI_ROLE_PUSH_BUTTON, "Edit", "Already used by Copy.").description,
              "Already used by Copy.");
    ASSERT_TRUE(scrollToAndClick(ATSPI_ROLE_PUSH_BUTTON, "Edit"));
    keys("ctrl+alt+j");
    EXPECT_TRUE(waitServing(
        app,
        [&] {
            return ShortcutConfig::fromJson(
                       UserDefaults(defaultsPath).data("quickAccess.action.shortcut.edit")) ==
                   ShortcutConfig{38, command | option};
        },
        5000));
}

// The master switch asks first; after Disable no hot key fires and config.toml says so.
TEST_P(ShortcutsPaneProcess, MasterSwitchTurnsEveryHotKeyOff) {
    ASSERT_NO_FATAL_FAILURE(openPane());
    const PaneControl master = await(ATSPI_ROLE_CHECK_BOX, "Enable Shortcuts");
    ASSERT_TRUE(master.found && master.checked);
    click(master);
    const PaneControl disable = await(ATSPI_ROLE_PUSH_BUTTON, "Disable");
    ASSERT_TRUE(disable.found) << logText(home).toStdString();
    click(disable);
    ASSERT_TRUE(waitServing(
        app, [&] { return UserDefaults(defaultsPath).optionalBool("shortcutsEnabled") == false; }, 5000));
    EXPECT_FALSE(await(ATSPI_ROLE_CHECK_BOX, "Enable Shortcuts").checked);
    EXPECT_FALSE(areaShortcutFires());
    // The configuration file follows the settings after its debounce.
    const QString config = home.filePath(".config/zelk-screenshot/config.toml");
    const auto fileSaysOff = [&] {
        const auto document = SimpleTOMLParser::parse(QString::fromUtf8(readTestFile(config)));
        if (!document)
            return false;
        const auto enabled = document->value("shortcuts", "enabled");
        return enabled && enabled->boolValue() == false;
    };
    EXPECT_TRUE(waitServing(app, fileSaysOff, 15000)) << readTestFile(config).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Compositing, ShortcutsPaneProcess, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "WithCompositor" : "WithoutCompositor";
                         });
