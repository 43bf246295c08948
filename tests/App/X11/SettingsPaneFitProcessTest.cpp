// Every pane of the settings window at its default size, in English, German and French, as an
// assistive tool reads it: each control has a name and lies where a person can reach it, inside
// the window's width (no pane scrolls sideways), and inside its height or below it where the pane
// scrolls down.
#include "AccessibleControls.h"
#include "ProcessTestSupport.h"
#include "SettingsProcessFixture.h"

#include "Features/Preferences/PreferencesTab.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "support/EnglishTexts.h"

#include <gtest/gtest.h>

namespace {

// Coordinates are relative to the screen, so rectangles of controls, scroll bars and the window
// can be compared with each other directly. A node without a component interface, or one whose
// extents cannot be read, gives a null QRect.
QRect extentsOf(AtspiAccessible* node) {
    GError* error = nullptr;
    QRect rect;
    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
        if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
            rect = QRect(r->x, r->y, r->width, r->height);
            g_free(r);
        }
        // The interface getter hands over a reference of its own, apart from the one held on
        // `node`.
        g_object_unref(component);
    }
    g_clear_error(&error);
    return rect;
}

// A failed call ends as an empty string, which faultsOf reports as a missing name. The returned
// text belongs to the caller; g_free accepts null.
QString nameOf(AtspiAccessible* node) {
    GError* error = nullptr;
    gchar* name = atspi_accessible_get_name(node, &error);
    g_clear_error(&error);
    const QString text = name ? QString::fromUtf8(name) : QString();
    g_free(name);
    return text;
}

// Roles a person operates or types into. Labels and other nodes give false, so readPane neither
// measures them nor asks for their names.
bool isControl(AtspiRole role) {
    switch (role) {
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_CHECK_BOX:
    case ATSPI_ROLE_RADIO_BUTTON:
    case ATSPI_ROLE_COMBO_BOX:
    case ATSPI_ROLE_SLIDER:
    case ATSPI_ROLE_SPIN_BUTTON:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
        return true;
    default:
        return false;
    }
}

struct Control {
    AtspiRole role;
    QString name;
    QRect rect;
};

// A default reading means that no fitting window was found. readPane starts a new one at each
// attempt, so nothing carries over from an earlier look.
struct PaneReading {
    bool found = false;
    QString title;
    QRect window;
    QList<Control> controls;
    QList<QRect> verticalBars, horizontalBars;
};

// Serves twice: readPane picks the settings window by it, and the test builds the expected English
// title with it.
const QString windowSuffix = QStringLiteral(" — Zelk Rovozizoro");

// The showing controls and scroll bars of the settings window, once its title is no longer
// `previous` (the pane before).
PaneReading readPane(qint64 pid, const QString& previous) {
    PaneReading reading;
    forEachApplication(pid, [&](AtspiAccessible* app) {
        GError* error = nullptr;
        // A failed count is -1, so the loop below does not run and the reading stays unfound.
        const int windows = atspi_accessible_get_child_count(app, &error);
        g_clear_error(&error);
        for (int i = 0; i < windows; ++i) {
            AtspiAccessible* window = atspi_accessible_get_child_at_index(app, i, &error);
            g_clear_error(&error);
            if (!window)
                continue;
            const QString title = nameOf(window);
            // The suffix leaves out the application's other windows, and the comparison with
            // `previous` keeps the last pane from being read as the new one while the route is
            // still being handled. For the first pane `previous` is empty and rules out nothing.
            if (title.endsWith(windowSuffix) && title != previous && hasState(window, ATSPI_STATE_SHOWING)) {
                reading.found = true;
                reading.title = title;
                reading.window = extentsOf(window);
                // Nothing below a node that does not show shows: the panes not chosen go unread.
                forEachAccessibleWhile(window, [&](AtspiAccessible* node) {
                    // Both flags are taken before the set is released. Without a set the node
                    // counts as not showing, so it is not recorded.
                    AtspiStateSet* states = atspi_accessible_get_state_set(node);
                    const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
                    const bool visible = states && atspi_state_set_contains(states, ATSPI_STATE_VISIBLE);
                    if (states)
                        g_object_unref(states);
                    if (!showing || !visible)
                        return showing;
                    const AtspiRole role = atspi_accessible_get_role(node, nullptr);
                    if (role == ATSPI_ROLE_SCROLL_BAR) {
                        // Shape decides the direction: 12x400 is a vertical bar, 400x12 a
                        // horizontal one, and a square bar counts as horizontal.
                        const QRect bar = extentsOf(node);
                        (bar.height() > bar.width() ? reading.verticalBars : reading.horizontalBars) << bar;
                    } else if (isControl(role)) {
                        reading.controls.append({role, nameOf(node), extentsOf(node)});
                    }
                    return true;
                });
            }
            g_object_unref(window);
        }
    });
    return reading;
}

