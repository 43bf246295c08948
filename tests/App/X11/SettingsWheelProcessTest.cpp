// A wheel over the settings scrolls the pane: the pickers, steppers and sliders that pass under the
// pointer keep their values, in every pane, until a control has the keyboard focus.
#include "AccessibleControls.h"
#include "ProcessTestSupport.h"
#include "SettingsProcessFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr AtspiRole wheelControlRoles[] = {ATSPI_ROLE_COMBO_BOX, ATSPI_ROLE_SPIN_BUTTON, ATSPI_ROLE_SLIDER};

struct WheelControl {
    QRect extents;
    QString value; // a picker's name is its value; a stepper's or a slider's value is its number
};

// The pickers, steppers and sliders of the application's windows as AT-SPI reads them: those that
// show, or all of them (a pane's controls scrolled out of its window among them).
QList<WheelControl> wheelControls(qint64 pid, bool showingOnly = true) {
    QList<WheelControl> found;
    forEachApplication(pid, [&](AtspiAccessible* app) {
        // What does not show holds nothing that shows: left unread.
        forEachAccessibleWhile(app, [&](AtspiAccessible* node) {
            if (showingOnly && node != app && !hasState(node, ATSPI_STATE_SHOWING))
                return false;
            const AtspiRole role = atspi_accessible_get_role(node, nullptr);
            if (std::find(std::begin(wheelControlRoles), std::end(wheelControlRoles), role) ==
                std::end(wheelControlRoles))
                return true;
            WheelControl control;
            GError* error = nullptr;
            if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
                if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
                    control.extents = QRect(r->x, r->y, r->width, r->height);
                    g_free(r);
                }
                g_object_unref(component);
            }
            g_clear_error(&error);
            if (role == ATSPI_ROLE_COMBO_BOX) {
                if (gchar* name = atspi_accessible_get_name(node, &error)) {
                    control.value = QString::fromUtf8(name);
                    g_free(name);
                }
            } else if (AtspiValue* value = atspi_accessible_get_value_iface(node)) {
                control.value = QString::number(atspi_value_get_current_value(value, &error));
                g_object_unref(value);
            }
            g_clear_error(&error);
            found << control;
            return false;
        });
    });
    return found;
}

// The values of the controls in any order.
QStringList valuesOf(const QList<WheelControl>& controls) {
    QStringList values;
    for (const WheelControl& c : controls)
        values << c.value;
    values.sort();
    return values;
}

struct Pane {
    const char* route;
    const char* title;
    const char* choice = nullptr; // what shows the pane's controls: a storage choice, a sub-pane
    AtspiRole choiceRole = ATSPI_ROLE_INVALID;
};

class SettingsWheelProcess : public SettingsProcessFixture {
protected:
    QRect openPane(const Pane& pane) {
        EXPECT_TRUE(
            send(home, QStringLiteral("zurivedizoduvu://settings/%1").arg(QLatin1String(pane.route))));
        const QString title = QStringLiteral("^%1 — Zelk Rovozizoro$").arg(QLatin1String(pane.title));
        QRect window;
        waitServing(
            app,
            [&] {
                window = windowGeometry(title);
                return !window.isEmpty();
            },
            10000);
        if (pane.choice && !window.isEmpty()) {
            const QRect choice = awaitAccessible(app, QLatin1String(pane.choice), pane.choiceRole);
            EXPECT_FALSE(choice.isEmpty())
                << pane.choice << ": "
                << QStringList(accessibleNames(app.processId()).values()).join(" | ").toStdString();
            clickAt(choice.center());
        }
        return window;
    }
    // The pane's body, below the window's toolbar and right of its sidebar.
    static QRect paneArea(const QRect& window) { return window.adjusted(220, 60, -10, -10); }

    // Wheels the pane down with the pointer on one of its controls each step, until it no longer
    // moves: every control that passes on the way lies under the pointer for a step.
    void wheelDownOverControls(const QRect& window, int wheelButton = 5) {
        const QRect area = paneArea(window);
        for (int step = 0; step < 40; ++step) {
            QPoint at(area.center().x(), area.center().y());
            for (const WheelControl& c : wheelControls(app.processId()))
                if (area.contains(c.extents.center())) {
                    at = c.extents.center();
                    break;
                }
            xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
            const QImage before = screenArea(area);
            xdotool({"click", QString::number(wheelButton)});
            if (!awaitScreenChange(area, before))
                return; // at its end, and nothing under the pointer took the wheel
        }
    }
};

