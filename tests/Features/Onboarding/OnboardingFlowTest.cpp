/*
 * Walks the onboarding root view through its pages by key presses and clicks, then tests the
 * permission and shortcut pages on their own. The services handed to the views are lambdas that
 * count calls or return fixture fields, so outcomes are read from the fixture and from the stored
 * defaults. Slides, fades, polling and the relaunch finish through the event loop, hence the waits
 * between an action and its expectations. Where the order of answers matters, the test keeps the
 * callbacks and answers them itself.
 */
#include "Features/Onboarding/Components/CompletionView.h"
#include "Features/Onboarding/Components/DiagnosticsOptInView.h"
#include "Features/Onboarding/Components/OnboardingLanguageSelectionView.h"
#include "Features/Onboarding/Components/PermissionsView.h"
#include "Features/Onboarding/Components/ShortcutsView.h"
#include "Features/Onboarding/Components/SplashContentView.h"
#include "Features/Onboarding/Components/TolvButton.h"
#include "Features/Splash/SplashOnboardingRootView.h"

#include "OnboardingTestEnvironment.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QTest>

#include <functional>

namespace {

using S = SplashScreen;

struct OnboardingFlowFixture : OnboardingTestEnvironment {
    int dismissed = 0;
    int shortcutsEnabled = 0;
    QStringList calls;
    // Default-constructed, this holds success, so the relaunch works unless a test assigns an
    // error.
    std::expected<void, AppRelaunchError> relaunchResult;
    bool reducesMotion = false;
    // Declared last so that it is destroyed first, while the fields its lambdas use are still
    // alive.
    std::unique_ptr<SplashOnboardingRootView> root;

    // May be called several times in a test. The new root replaces the old one, so page pointers
    // taken before are invalid afterwards, while the defaults and languages are shared and keep
    // what was stored.
    void open(S first, bool needsOnboarding = true) {
        SplashOnboardingRootView::Services services;
        services.defaults = &defaults;
        services.languages = &languages;
        services.enableShortcuts = [this] { ++shortcutsEnabled; };
        services.openPreferences = [this] { calls << "preferences"; };
        services.captureShortcuts = [] { return QStringList{"Shift Super 3", "Shift Alt R"}; };
        services.relaunch = [this] {
            calls << "relaunch";
            return relaunchResult;
        };
        services.reducesMotion = [this] { return reducesMotion; };
        root = std::make_unique<SplashOnboardingRootView>(
            needsOnboarding, first, QList<S>{}, [this] { ++dismissed; }, services);
        root->resize(900, 700);
        root->show();
        // Return is a window shortcut: it needs the window active.
        root->activateWindow();
        // A failure here ends open() only; the calling test runs on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    }
    // Searches the current page only, so a button of the same name on another page does not match.
    // The window check leaves out buttons in a separate top-level window.
    QAbstractButton* button(const QString& name) const {
        for (auto* b : root->findChildren<QAbstractButton*>())
            if (b->accessibleName() == name && b->isVisibleTo(root.get()) && b->window() == root.get() &&
                root->currentPage()->isAncestorOf(b))
                return b;
        return nullptr;
    }
    // Reads the step marker from the accessible name, such as "5/6". Labels are passed over, so
    // one named with a slash is not taken for the marker. Empty when no marker is visible.
    QString dots() const {
        for (auto* w : root->findChildren<QWidget*>())
            if (w->accessibleName().contains('/') && w->isVisible() && !qobject_cast<QLabel*>(w))
                return w->accessibleName();
        return {};
    }
    // Hidden labels are included, as only empty texts are dropped.
    QStringList texts() const {
        QStringList out;
        for (auto* label : root->currentPage()->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                out << label->text();
        return out;
    }
    void returnKey() { QTest::keyClick(root->currentPage(), Qt::Key_Return); }
};

TEST_F(OnboardingFlowFixture, ReturnAndBackWalkThePagesWithTheirDots) {
    open(S::splash);
    EXPECT_EQ(dots(), QString()); // the splash page is no step
    // The box ticked: the wish is stored and the flow goes on.
    dynamic_cast<SplashContentView*>(root->currentPage())->doNotShowAgain()->setChecked(true);
    returnKey();
    EXPECT_EQ(root->currentScreen(), S::language);
    EXPECT_EQ(defaults.optionalBool("splashSkipped"), true);
    EXPECT_EQ(dots(), "1/6");
    ASSERT_TRUE(button("Back"));
    button("Back")->click();
    EXPECT_EQ(root->currentScreen(), S::splash);

    // Opened in the middle, the flow still numbers the page by its place among all six steps.
    open(S::diagnostics);
    EXPECT_EQ(dots(), "5/6");
    returnKey();
    EXPECT_EQ(root->currentScreen(), S::completion);
    EXPECT_EQ(dots(), "6/6");
    button("Back")->click();
    EXPECT_EQ(root->currentScreen(), S::diagnostics);
    // The slide's pictures are gone once it has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->isSettled(); }, 1000));
    EXPECT_EQ(dismissed, 0);
    // Reaching the last page is not completing: the flag is stored only when that page is
    // finished.
    EXPECT_FALSE(defaults.hasStoredValue("onboardingCompleted"));
}

TEST_F(OnboardingFlowFixture, PagesDotsAndTheWelcomeMoveUnlessTheDesktopReducesMotion) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        reducesMotion = reduced;
        open(S::diagnostics);
        returnKey();
        ASSERT_EQ(root->currentScreen(), S::completion);
        // Read right after the key press: with motion the slide is still under way, with reduced
        // motion the page is in place at once.
        EXPECT_EQ(root->isSettled(), reduced);
        // The fill travels from the fifth dot to the sixth.
        if (reduced)
            EXPECT_EQ(root->dotsFillProgress(), 1.0);
        else
            EXPECT_LT(root->dotsFillProgress(), 1.0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return root->isSettled(); }, 1000));
        EXPECT_EQ(root->dotsFillProgress(), 1.0);

