/*
 * Walks the paged onboarding in real X11 windows, with keys and clicks sent by xdotool, and
 * measures the layout of the shortcuts page. Services are replaced by callbacks that answer at
 * once, so only the window system and the slides take time. Input reaches the window later than
 * the call that sends it, so the tests wait for a visible result or a handled event before the
 * next step. The walk runs with and without a compositor, the layout test in three languages.
 */
#include "../OnboardingTestEnvironment.h"
#include "Features/Onboarding/Components/DiagnosticsOptInView.h"
#include "Features/Onboarding/Components/ShortcutsView.h"
#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/ZelkOnboardingWindowController.h"
#include "Features/Splash/SplashOnboardingRootView.h"
#include "Features/Splash/SplashWindow.h"
#include "Features/Splash/SplashWindowController.h"
#include "support/TestCompositor.h"
#include "support/WaitUntil.h"
#include "support/XdotoolGestures.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <algorithm>

namespace {

using S = SplashScreen;
using P = PermissionsView;

// The whole paged flow in a real window on the test display, walked with keys and clicks.
class OnboardingFlowX11 : public OnboardingTestEnvironment, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter is already set when the fixture is constructed, so it can be used in a member
    // initialiser.
    TestCompositor compositor{GetParam()};
    ZelkOnboardingWindowController panel{{}};
    int shortcutsEnabled = 0;
    int relaunches = 0;
    // Declared last and so destroyed first: the controller goes before the panel and the
    // compositor, and before the defaults and languages of the base class, which it works with.
    std::unique_ptr<SplashWindowController> splash;

    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so nothing is sent to a
        // display that is not ready.
        ASSERT_TRUE(compositor.isReady());
        SplashOnboardingRootView::Services pages;
        pages.languages = &languages;
        // The first answer says that no access is needed, so Return on this page goes straight on
        // and the grant below is not required.
        pages.configAccess = {[] { return false; },
                              [] { return QStringLiteral("/home/u/.config/zelk-screenshot"); },
                              [](const QString&, std::function<void(ZelkConfigurationGrantAnswer)> answered) {
                                  answered(ZelkConfigurationGrantAnswer{});
                              }};
        pages.permissions.read = [](auto done) {
            done(P::Snapshot{P::ScreenRecording::granted, true, true, false, true,
                             P::Notifications::unavailable});
        };
        // The first callback answers whether the shortcuts clash. False lets the page be accepted
        // with one Return; the layout test below answers true to get the card.
        pages.shortcuts = {[] { return false; },
                           [] {},
                           [](GlobalShortcutKind) {
                               return QStringList{"Shift", "Super", "3"};
                           },
                           {}};
        pages.enableShortcuts = [this] { ++shortcutsEnabled; };
        pages.captureShortcuts = [] { return QStringList{"Shift Super 3"}; };
        pages.relaunch = [this] {
            ++relaunches;
            // A default std::expected<void, ...> is a success, so the flow believes the relaunch
            // worked while the test process stays alive to be checked.
            return std::expected<void, AppRelaunchError>{};
        };
        splash = std::make_unique<SplashWindowController>(
            defaults, [] { return true; }, panel, pages);
    }

    // Looked up again on each call, because the window comes and goes during a test; null while
    // there is none.
    SplashOnboardingRootView* root() const {
        QWidget* window = splash->splashWindow();
        return window ? window->findChild<SplashOnboardingRootView*>() : nullptr;
    }
    QWidget* window() const { return splash->splashWindow(); }
    // Waits for `screen` and for its slide to settle, so clicks land where the page is drawn.
    bool reached(S screen) const {
        return QTest::qWaitFor(
            [&] {
                // The order matters: the root is checked before it is used, as the window may be
                // missing while the loop runs. A page may also be absent for a moment during a
                // change.
                if (!root() || root()->currentScreen() != screen || !root()->currentPage())
                    return false;
                // Settled: the pictures of the slide are gone and the live page shows.
                return root()->isSettled();
            },
            3000);
    }
    // Searches the current page only, by accessible name, and passes over hidden buttons. It uses
    // root() and its page directly, so call it after reached() has succeeded. Null means no match,
    // which click() reports as a failure.
    QAbstractButton* button(const QString& name) const {
        for (auto* b : root()->currentPage()->findChildren<QAbstractButton*>())
            if (b->accessibleName() == name && b->isVisible())
                return b;
        return nullptr;
    }
    // The whole text must match, and hidden labels count too. Like button(), it needs a current
    // page.
    bool pageShows(const QString& text) const {
        for (auto* label : root()->currentPage()->findChildren<QLabel*>())
            if (label->text() == text)
                return true;
        return false;
    }
    void click(QWidget* w) const {
        // A fatal check leaves only this helper; the test itself goes on with its next line.
        ASSERT_TRUE(w);
        // The position is worked out now, from the widget's present geometry. If the page is still
        // sliding or scrolling, the click lands where the widget used to be.
        xdotool(QStringList{"mousemove"} << xdotoolPoint(w->mapToGlobal(w->rect().center())) << "click"
                                         << "1");
        QTest::qWait(150);
    }
    // The key goes to whichever window has the keyboard focus, not to a chosen widget, so the
    // flow's window must be active first.
    void pressReturn() const {
        xdotool({"key", "Return"});
        QTest::qWait(150);
    }
    // Moves the pointer to `to` and waits for the window to have handled that motion: the server
    // hands a client its events in order, so the input xdotool sent before it is handled too.
    bool handledInputBefore(QPoint to) const {
        // Sits on the native window, where the motion arrives before it is passed on to a widget.
        // It returns false, so the event goes on as usual. Qt drops an event filter when its
        // object is destroyed, so the local one needs no removal.
        struct Motion : QObject {
            QPoint to;
            bool seen = false;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::MouseMove)
                    seen |= static_cast<QMouseEvent*>(event)->globalPosition().toPoint() == to;
                return false;
            }
        } motion;
        // Set before the filter is installed and the pointer moves. The target must differ from
        // the pointer's present place, or the server sends no motion and the wait runs out after
        // 3000 ms.
        motion.to = to;
        window()->windowHandle()->installEventFilter(&motion);
        xdotool(QStringList{"mousemove"} << xdotoolPoint(to));
        return waitUntil([&] { return motion.seen; }, 3000);
    }
};