// Each pane with a picker, a stepper or a slider, scrolled to its end and back with the pointer on
// its controls.
TEST_P(SettingsWheelProcess, AWheelScrollsEveryPaneAndChangesNoSetting) {
    launch(environmentFor(home, true));
    const Pane panes[] = {{"general", "General"},
                          {"capture", "Capture", "Rovozizoro"},
                          {"capture", "Capture", "Recording"},
                          {"annotate", "Annotate"},
                          {"quickAccess", "Quick Access"},
                          {"history", "History"},
                          {"cloud", "Cloud", "Your own storage", ATSPI_ROLE_RADIO_BUTTON},
                          {"advanced", "Advanced"}};
    for (const Pane& pane : panes) {
        SCOPED_TRACE(QStringLiteral("%1 %2")
                         .arg(QLatin1String(pane.route), QLatin1String(pane.choice ? pane.choice : ""))
                         .toStdString());
        const QRect window = openPane(pane);
        ASSERT_FALSE(window.isEmpty()) << logText(home).right(1500).toStdString();
        QList<WheelControl> before;
        ASSERT_TRUE(waitServing(
            app,
            [&] {
                before = wheelControls(app.processId(), false);
                return !before.isEmpty();
            },
            10000))
            << "the pane has no picker, stepper or slider";
        wheelDownOverControls(window, 5);
        wheelDownOverControls(window, 4);
        EXPECT_EQ(valuesOf(wheelControls(app.processId(), false)), valuesOf(before));
    }
}

// The Cloud pane's provider passes under the pointer as the pane scrolls and stays AWS S3; a click
// gives it the keyboard focus, and then the wheel is its own.
TEST_P(SettingsWheelProcess, TheCloudProviderTakesTheWheelOnlyOnceFocused) {
    launch(environmentFor(home, true));
    const QRect window = openPane({"cloud", "Cloud", "Your own storage", ATSPI_ROLE_RADIO_BUTTON});
    ASSERT_FALSE(window.isEmpty()) << logText(home).right(1500).toStdString();
    QRect provider = awaitAccessible(app, QStringLiteral("AWS S3"), ATSPI_ROLE_COMBO_BOX);
    ASSERT_FALSE(provider.isEmpty());
    // The pointer rests on the provider's row, and the pane scrolls beneath it.
    xdotool({"mousemove", "--sync", QString::number(provider.center().x()),
             QString::number(provider.center().y())});
    const QRect area = paneArea(window);
    const QImage top = screenArea(area);
    xdotool({"click", "--repeat", "3", "5"});
    EXPECT_TRUE(awaitScreenChange(area, top, 3000)) << "the pane did not scroll";
    EXPECT_FALSE(awaitAccessible(app, QStringLiteral("AWS S3"), ATSPI_ROLE_COMBO_BOX).isEmpty());
    for (const char* other : {"Cloudflare R2", "Google Drive"})
        EXPECT_TRUE(accessibleExtents(app.processId(), QLatin1String(other), ATSPI_ROLE_COMBO_BOX).isEmpty())
            << other;
    // Back to the top, with the pointer beside the controls.
    xdotool({"mousemove", "--sync", QString::number(area.left() + 10), QString::number(area.center().y())});
    const QImage scrolled = screenArea(area);
    xdotool({"click", "--repeat", "6", "4"});
    awaitScreenChange(area, scrolled);

    // Focused by a click (its list opens and Escape closes it), the picker takes the wheel.
    provider = awaitAccessible(app, QStringLiteral("AWS S3"), ATSPI_ROLE_COMBO_BOX);
    ASSERT_FALSE(provider.isEmpty());
    clickAt(provider.center());
    ASSERT_TRUE(waitServing(
        app, [&] { return !shownListItems(app.processId(), QStringLiteral("Cloudflare R2")).isEmpty(); },
        5000));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitServing(
        app,
        [&] { return accessibleHasFocus(app.processId(), QStringLiteral("AWS S3"), ATSPI_ROLE_COMBO_BOX); },
        5000));
    xdotool({"mousemove", "--sync", QString::number(provider.center().x()),
             QString::number(provider.center().y())});
    xdotool({"click", "5"});
    EXPECT_FALSE(awaitAccessible(app, QStringLiteral("Cloudflare R2"), ATSPI_ROLE_COMBO_BOX).isEmpty())
        << "the focused picker did not take the wheel";
}

INSTANTIATE_TEST_SUITE_P(Compositing, SettingsWheelProcess, ::testing::Values(false),
                         [](const auto&) { return "bare"; });

} // namespace
