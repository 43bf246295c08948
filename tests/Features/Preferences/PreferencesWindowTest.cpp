#include "Features/Preferences/Components/SettingRow.h"
#include "Features/Preferences/PreferencesNavigationState.h"
#include "Features/Preferences/PreferencesPaneRegistry.h"
#include "Features/Preferences/PreferencesView.h"
#include "Features/Preferences/PreferencesWindowController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Appearance/ThemeManager.h"
#include "support/EnglishTexts.h"
#include "support/FakeSystemAppearance.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

ZR_TESTS_IN_ENGLISH();

namespace {

using P = PreferencesTab;

// Panes are labels naming their tab; the test counts how many were made and which still exist.
class SettingsWindowTest : public ::testing::Test {
protected:
    TempHome home;
    // Each of these members needs the one above it: the store takes its path from home, and
    // navigation reads the store when it is constructed.
    UserDefaults defaults{home.filePath("d.json")};
    PreferencesNavigationState navigation{defaults};
    PreferencesPaneRegistry registry;
    RecordingLogger logger;
    int panesMade = 0;
    // A QPointer turns null when its widget is destroyed, so the list keeps one entry for each
    // pane ever made and still tells which are alive.
    QList<QPointer<QWidget>> panes;

    void SetUp() override {
        // Only these five tabs get a factory. Others, such as permissions and about, count as
        // absent from the build, which later tests rely on.
        for (const P tab : {P::general, P::capture, P::history, P::cloud, P::advanced}) {
            // The lambda keeps a pointer to the fixture, so it may be called only while the
            // fixture lives. The tab is copied, since the loop variable is gone by then.
            registry.registerPane(tab, [this, tab] {
                ++panesMade;
                auto* pane = new QLabel(toRaw(tab));
                panes << pane;
                return pane;
            });
        }
    }

    // Gives an empty string when there is no pane or it is not a label, so a comparison fails
    // instead of crashing.
    static QString shown(PreferencesView& view) {
        auto* label = qobject_cast<QLabel*>(view.currentPane());
        return label ? label->text() : QString();
    }
    static QListWidgetItem* row(PreferencesView& view, const QString& title) {
        const auto found = view.sidebar()->findItems(title, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    static void click(PreferencesView& view, const QString& title) {
        QListWidgetItem* item = row(view, title);
        // ASSERT_TRUE leaves only this helper, not the test that called it; the test goes on with
        // the failure recorded.
        ASSERT_TRUE(item) << title.toStdString();
        const QRect r = view.sidebar()->visualItemRect(item);
        // visualItemRect answers in viewport coordinates, so the click goes to the viewport and
        // not to the list widget itself.
        QTest::mouseClick(view.sidebar()->viewport(), Qt::LeftButton, {}, r.center());
    }
    int livePanes() const {
        return int(std::count_if(panes.begin(), panes.end(),
                                 [](const QPointer<QWidget>& p) { return !p.isNull(); }));
    }
};

TEST_F(SettingsWindowTest, OneWindowAtTheRequestedPaneTitledByIt) {
    PreferencesWindowController controller(navigation, registry);
    QWidget* window = controller.show(P::advanced);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), PreferencesWindowController::defaultContentSize);
    EXPECT_EQ(window->minimumSize(), PreferencesWindowController::minimumContentSize);
    EXPECT_EQ(window->windowTitle(), "Advanced — Zelk Rovozizoro");
    EXPECT_EQ(shown(*controller.view()), "advanced");