        open(S::splash);
        auto* welcome = dynamic_cast<SplashContentView*>(root->currentPage());
        ASSERT_TRUE(welcome);
        EXPECT_EQ(welcome->phase(),
                  reduced ? SplashContentView::Phase::buttonVisible : SplashContentView::Phase::idle);
        EXPECT_EQ(welcome->logoGrowth(), reduced ? 1.0 : 0.0);
        // The spring overshoots on its way and comes to rest at full size.
        double largest = 0;
        // The condition is evaluated again and again during the wait, so it also serves to sample
        // the growth and keep its peak. A single look at the end would find 1.0 and miss the
        // overshoot.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                largest = std::max(largest, welcome->logoGrowth());
                return welcome->phase() == SplashContentView::Phase::buttonVisible &&
                       welcome->logoGrowth() == 1.0;
            },
            3000));
        if (!reduced) {
            EXPECT_GT(largest, 1.0);
        }
    }
}

TEST_F(OnboardingFlowFixture, TheDiagnosticsSwitchWritesAtOnceAndOnlyWhenFlipped) {
    open(S::diagnostics);
    auto* page = dynamic_cast<DiagnosticsOptInView*>(root->currentPage());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->loggingSwitch()->isChecked()); // absent reads as on
    // Leaving the page without touching the switch must not turn the assumed value into a stored
    // one.
    returnKey();
    EXPECT_FALSE(defaults.hasStoredValue("diagnostics.enabled"));
    button("Back")->click();
    // Going back changes the current page, so the pointer is taken again instead of reusing the
    // earlier one.
    page = dynamic_cast<DiagnosticsOptInView*>(root->currentPage());
    page->loggingSwitch()->click();
    EXPECT_EQ(defaults.optionalBool("diagnostics.enabled"), false);
    page->loggingSwitch()->click();
    // Switching on again stores true; the key is not removed to return to the default.
    EXPECT_EQ(defaults.optionalBool("diagnostics.enabled"), true);
}

