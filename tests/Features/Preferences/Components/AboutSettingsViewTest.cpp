/*
 * Checks the About pane and the sidebar's update badge, alone and together, over one settings
 * store. The fixture hands both widgets the same defaults and updater and actions that only count,
 * so a test sees what was stored and how often something was asked for. The channel is kept as
 * text in the defaults: a widget writes it there and calls the channel action, and a pane on
 * screen also reacts to a change made elsewhere. With the plain InertSoftwareUpdater in place of
 * CheckedUpdater, both widgets drop their checks and channels.
 */
#include "Features/Preferences/Components/AboutSettingsView.h"
#include "Features/Preferences/Components/PreferencesSidebarUpdateBadge.h"
#include "Features/Preferences/PreferencesView.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Updates/SoftwareUpdater.h"
#include "Services/Updates/UpdaterManager.h"
#include "support/TempHome.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An updater that updates the build itself, as a packaged build's does not.
class CheckedUpdater : public InertSoftwareUpdater {
public:
    using InertSoftwareUpdater::InertSoftwareUpdater;
    std::optional<QDateTime> lastUpdateCheckDate() const override { return checked; }
    bool updatesItself() const override { return true; }
    // Empty until a test sets it, which stands for a build that has not checked yet.
    std::optional<QDateTime> checked;
};

// The order of home, defaults and updater matters, as each is built from the one above it. The
// widgets are locals of the tests, so they go before the members they point to.
class AboutTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    CheckedUpdater updater{defaults};
    int checks = 0;
    int channelChanges = 0;
    QList<QUrl> opened;

    // Filled by position: the check comes first, the channel change second.
    AboutUpdateActions actions() {
        return {[this] { ++checks; }, [this] { ++channelChanges; }};
    }
    AboutSettingsView::Dependencies deps() {
        AboutSettingsView::Dependencies d;
        d.defaults = &defaults;
        d.updater = &updater;
        d.actions = actions();
        d.openUrl = [this](const QUrl& url) { opened << url; };
        d.shortVersion = "2.4";
        d.buildNumber = "317";
        d.website = QUrl("https://example.org/");
        return d;
    }
    // The version is given apart from the one in deps(), so that a test can leave it out and see
    // the badge's fallback.
    PreferencesSidebarUpdateBadge::Dependencies badgeDeps(std::optional<QString> version = "2.4") {
        return {&defaults, &updater, actions(), [this] { ++aboutShown; }, version};
    }
    int aboutShown = 0;

    // Setting the index from code does not send activated(), which QComboBox keeps for a person's
    // choice, so it is sent by hand.
    static void choose(QComboBox* picker, int index) {
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    }
};

// Orange pixels: the beta capsule's text and fill.
int orangePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.red() - c.blue() > 90 && c.green() > 90 && c.green() < 200)
                ++count;
        }
    return count;
}