    // A second show returns the same window and moves it to the new tab, title included.
    EXPECT_EQ(controller.show(P::general), window);
    EXPECT_EQ(window->windowTitle(), "General — Zelk Rovozizoro");
    window->close();
    EXPECT_FALSE(window->isVisible());
    // Without a tab, show keeps the current one, so general is still there after closing.
    EXPECT_EQ(controller.show(), window) << "closing keeps the window";
    EXPECT_EQ(shown(*controller.view()), "general");
}

TEST_F(SettingsWindowTest, SidebarListsOnlyBuiltPanesInTheirGroups) {
    PreferencesView view(navigation, registry);
    QStringList rows;
    // Rows with no item flags are the separators between groups and are written as "|".
    for (int i = 0; i < view.sidebar()->count(); ++i)
        rows << (view.sidebar()->item(i)->flags() == Qt::NoItemFlags ? "|" : view.sidebar()->item(i)->text());
    EXPECT_EQ(rows, (QStringList{"General", "|", "Capture", "History", "|", "Cloud", "Advanced"}));
    EXPECT_EQ(view.sidebar()->parentWidget()->width(), PreferencesView::fixedSidebarWidth);
    EXPECT_EQ(view.sidebar()->accessibleName(), "Settings categories");
}

// The sidebar, Back and Forward as a person uses them; only the pane shown exists.
TEST_F(SettingsWindowTest, NavigationThroughTheWindowsOwnControls) {
    PreferencesWindowController controller(navigation, registry);
    // Shortcuts reach only an active window, so the key clicks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.show()));
    PreferencesView& view = *controller.view();
    QToolButton* back = view.backButton();
    QToolButton* forward = view.forwardButton();
    EXPECT_EQ(back->toolTip(), "Back (Ctrl+[)");
    EXPECT_EQ(forward->toolTip(), "Forward (Ctrl+])");
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    // The row already shown changes nothing.
    click(view, "General");
    EXPECT_TRUE(navigation.backStack().isEmpty());
    EXPECT_EQ(panesMade, 1);

    click(view, "Capture");
    click(view, "History");
    EXPECT_EQ(shown(view), "history");
    EXPECT_EQ(livePanes(), 1);
    EXPECT_TRUE(back->isEnabled());

    // The shortcut goes from History to Capture and the button from Capture to General, so both
    // ways back are used.
    QTest::keyClick(controller.window(), Qt::Key_BracketLeft, Qt::ControlModifier);
    back->click();
    EXPECT_EQ(shown(view), "general");
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());
    EXPECT_TRUE(row(view, "General")->isSelected());

    // A new choice empties the forward history; Back leads to where it came from.
    click(view, "Cloud");
    EXPECT_FALSE(forward->isEnabled());
    QTest::keyClick(controller.window(), Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(shown(view), "cloud") << "Ctrl+] with nothing ahead does nothing";
    back->click();
    EXPECT_EQ(shown(view), "general");

    // A pane chosen again is built afresh.
    EXPECT_EQ(panesMade, 7);
    // The seven panes made were General, Capture, History, Capture, General, Cloud and General;
    // leaving a tab destroyed its pane each time, so one is left.
    EXPECT_EQ(livePanes(), 1);
}

TEST_F(SettingsWindowTest, PanesThisBuildLacksSelectGeneral) {
    // Starting at cloud makes the fall to general a visible change; from general the test would
    // pass even if nothing happened.
    navigation.select(P::cloud);
    PreferencesWindowController controller(navigation, registry);
    controller.show(P::permissions);
    EXPECT_EQ(navigation.selectedTab(), P::general);
    EXPECT_EQ(shown(*controller.view()), "general");
    const auto entries = logger.entries("Requested feature is not part of this build");
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(entries.front().context);
    EXPECT_EQ(entries.front().context->value("feature"), "permissions");

    // A pane remembered from a build that had it.
    defaults.set(PreferencesTabs::lastSelectedKey, "about");
    PreferencesNavigationState remembered(defaults);
    PreferencesView view(remembered, registry);
    // Building the view corrects the navigation state itself, not only the pane it shows.
    EXPECT_EQ(remembered.selectedTab(), P::general);
    EXPECT_EQ(shown(view), "general");
}

// The appearance setting recolours the open window at once, rows and their symbols included.
TEST_F(SettingsWindowTest, AppearanceChangeRecoloursTheOpenWindow) {
    FakeSystemAppearance system(ColorScheme::light);
    ThemeManager theme(defaults, system);
    SettingRow* row = nullptr;
    // This replaces the label factory from SetUp for the same tab. It must come before the view,
    // which builds its first pane in its constructor and so fills row.
    registry.registerPane(P::general, [&] {
        row = new SettingRow("gearshape", "Title", QString("Description"), std::nullopt, nullptr);
        return row;
    });
    PreferencesView view(navigation, registry, &theme);
    view.resize(800, 620);
    ASSERT_TRUE(row);
    // Colour and image are copied out now, because the same widgets are repainted in place by the
    // change below.
    const QColor lightText = row->descriptionLabel()->palette().color(QPalette::WindowText);
    const QImage lightIcon = row->iconLabel()->pixmap().toImage();

    // The system stays light here, so the dark colours come from the setting alone.
    theme.setPreferredAppearance(AppearanceMode::dark);
    EXPECT_LT(view.palette().color(QPalette::Window).lightness(), 80);
    EXPECT_GT(row->descriptionLabel()->palette().color(QPalette::WindowText).lightness(),
              lightText.lightness());
    EXPECT_NE(row->iconLabel()->pixmap().toImage(), lightIcon);

    // The opposite pairing: the system turns dark and the setting asks for light, and the setting
    // wins again.
    system.setColorScheme(ColorScheme::dark);
    theme.setPreferredAppearance(AppearanceMode::light);
    EXPECT_GT(view.palette().color(QPalette::Window).lightness(), 150);
}

} // namespace