// What is wrong with the pane as read: a sideways scroll bar, unnamed controls, and controls out
// of reach.
QStringList faultsOf(const PaneReading& pane) {
    QStringList faults;
    for (const QRect& bar : pane.horizontalBars)
        faults << QStringLiteral("a horizontal scroll bar at %1,%2 %3x%4")
                      .arg(bar.x())
                      .arg(bar.y())
                      .arg(bar.width())
                      .arg(bar.height());
    // A vertical bar relaxes the lower edge alone; the other three edges hold for scrolling panes
    // too.
    const bool scrollsDown = !pane.verticalBars.isEmpty();
    for (const Control& c : pane.controls) {
        const QString what = QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
                                 .arg(QString::fromUtf8(atspi_role_get_name(c.role)), c.name)
                                 .arg(c.rect.x())
                                 .arg(c.rect.y())
                                 .arg(c.rect.width())
                                 .arg(c.rect.height());
        if (c.name.trimmed().isEmpty())
            faults << QStringLiteral("no name: ") + what;
        // QRect's right edge is left + width - 1, so both comparisons include the edge. In a
        // window at x 100, 800 wide, the last column is 899: a control at 880 fits when 20 wide
        // and fails when 21 wide.
        const bool across = c.rect.left() >= pane.window.left() && c.rect.right() <= pane.window.right();
        const bool down =
            c.rect.top() >= pane.window.top() && (c.rect.bottom() <= pane.window.bottom() || scrollsDown);
        if (!across || !down)
            faults << QStringLiteral("out of the window %1: ")
                              .arg(QStringLiteral("%1,%2 %3x%4")
                                       .arg(pane.window.x())
                                       .arg(pane.window.y())
                                       .arg(pane.window.width())
                                       .arg(pane.window.height())) +
                          what;
        // Lying inside the window is not enough, as a bar may cover part of the control. One
        // shared pixel counts; touching edges do not.
        for (const QRect& bar : pane.verticalBars)
            if (bar.intersects(c.rect))
                faults << QStringLiteral("under a scroll bar: ") + what;
    }
    return faults;
}

// The test's own texts are English, whichever language the application is given.
ZR_TESTS_IN_ENGLISH();

// One language a test, so that the three readings of every pane spread over the suite's shards.
class SettingsPaneFit : public SettingsProcessFixture {
protected:
    void expectEveryPaneFits(const QString& language);
};

// Stores the language, starts the application, visits the panes one after another in the same
// process and ends it.
void SettingsPaneFit::expectEveryPaneFits(const QString& language) {
    {
        SCOPED_TRACE(language.toStdString());
        {
            // The language must be stored before the launch. The inner scope ends this store's
            // life before the application opens the same file.
            UserDefaults stored(defaultsPath);
            stored.set(AppLanguageManager::overrideKey, QVariantList{language});
            stored.synchronize();
        }
        QProcessEnvironment env = environmentFor(home, true);
        // Qt otherwise puts its controls on the accessibility bus only when the desktop reports an
        // assistive tool.
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        launch(env);
        // A fatal assertion inside launch returns from launch alone, so it has to be passed on
        // here.
        if (HasFatalFailure())
            return;

        QSize firstSize;
        QString previous;
        int translated = 0;
        for (PreferencesTab tab : allCases<PreferencesTab>()) {
            // The test itself runs in English.
            const QString english = PreferencesTabs::title(tab) + windowSuffix;
            SCOPED_TRACE(english.toStdString());
            ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://settings/%1").arg(toRaw(tab).toLower())));
            // Declared outside the wait, so that the last attempt serves both the failure message
            // and the checks.
            PaneReading pane;
            // The pane is read once its window names it and its controls stand still.
            QString last;
            const bool read = waitServing(
                app,
                [&] {
                    pane = readPane(app.processId(), previous);
                    QString now;
                    // Names and positions joined into one text, such as "Save10,20;". Two
                    // successive equal texts are needed, so a control still moving from y 20 to y
                    // 24 delays the reading. An empty pane would equal the empty `last` at once,
                    // hence the separate test for controls.
                    for (const Control& c : pane.controls)
                        now += QStringLiteral("%1%2,%3;").arg(c.name).arg(c.rect.x()).arg(c.rect.y());
                    const bool steady = pane.found && !pane.controls.isEmpty() && now == last;
                    last = now;
                    return steady;
                },
                30000);
            ASSERT_TRUE(read) << "the pane never showed: window " << (pane.found ? "found" : "missing")
                              << ", " << pane.controls.size() << " controls\n"
                              << logText(home).right(1500).toStdString();
            previous = pane.title;
            // A translated title may happen to read like the English one, so other languages are
            // counted over the panes instead of being checked pane by pane.
            if (language == QLatin1String("en"))
                EXPECT_EQ(pane.title, english);
            else
                translated += pane.title != english ? 1 : 0;
            if (!firstSize.isValid())
                firstSize = pane.window.size();
            EXPECT_EQ(pane.window.size(), firstSize) << "every pane in the one window size";
            // The faults are expected, not asserted, so one bad pane does not hide those after it.
            const QStringList faults = faultsOf(pane);
            EXPECT_TRUE(faults.isEmpty()) << pane.title.toStdString() << "\n"
                                          << faults.join(u'\n').toStdString();
        }
        if (language != QLatin1String("en")) {
            EXPECT_GE(translated, 8) << "the panes are shown in " << language.toStdString();
        }
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(10000));
    }
}

TEST_P(SettingsPaneFit, EveryControlOfEveryPaneIsNamedAndWithinReachInEnglish) {
    expectEveryPaneFits(QStringLiteral("en"));
}

TEST_P(SettingsPaneFit, EveryControlOfEveryPaneIsNamedAndWithinReachInGerman) {
    expectEveryPaneFits(QStringLiteral("de"));
}

TEST_P(SettingsPaneFit, EveryControlOfEveryPaneIsNamedAndWithinReachInFrench) {
    expectEveryPaneFits(QStringLiteral("fr"));
}

// The three tests run once for each value, and the value becomes a readable ending of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Compositing, SettingsPaneFit, ::testing::Values(false, true), [](const auto& test) {
    return test.param ? "WithCompositor" : "WithoutCompositor";
});

} // namespace