TEST_F(OnboardingFlowFixture, PickingFrenchPreviewsEveryTextAndCompletionRelaunchesOnce) {
    open(S::language);
    auto* page = dynamic_cast<OnboardingLanguageSelectionView*>(root->currentPage());
    ASSERT_TRUE(page);
    EXPECT_TRUE(button("Continue"));
    page->row("fr")->click();
    // The page is drawn again in French, nothing is stored yet.
    EXPECT_TRUE(texts().contains("Choisissez votre langue"));
    // The title announces that the language takes effect at the end, as the pick differs from the
    // running language.
    EXPECT_TRUE(button("Continuer et appliquer à la fin"));
    EXPECT_FALSE(defaults.hasStoredValue(AppLanguageManager::overrideKey));
    returnKey();
    EXPECT_EQ(root->currentScreen(), S::permissions);

    open(S::completion);
    // The root was replaced by open(), so French is picked again, this time straight through the
    // controller.
    root->localization().selectLanguage("fr");
    EXPECT_TRUE(texts().contains("Tout est prêt !"));
    EXPECT_TRUE(texts().contains("Utilisez Shift Super 3, Shift Alt R pour capturer à tout moment"));
    // Finish twice: one completion, and the relaunch is asked once after the fade.
    returnKey();
    returnKey();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 2000));
    // The wait above ends at the first call. These 400 ms give a second relaunch the time to show
    // up before the list is compared.
    QTest::qWait(400);
    EXPECT_EQ(calls, QStringList{"relaunch"});
    EXPECT_EQ(defaults.optionalBool("onboardingCompleted"), true);
    // This flag goes with a relaunch: the next test finds it absent when none was asked for.
    EXPECT_EQ(defaults.optionalBool("splash.skipOnceAfterOnboardingRelaunch"), true);
    EXPECT_EQ(languages.selectedLanguageIdentifier(), "fr");
    // After a successful relaunch request the flow is not dismissed; that happens without a
    // relaunch or when it fails.
    EXPECT_EQ(dismissed, 0);
}

TEST_F(OnboardingFlowFixture, CompletionEndsTheFlowWithoutRelaunchOrAfterAFailedOne) {
    open(S::completion);
    button("Open Preferences")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dismissed == 1; }, 2000));
    EXPECT_EQ(calls, QStringList{"preferences"}); // asked for before the completion, no relaunch
    EXPECT_FALSE(defaults.hasStoredValue("splash.skipOnceAfterOnboardingRelaunch"));

    // Both halves share one fixture, so the counters start over before the second root is opened.
    dismissed = 0;
    calls.clear();
    relaunchResult = std::unexpected(AppRelaunchError{"no exec"});
    open(S::completion);
    // A language other than the running one is what makes completion ask for a relaunch.
    root->localization().selectLanguage("de");
    returnKey();
    // A failed relaunch falls back to the ordinary dismissal, so the user is not left on the last
    // page.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dismissed == 1; }, 2000));
    EXPECT_EQ(calls, QStringList{"relaunch"});
    EXPECT_FALSE(root->isCompletingOnboarding()); // completing again is possible
}

// Builds its own language manager instead of using the fixture, because the texts depend on a
// system language of de-AT.
TEST(OnboardingPages, TheHintsFollowTheBindingsAndTheShippedLanguages) {
    TempHome home;
    UserDefaults defaults(home.filePath("d.json"));
    AppLanguageManager languages(defaults, L10n::shippedLanguages(), {"de-AT"});
    OnboardingLocalizationController localization(languages);
    // Auto stands for the system's German, so the texts are German too.
    EXPECT_EQ(CompletionView::shortcutsHint({"Shift Super 3"}, localization),
              "Nutze Shift Super 3, um jederzeit aufzunehmen");
    EXPECT_EQ(CompletionView::shortcutsHint({}, localization),
              "Lege deine Aufnahme-Tastenkürzel in den Einstellungen fest");
    EXPECT_EQ(OnboardingLanguageSelectionView::autoDescription(localization),
              "Dem System folgen. Derzeit Deutsch.");
    // Codes without a known language, such as "xx", are dropped, and the names do not keep the
    // order of the input.
    EXPECT_EQ(SplashContentView::languageLine({"fr", "en", "xx"}), "English · Français");
    EXPECT_EQ(SplashContentView::languageLine({}), "");
}

} // namespace