TEST_P(OnboardingFlowX11, EveryPageOnTheWayAndFrenchAllTheWay) {
    splash->showWindow(true, S::splash, std::nullopt);
    ASSERT_TRUE(window());
    // xdotool's Return only reaches this window once it has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    ASSERT_TRUE(reached(S::splash));
    pressReturn();
    ASSERT_TRUE(reached(S::language));
    // Français is below the fold of the list: the wheel brings it up.
    auto* french = root()->currentPage()->findChild<QAbstractButton*>("language:fr");
    ASSERT_TRUE(french);
    const QPoint wheelAt = french->parentWidget()->mapToGlobal(QPoint(100, 40));
    // On X11 button 5 is one step of the wheel downwards, so this scrolls twelve steps. The
    // pointer has to be over the list first, as the wheel acts on what lies under it.
    xdotool(QStringList{"mousemove"} << xdotoolPoint(wheelAt) << "click"
                                     << "--repeat"
                                     << "12"
                                     << "5");
    // One pixel to the side makes it a real motion. Without this wait, click() could measure the
    // button before the list has finished scrolling and miss it.
    ASSERT_TRUE(handledInputBefore(wheelAt + QPoint(1, 0))) << "the wheel clicks were never handled";
    click(french);
    // The open page changes its language at once, without a relaunch and without leaving the page.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pageShows("Choisissez votre langue"); }, 3000));
    // Going back and forward again leaves the language page and returns to it, to show that the
    // pick is kept outside that page.
    click(button("Back"));
    ASSERT_TRUE(reached(S::splash));
    pressReturn();
    ASSERT_TRUE(reached(S::language));
    EXPECT_TRUE(button("Continuer et appliquer à la fin")); // the pick outlives the page
    pressReturn();
    ASSERT_TRUE(reached(S::permissions));
    EXPECT_TRUE(pageShows("Accorder les autorisations"));
    pressReturn();
    ASSERT_TRUE(reached(S::configAccess));
    EXPECT_TRUE(pageShows("Configurer config.toml"));
    pressReturn();
    ASSERT_TRUE(reached(S::shortcuts));
    EXPECT_TRUE(pageShows("Définir comme outil de capture par défaut ?"));
    pressReturn(); // no clash: accepted, the shortcuts go on
    ASSERT_TRUE(reached(S::diagnostics));
    EXPECT_EQ(shortcutsEnabled, 1);
    click(dynamic_cast<DiagnosticsOptInView*>(root()->currentPage())->loggingSwitch());
    // At once: before the page is left.
    EXPECT_TRUE(QTest::qWaitFor([&] { return defaults.optionalBool("diagnostics.enabled") == false; }, 3000));
    pressReturn();
    ASSERT_TRUE(reached(S::completion));
    // One step back and forward from the last page: coming back must not count as a finish, and
    // the diagnostics page has to lead on again.
    click(button("Back"));
    ASSERT_TRUE(reached(S::diagnostics));
    pressReturn();
    ASSERT_TRUE(reached(S::completion));
    EXPECT_TRUE(pageShows("Tout est prêt !"));
    pressReturn();
    pressReturn(); // a second finish is ignored
    EXPECT_TRUE(QTest::qWaitFor([&] { return relaunches > 0; }, 3000));
    // Waiting for the first relaunch alone would not show a late second one, so the count is read
    // after this pause.
    QTest::qWait(500); // bounds a second relaunch from the second Return
    EXPECT_EQ(relaunches, 1);
    // The pick is stored only now, at the finish, together with the completed flag and the one
    // that skips the next splash once.
    EXPECT_EQ(languages.selectedLanguageIdentifier(), "fr");
    EXPECT_EQ(defaults.optionalBool("onboardingCompleted"), true);
    EXPECT_EQ(defaults.optionalBool("splash.skipOnceAfterOnboardingRelaunch"), true);
    if (window())
        window()->close();
}