TEST_F(AboutTest, VersionTextFallsBackPartByPart) {
    // Each part has its own fallback: without a version the build stays, "1.0 (317)", and without
    // both it is "1.0 (1)".
    const struct {
        std::optional<QString> shortVersion, build;
        const char* shown;
    } cases[] = {
        {"2.4", "317", "Zelk Rovozizoro 2.4 (317)"},
        {std::nullopt, "317", "Zelk Rovozizoro 1.0 (317)"},
        {std::nullopt, std::nullopt, "Zelk Rovozizoro 1.0 (1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AboutSettingsView::appVersion(c.shortVersion, c.build), c.shown);
    EXPECT_EQ(AboutSettingsView::builtShortVersion(), ZR_VERSION);
}

TEST_F(AboutTest, VersionLineAndTooltipFollowTheLastCheck) {
    AboutSettingsView pane(deps());
    EXPECT_EQ(pane.versionLabel()->text(), "Zelk Rovozizoro 2.4 (317)");
    EXPECT_EQ(pane.checkButton()->toolTip(), "Check for Updates");

    updater.checked = QDateTime::currentDateTime().addSecs(-3600);
    // Setting the field above tells nobody, so the pane has to be asked to read the date again.
    pane.refreshLastCheck();
    // Only the beginning is compared, since what follows depends on the current time.
    EXPECT_TRUE(pane.versionLabel()->text().startsWith("Zelk Rovozizoro 2.4 (317)  •  Checked "));
    EXPECT_TRUE(pane.checkButton()->toolTip().startsWith("Checked: "));

    pane.checkButton()->click();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(channelChanges, 0);
    pane.websiteLink()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.org/")});
}

// A build that the package manager updates offers no check and no channel, and says where updates
// come from.
TEST_F(AboutTest, APackagedBuildOffersNoCheckAndNoChannel) {
    InertSoftwareUpdater packaged(defaults);
    AboutSettingsView::Dependencies d = deps();
    d.updater = &packaged;
    AboutSettingsView pane(std::move(d));
    pane.show();
    // The controls are not created at all, rather than hidden, so code that uses these accessors
    // has to expect null.
    EXPECT_FALSE(pane.checkButton());
    EXPECT_FALSE(pane.channelPicker());
    EXPECT_FALSE(pane.betaWarning());
    EXPECT_TRUE(pane.findChildren<QComboBox*>().isEmpty());
    QStringList texts;
    for (const QLabel* label : pane.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Zelk Rovozizoro is updated by your system's package manager."));
    defaults.set(UpdaterManager::channelSetting.name(), "beta"); // an import: nothing to show
    EXPECT_EQ(pane.versionLabel()->text(), "Zelk Rovozizoro 2.4 (317)");
}

TEST_F(AboutTest, ChoosingAChannelStoresItShowsTheWarningAndSyncsOnce) {
    AboutSettingsView pane(deps());
    pane.show();
    // isVisibleTo() asks whether the label would show with the pane, so the answer does not depend
    // on the pane being on screen.
    EXPECT_FALSE(pane.betaWarning()->isVisibleTo(&pane));
    // The option already shown writes and calls nothing.
    choose(pane.channelPicker(), 0);
    EXPECT_FALSE(defaults.hasStoredValue(UpdaterManager::channelSetting.name()));
    EXPECT_EQ(channelChanges, 0);

    choose(pane.channelPicker(), 1);
    EXPECT_EQ(defaults.string(UpdaterManager::channelSetting.name()), "beta");
    EXPECT_TRUE(pane.betaWarning()->isVisibleTo(&pane));
    // The pane also reacts to changes of the stored value, its own write among them, yet one
    // choice has to give one call.
    EXPECT_EQ(channelChanges, 1);
    choose(pane.channelPicker(), 0);
    EXPECT_EQ(defaults.string(UpdaterManager::channelSetting.name()), "stable");
    EXPECT_FALSE(pane.betaWarning()->isVisibleTo(&pane));
    EXPECT_EQ(channelChanges, 2);
    EXPECT_EQ(checks, 0);
}

TEST_F(AboutTest, PaneFollowsTheBadgeAndReactsOnlyOnScreen) {
    AboutSettingsView pane(deps());
    PreferencesSidebarUpdateBadge badge(badgeDeps());
    pane.show();
    badge.setChannel(UpdateChannel::beta);
    EXPECT_EQ(pane.channelPicker()->currentData().toString(), "beta");
    EXPECT_TRUE(pane.betaWarning()->isVisibleTo(&pane));
    EXPECT_EQ(channelChanges, 2); // the badge's own, and the pane's

    // A hidden pane still brings its picker and warning up to date but calls no action, so the
    // count stays at 2.
    pane.hide();
    defaults.set(UpdaterManager::channelSetting.name(), "nightly");
    EXPECT_EQ(channelChanges, 2);
    // No entry of the picker has this text, so none is selected, while UpdaterManager reads the
    // same value as stable.
    EXPECT_EQ(pane.channelPicker()->currentIndex(), -1);
    EXPECT_FALSE(pane.betaWarning()->isVisibleTo(&pane));
    EXPECT_EQ(UpdaterManager(defaults, std::make_unique<InertSoftwareUpdater>(defaults)).channel(),
              UpdateChannel::stable);
}

TEST_F(AboutTest, BadgeChannelSwitchComparesTheStoredText) {
    PreferencesSidebarUpdateBadge badge(badgeDeps());
    badge.setChannel(UpdateChannel::stable); // nothing stored: "stable" is written
    EXPECT_EQ(defaults.string(UpdaterManager::channelSetting.name()), "stable");
    EXPECT_EQ(channelChanges, 1);
    // The stored text is already "stable", so nothing is written and nothing is called.
    badge.setChannel(UpdateChannel::stable);
    EXPECT_EQ(channelChanges, 1);
    defaults.set(UpdaterManager::channelSetting.name(), "nightly");
    EXPECT_FALSE(badge.isBeta());
    // "nightly" acts as stable but is a different text, so choosing stable writes it and counts as
    // a change.
    badge.setChannel(UpdateChannel::stable);
    EXPECT_EQ(defaults.string(UpdaterManager::channelSetting.name()), "stable");
    EXPECT_EQ(channelChanges, 2);
    badge.setChannel(UpdateChannel::beta);
    EXPECT_TRUE(badge.isBeta());
    EXPECT_EQ(channelChanges, 3);
    EXPECT_EQ(checks, 0);
}

TEST_F(AboutTest, BadgeMenuMarksTheChannelAndRunsItsItems) {
    defaults.set(UpdaterManager::channelSetting.name(), "beta");
    PreferencesSidebarUpdateBadge badge(badgeDeps());
    // Made without a parent, so the unique_ptr is its only owner.
    std::unique_ptr<QMenu> menu(badge.makeMenu(nullptr));
    // Separators are left out, so the positions are: check, stable, beta, About.
    QList<QAction*> items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            items << a;
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "Check for Updates…");
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_TRUE(items[2]->isChecked());
    EXPECT_EQ(items[3]->text(), "About");
    items[0]->trigger();
    // The stored channel is beta, so picking the stable entry is a real switch, as the text read
    // back below shows.
    items[1]->trigger();
    items[3]->trigger();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(defaults.string(UpdaterManager::channelSetting.name()), "stable");
    EXPECT_EQ(aboutShown, 1);
    badge.click();
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(badge.toolTip(), "Check for Updates…");
}

// Where the package manager brings updates the badge names no channel, whatever is stored, and
// neither its click nor its menu checks for updates or switches the channel: both open About.
TEST_F(AboutTest, APackagedBuildsBadgeOffersNoCheckAndNoChannel) {
    InertSoftwareUpdater packaged(defaults);
    PreferencesSidebarUpdateBadge::Dependencies d = badgeDeps();
    d.updater = &packaged;
    defaults.set(UpdaterManager::channelSetting.name(), "beta");
    PreferencesSidebarUpdateBadge badge(std::move(d));
    EXPECT_FALSE(badge.offersUpdates());
    std::unique_ptr<QMenu> menu(badge.makeMenu(nullptr));
    QStringList items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items, QStringList{"About"});
    menu->actions().constFirst()->trigger();
    badge.click();
    // One from the menu's entry and one from the click, which checks for updates in other builds.
    EXPECT_EQ(aboutShown, 2);
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(channelChanges, 0);
    EXPECT_EQ(badge.toolTip(), "About");
    EXPECT_EQ(badge.accessibleDescription(), "About");

    badge.resize(240, badge.sizeHint().height());
    // Beta is stored, so a capsule drawn here would show up as orange.
    EXPECT_EQ(orangePixels(badge.grab().toImage()), 0);
    EXPECT_EQ(badge.shownName(), "Zelk Rovozizoro");
}

TEST_F(AboutTest, BadgeShowsTheShortVersionOnly) {
    EXPECT_EQ(PreferencesSidebarUpdateBadge(badgeDeps()).versionText(), "v2.4");
    // The fallback is the same 1.0 that the pane's version line uses.
    EXPECT_EQ(PreferencesSidebarUpdateBadge(badgeDeps(std::nullopt)).versionText(), "v1.0");
}

// In the sidebar's width the whole name shows, on either channel.
TEST_F(AboutTest, BadgeShowsTheWholeNameInTheSidebar) {
    PreferencesSidebarUpdateBadge badge(badgeDeps());
    badge.resize(PreferencesView::fixedSidebarWidth - 16, badge.sizeHint().height());
    EXPECT_EQ(badge.shownName(), "Zelk Rovozizoro");
    // The name is asked for again with beta stored: the capsule beside it must not cost it any
    // letters.
    defaults.set(UpdaterManager::channelSetting.name(), "beta");
    EXPECT_EQ(badge.shownName(), "Zelk Rovozizoro");
}

TEST_F(AboutTest, CapsuleRendersStableGreyAndBetaOrange) {
    PreferencesSidebarUpdateBadge badge(badgeDeps());
    badge.resize(240, badge.sizeHint().height());
    // The pictures go into the test's temporary home; %1 takes the channel's name.
    const QString out = home.filePath("badge-%1.png");
    const QImage stable = badge.grab().toImage();
    ASSERT_TRUE(stable.save(out.arg("stable")));
    EXPECT_EQ(orangePixels(stable), 0);

    defaults.set(UpdaterManager::channelSetting.name(), "beta");
    const QImage beta = badge.grab().toImage();
    ASSERT_TRUE(beta.save(out.arg("beta")));
    EXPECT_GT(orangePixels(beta), 20);

    // Hovering raises the face's fill.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&badge, &enter);
    EXPECT_TRUE(badge.isHovering());
    const QImage hovered = badge.grab().toImage();
    // One point compared in two pictures of the same channel and size, so that the hover is what
    // differs between them.
    const QPoint inFace(60, badge.height() - 12);
    EXPECT_NE(hovered.pixelColor(inFace), beta.pixelColor(inFace));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&badge, &leave);
    EXPECT_FALSE(badge.isHovering());
}

} // namespace