namespace {

using P = PermissionsView;

TEST_F(OnboardingFlowFixture, PermissionRowsOnThisDesktop) {
    // Reduces the rows to their kinds, so one comparison covers their number, order and state.
    const auto kinds = [&](const P::Snapshot& s) {
        QList<PermissionRowStatus::Kind> out;
        for (const auto& row : P::rows(s, localization))
            out << row.status.kind;
        return out;
    };
    using K = PermissionRowStatus::Kind;
    // An unread permission asks for action; it is not reported as blocked.
    P::Snapshot first; // nothing read yet
    EXPECT_EQ(kinds(first),
              (QList<K>{K::needsAction, K::needsAction, K::needsAction, K::needsAction, K::needsAction}));
    // Notifications with no server on the bus: blocked, with a way to look again.
    P::Snapshot linux{P::ScreenRecording::granted, true, true, false, true, P::Notifications::unavailable};
    const auto rows = P::rows(linux, localization);
    EXPECT_EQ(kinds(linux), (QList<K>{K::granted, K::granted, K::needsAction, K::granted, K::blocked}));
    EXPECT_EQ(rows[4].status.blockedLabel(), "Unavailable");
    EXPECT_EQ(rows[4].status.actionTitle(), "Refresh Status");
    EXPECT_TRUE(rows[0].required && rows[1].required && !rows[2].required);
    // Only the notification state differs from the snapshot above, so the new label and action
    // come from that field alone: a denial leads to the settings, a missing server to another
    // look.
    P::Snapshot denied = linux;
    denied.notifications = P::Notifications::denied;
    EXPECT_EQ(P::rows(denied, localization)[4].status,
              PermissionRowStatus::blocked("Turned Off", "Open Settings"));
    // An identity problem keeps the row blocked and the page from going on.
    P::Snapshot identity{P::ScreenRecording::blockedByIdentity, false, true, true, true,
                         P::Notifications::authorized};
    EXPECT_EQ(P::rows(identity, localization)[0].status,
              PermissionRowStatus::blocked("Unavailable", "Refresh Status"));
    EXPECT_TRUE(P::rows(identity, localization)[0].description.startsWith("Granted in the system settings"));
    EXPECT_FALSE(P::requiredPermissionsGranted(identity));
    EXPECT_TRUE(P::requiredPermissionsGranted(linux)); // the optional rows never matter
}

// Each read hands its callback to the test, which keeps them in the order of the reads and answers
// them in another. This stands for a slow first read that ends after a faster second one.
TEST_F(OnboardingFlowFixture, AnOlderPermissionReadNeverOverwritesANewerOne) {
    QList<std::function<void(P::Snapshot)>> pending;
    QList<P::Row> acted;
    P::Services services{[&](auto done) { pending << std::move(done); },
                         [&](P::Row row, const P::Snapshot&) { acted << row; }};
    P page(
        services, {}, [] {}, localization);
    page.show(); // the first read
    page.refreshPermissions();
    // Showing the page and refreshing it start one read each, without waiting for the first to
    // end.
    ASSERT_EQ(pending.size(), 2);
    const P::Snapshot newer{P::ScreenRecording::granted, true, true, true, true,
                            P::Notifications::authorized};
    pending[1](newer);
    pending[0](P::Snapshot{}); // the late answer of the first read
    EXPECT_EQ(page.snapshot(), newer);
    EXPECT_TRUE(page.nextButton()->isEnabled());
    // Only older reads are ignored. The newest may answer again, and an empty snapshot then
    // disables the button.
    pending[1](P::Snapshot{});
    EXPECT_FALSE(page.nextButton()->isEnabled());
}

// Calls back on every move of a widget it watches.
struct ChildMoves : QObject {
    explicit ChildMoves(std::function<void()> onMove) : onMove(std::move(onMove)) {}
    // Returning false lets the event go on to the watched widget, so watching does not change the
    // movement.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move)
            onMove();
        return false;
    }
    std::function<void()> onMove;
};

struct ShortcutsFixture : OnboardingTestEnvironment {
    bool clash = true;
    bool reducesMotion = false;
    int settingsOpened = 0;
    ShortcutsView::Services services() {
        return {[this] { return clash; }, [this] { ++settingsOpened; },
                [](GlobalShortcutKind kind) -> std::optional<QStringList> {
                    if (kind == GlobalShortcutKind::ocr)
                        return std::nullopt; // cleared
                    // The number of the kind is part of the keys, so an expectation can tell which
                    // binding a row was built from.
                    return QStringList{"Shift", "Super", QString::number(static_cast<int>(kind))};
                },
                [this] { return reducesMotion; }};
    }
};