// Bool() gives false and true. The names become part of the test names, where only letters, digits
// and underscores are allowed.
INSTANTIATE_TEST_SUITE_P(Compositing, OnboardingFlowX11, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});

} // namespace

namespace {

// The shortcuts page is taller than the window in every language: it must scroll, with every
// group at the height its rows need for the page's width.
struct ShortcutsPageLayoutX11 : OnboardingTestEnvironment, ::testing::WithParamInterface<const char*> {};

// Shows the shortcuts page at the size the real window would have on this screen, waits for the
// clash card, and then measures the content, the groups and the rows against the height each needs
// for its width.
TEST_P(ShortcutsPageLayoutX11, GroupsKeepTheirRowsAndThePageScrolls) {
    SplashOnboardingRootView::Services pages;
    // There is no window controller here, so the defaults are passed along with the services.
    pages.defaults = &defaults;
    pages.languages = &languages;
    // Answers that the shortcuts clash, which brings up the extra card and makes the page as tall
    // as it gets here.
    pages.shortcuts = {[] { return true; },
                       [] {},
                       [](GlobalShortcutKind) {
                           return QStringList{"Shift", "Super", "3"};
                       },
                       {}};
    SplashOnboardingRootView root(
        true, SplashScreen::shortcuts, {}, [] {}, pages);
    root.resize(SplashWindow::windowSize(QGuiApplication::primaryScreen()->availableSize()).toSize());
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    // Chosen after the page is shown, so the texts change length in a live layout. The page is
    // fetched afterwards, so the pointer is to the one on show.
    root.localization().selectLanguage(QString::fromLatin1(GetParam()));
    QWidget* page = root.currentPage();
    ASSERT_TRUE(page);
    // The first clash test shows the card, and the page is laid out again around it.
    auto* shortcuts = dynamic_cast<ShortcutsView*>(page);
    ASSERT_TRUE(shortcuts);
    // A finished check with a conflict is the state to measure. Looking only at isChecking() could
    // pass before the first check has begun.
    ASSERT_TRUE(waitUntil(
        [&] { return shortcuts->isVisible() && !shortcuts->isChecking() && shortcuts->hasConflict(); },
        3000));
    // Delivers queued layout requests now; otherwise the sizes below could be those from before
    // the card appeared.
    QCoreApplication::sendPostedEvents();

    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll && scroll->widget());
    QWidget* content = scroll->widget();
    // Wrapped text makes the needed height depend on the width, so the comparison uses the width
    // the content really has.
    EXPECT_GE(content->height(), content->heightForWidth(content->width()));
    EXPECT_GT(content->height(), scroll->viewport()->height()); // taller than the window: it scrolls
    // Scrolled content never passes under the page dots.
    EXPECT_LE(scroll->mapTo(page, QPoint(0, scroll->height())).y(),
              page->height() - static_cast<int>(TolvDesignSystem::Metrics::pageIndicatorArea));

    QList<QWidget*> groups = page->findChildren<QWidget*>(QStringLiteral("shortcuts-group"));
    ASSERT_EQ(groups.size(), 3);
    // findChildren() follows the object tree, not the screen, so the groups are sorted by their
    // top edge before neighbours are compared.
    std::ranges::sort(groups, {}, [&](QWidget* g) { return g->mapTo(content, QPoint()).y(); });
    for (qsizetype i = 0; i + 1 < groups.size(); ++i) {
        const QRect here(groups[i]->mapTo(content, QPoint()), groups[i]->size());
        const QRect next(groups[i + 1]->mapTo(content, QPoint()), groups[i + 1]->size());
        // QRect::bottom() is top + height - 1. A group at 0 with a height of 100 ends at 99, so
        // the next may start at 100, but not at 99.
        EXPECT_LT(here.bottom(), next.top()) << "group " << i << " overlaps the next";
    }
    for (QWidget* group : groups) {
        EXPECT_GE(group->height(), group->heightForWidth(group->width()));
        for (QWidget* row : group->findChildren<QWidget*>(QStringLiteral("shortcuts-row"))) {
            // A row with wrapping text is asked for its height at the current width. Others have
            // no such answer, and heightForWidth() would give -1, so their size hint is used.
            const int needed =
                row->hasHeightForWidth() ? row->heightForWidth(row->width()) : row->sizeHint().height();
            EXPECT_GE(row->height(), needed) << "a row is cut";
            // Tall enough is not sufficient: a row could still stick out of its parent and be
            // clipped. geometry() is in the parent's coordinates, as is the parent's rect().
            EXPECT_TRUE(row->parentWidget()->rect().contains(row->geometry()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ShortcutsPageLayoutX11, ::testing::Values("en", "de", "ru"));

} // namespace