TEST_F(ShortcutsFixture, AcceptingShakesAndEmphasisesOnlyWhileAClashRemains) {
    int accepted = 0;
    int declined = 0;
    ShortcutsView page(
        services(), {}, [&] { ++declined; }, [&] { ++accepted; }, localization);
    page.show();
    EXPECT_TRUE(page.hasConflict()); // assumed until the first answer
    EXPECT_TRUE(page.isPolling());
    // Long enough for the first test to answer, so the conflict seen next is a found one and no
    // longer the assumed one.
    QTest::qWait(350);
    EXPECT_TRUE(page.hasConflict());
    page.accept();
    EXPECT_TRUE(page.isCardHighlighted());
    // Each swing moves the button: read the offset at every move, so a loaded machine that runs
    // two swings between two looks of the test still shows both.
    QList<int> swings;
    // Notes an offset only when it differs from the last one noted, and skips a leading 0. Offsets
    // seen as 0, -8, -8, 8 are kept as -8, 8, so several widgets moving in one swing count once.
    ChildMoves moves([&] {
        if (swings.isEmpty() ? page.shakeOffset() != 0 : swings.last() != page.shakeOffset())
            swings << page.shakeOffset();
    });
    // Every child is watched, as the test does not know which widget carries the shake.
    for (QWidget* child : page.findChildren<QWidget*>())
        child->installEventFilter(&moves);
    EXPECT_TRUE(QTest::qWaitFor([&] { return swings.size() >= 7; }, 5000));
    EXPECT_EQ(swings, (QList<int>{-8, 8, -6, 6, -3, 3, 0}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.isCardHighlighted(); }, 5000));
    EXPECT_EQ(accepted, 0);

    // The clash is gone at the next look: accepting goes through and the polling stops.
    clash = false;
    // Asks directly instead of waiting for the timer; the answer is in place when the call
    // returns.
    page.poll();
    EXPECT_FALSE(page.hasConflict());
    page.accept();
    EXPECT_EQ(accepted, 1);
    EXPECT_FALSE(page.isCardHighlighted());
    EXPECT_EQ(page.shakeOffset(), 0);
    EXPECT_FALSE(page.isPolling());
    page.decline();
    EXPECT_EQ(declined, 1);

    // Under reduced motion the card is emphasised and the button stays still.
    reducesMotion = true;
    clash = true;
    ShortcutsView still(
        services(), {}, {}, [&] { ++accepted; }, localization);
    still.show();
    still.accept();
    EXPECT_TRUE(still.isCardHighlighted());
    // Here the wait is expected to run out: the offset must stay 0 for the whole 450 ms.
    EXPECT_FALSE(QTest::qWaitFor([&] { return still.shakeOffset() != 0; }, 450)) << "the button moved";
    // Still the 1 from the first page, since the clash held this one back.
    EXPECT_EQ(accepted, 1);
}

TEST_F(ShortcutsFixture, TheRefreshSymbolTurnsWhileATestRunsUnlessMotionIsReduced) {
    clash = false;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        reducesMotion = reduced;
        ShortcutsView page(services(), {}, {}, {}, localization);
        page.show();
        // On appearing the card shows and the first test runs, even with nothing clashing.
        EXPECT_TRUE(page.hasConflict());
        EXPECT_TRUE(page.isChecking());
        EXPECT_EQ(page.isRefreshTurning(), !reduced);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page.isChecking(); }, 1000));
        EXPECT_FALSE(page.isRefreshTurning());
        // The assumed conflict is withdrawn only once the first test has ended without a clash.
        EXPECT_FALSE(page.hasConflict());
    }
}

TEST_F(ShortcutsFixture, TheKeyCapsAreTheCurrentBindingsWithoutTheClearedOnes) {
    const auto groups = ShortcutsView::groups(services(), localization);
    // A cleared binding removes its row, but the group around it stays.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].title, "Capture");
    ASSERT_EQ(groups[0].rows.size(), 2); // text recognition is cleared
    EXPECT_EQ(groups[0].rows[0].keys,
              (QStringList{"Shift", "Super", QString::number(int(GlobalShortcutKind::fullscreen))}));
    EXPECT_EQ(groups[1].rows[0].action, "Record Screen");
    EXPECT_EQ(groups[2].rows.size(), 2);
}

} // namespace
