/*
 * Drives the campaign decoder, the manager and the tracker of seen ids, mostly from JSON text held
 * in memory. A document decodes as a whole or yields an error. The manager then offers the first
 * campaign that is enabled and not on the tracker's list, and showing it puts its id on that list.
 * The list is stored through UserDefaults in a file under a TempHome that each tracker or manager
 * test creates for itself, so one test's seen ids do not reach the next.
 */
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Components/FeatureIntro/FeatureIntroManager.h"
#include "Shared/Components/FeatureIntro/FeatureIntroTracker.h"
#include "Shared/Components/FeatureIntro/FeatureIntroWindowController.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Wraps comma-separated campaign objects in the root object. An empty argument gives {"campaigns":
// []}, a valid document with no campaigns.
QByteArray campaignFile(const QByteArray& campaigns) {
    return R"({"campaigns": [)" + campaigns + "]}";
}

// One complete, enabled campaign. It has no trailing comma, so a test adds another by appending
// text that begins with one.
const QByteArray welcome = R"({"id": "a", "isEnabled": true, "menuTitle": "Try A", "screens": [
    {"id": "welcome_intro", "title": "t", "description": "d", "nextActionTitle": "n"}]})";

// The campaign without isEnabled follows a good one, so a decoder that dropped bad entries and
// kept the rest would fail here. An unknown key is ignored, while a required key that is null or
// of the wrong kind is an error, even deep inside a screen's key caps.
TEST(FeatureIntroCampaignFile, DecodesStrictlyAndRejectsTheWholeDocumentOnOneFault) {
    const struct {
        const char* name;
        QByteArray json;
        bool decodes;
    } cases[] = {
        {"empty list", campaignFile(""), true},
        {"well formed", campaignFile(welcome), true},
        {"unknown keys ignored", R"({"campaigns": [], "version": 3})", true},
        {"a campaign without isEnabled", campaignFile(welcome + R"(, {"id": "b", "screens": []})"), false},
        {"a null required key", campaignFile(R"({"id": null, "isEnabled": true, "screens": []})"), false},
        {"isEnabled as text", campaignFile(R"({"id": "b", "isEnabled": "yes", "screens": []})"), false},
        {"a number among the key caps", campaignFile(R"({"id": "b", "isEnabled": true, "screens": [
             {"id": "s", "title": "t", "description": "d", "shortcutKeys": ["A", 2]}]})"),
         false},
        {"no campaigns key", "{}", false},
        {"not JSON", "{\"campaigns\": [", false},
        {"not an object", "[]", false},
    };
    // EXPECT rather than ASSERT lets the rest of the table run after a mismatch, and the name
    // tells which case it was.
    for (const auto& c : cases)
        EXPECT_EQ(FeatureIntroRootConfig::decode(c.json).has_value(), c.decodes) << c.name;

    const auto root = FeatureIntroRootConfig::decode(campaignFile(
        R"({"id": "b", "isEnabled": false, "menuTitle": null, "screens": [
            {"id": "s", "title": "t", "description": "d", "systemImage": null, "shortcutKeys": ["⌘", "K"]}]})"));
    ASSERT_TRUE(root);
    const FeatureIntroCampaign& campaign = root->campaigns.first();
    EXPECT_FALSE(campaign.menuTitle); // null reads as absent: the menu shows "What's New"
    EXPECT_FALSE(campaign.screens.first().systemImage);
    EXPECT_EQ(campaign.screens.first().shortcutKeys, QStringList({"⌘", "K"}));
    // What was read writes back and reads back the same, absent keys left out.
    const QByteArray written = QJsonDocument(root->toJson()).toJson();
    EXPECT_FALSE(written.contains("menuTitle"));
    // Comparing the parsed campaigns instead of the bytes leaves key order and spacing in the
    // output free to differ.
    EXPECT_EQ(FeatureIntroRootConfig::decode(written)->campaigns, root->campaigns);
}

// Ties the shipped JSON to the decoder and to the ids the code relies on. Adding a campaign, or
// changing which screen comes first or last, means changing these expectations too.
TEST(FeatureIntroCampaignFile, TheShippedFileDecodes) {
    const auto bytes = FeatureIntroManager::readBundledDocument();
    ASSERT_TRUE(bytes);
    const auto root = FeatureIntroRootConfig::decode(*bytes);
    // The streamed message is evaluated only when the assertion fails, which is also the only time
    // there is an error to read.
    ASSERT_TRUE(root) << root.error().toStdString();
    ASSERT_EQ(root->campaigns.size(), 1);
    EXPECT_EQ(root->campaigns.first().screens.first().id, QStringLiteral("welcome_intro"));
    EXPECT_EQ(root->campaigns.first().screens.last().actionId, QStringLiteral("start_smart_capture"));
}

struct ManagerFixture : ::testing::Test {
    // Members are initialized in declaration order, and the next two depend on it: defaults takes
    // its path from home, and tracker is built on defaults.
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    FeatureIntroTracker tracker{defaults};
    QByteArray document;
    QStringList warnings;
    int smartCaptures = 0;

    // Builds a manager whose document, warnings and action all go through this fixture. The
    // document member is read at the time of the call, so a test can replace the text after the
    // manager exists. The callbacks hold this, so the manager must not outlive the fixture.
    std::unique_ptr<FeatureIntroManager> manager() {
        FeatureIntroManager::Dependencies deps;
        deps.readDocument = [this] { return std::optional(document); };
        deps.warn = [this](const QString& m) { warnings << m; };
        deps.actions.insert("start_smart_capture", [this] { ++smartCaptures; });
        return std::make_unique<FeatureIntroManager>(std::move(deps), tracker);
    }
};

// "off" is passed over because it is disabled and "seen" because the tracker lists it, which
// leaves "next". Marking "next" moves the answer to "last" on the same manager, so the choice has
// to be worked out at each call and not remembered.
TEST_F(ManagerFixture, PendingIsTheFirstEnabledUnseenCampaign) {
    document = campaignFile(R"({"id": "off", "isEnabled": false, "screens": []},
                               {"id": "seen", "isEnabled": true, "screens": []},
                               {"id": "next", "isEnabled": true, "menuTitle": "Next", "screens": []},
                               {"id": "last", "isEnabled": true, "screens": []})");
    tracker.markAsSeen("seen");
    const auto m = manager();
    EXPECT_EQ(m->getPendingCampaign()->id, QStringLiteral("next"));
    tracker.markAsSeen("next");
    EXPECT_EQ(m->getPendingCampaign()->id, QStringLiteral("last"));
    tracker.markAsSeen("LAST"); // ids keep their letter case
    EXPECT_EQ(m->getPendingCampaign()->id, QStringLiteral("last"));
    EXPECT_TRUE(warnings.isEmpty());

    // One faulty campaign disables them all, with one warning.
    document = campaignFile(R"({"id": "x", "screens": []}, {"id": "y", "isEnabled": true, "screens": []})");
    // "y" is valid and enabled, yet it is not offered because "x" lacks isEnabled and the decode
    // fails as a whole.
    EXPECT_FALSE(m->getPendingCampaign());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith("Failed to decode whats_new.json: "))
        << warnings.first().toStdString();
    // The warning has to name the missing key, so that whoever edits the file can find the fault.
    EXPECT_TRUE(warnings.first().contains("isEnabled"));
}

// Screen 1 matches a key in deps.actions. Screen 2 differs from it only in letter case and screen
// 3 has a button title but no action id, so both get an empty std::function, which tests as false.
TEST_F(ManagerFixture, OnlyTheExactActionIdResolves) {
    document = campaignFile(R"({"id": "c", "isEnabled": true, "screens": [
        {"id": "1", "title": "t", "description": "d", "actionId": "start_smart_capture"},
        {"id": "2", "title": "t", "description": "d", "actionId": "Start_Smart_Capture"},
        {"id": "3", "title": "t", "description": "d", "actionTitle": "go"}]})");
    const auto m = manager();
    const QList<FeatureIntroScreen> screens = m->screens(*m->getPendingCampaign());
    ASSERT_EQ(screens.size(), 3);
    ASSERT_TRUE(screens[0].action);
    // Calling the resolved action shows that it is the registered callback and not merely
    // something callable.
    screens[0].action();
    EXPECT_EQ(smartCaptures, 1);
    EXPECT_FALSE(screens[1].action);
    EXPECT_FALSE(screens[2].action);
}

TEST_F(ManagerFixture, ShowingMarksSeenAtOnceAndASecondRequestOnlyRaises) {
    document = campaignFile(welcome + R"(, {"id": "b", "isEnabled": true, "screens": []})");
    const auto m = manager();
    m->showCampaign(*m->getPendingCampaign());
    ASSERT_TRUE(m->windowController());
    // Kept to compare by address later: a second request must reuse this very window.
    QWidget* window = m->windowController()->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(320, 420));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(tracker.seenIds(), QStringList{"a"});

    // "a" is on the seen list while its window is still open, so "b" is already the pending one.
    const auto second = m->getPendingCampaign();
    ASSERT_EQ(second->id, QStringLiteral("b"));
    m->showCampaign(*second);
    EXPECT_EQ(m->windowController()->window(), window);
    EXPECT_EQ(tracker.seenIds(), QStringList{"a"}); // "b" stays pending

    // Once the window is closed the manager lets go of its controller, and only then can "b" open
    // and be marked. Events are processed first so that work posted by close() is done before the
    // check.
    m->windowController()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m->windowController());
    m->showCampaign(*second);
    EXPECT_EQ(tracker.seenIds(), QStringList({"a", "b"}));
}

TEST(FeatureIntroTracker, KeepsOneListOfIdsInTheDefaults) {
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    FeatureIntroTracker tracker(defaults);
    EXPECT_FALSE(tracker.hasSeen("a"));
    tracker.clearOldCampaigns({"a"}); // nothing stored: nothing written
    EXPECT_FALSE(defaults.hasStoredValue(FeatureIntroTracker::storageKey));

    tracker.markAsSeen("a");
    tracker.markAsSeen("a");
    // Reading through the literal key pins the stored name as well as the value. Marking the same
    // id twice leaves one entry.
    EXPECT_EQ(defaults.optionalStringArray("seenFeatureCampaigns"), QStringList{"a"});
    EXPECT_FALSE(tracker.hasSeen("A"));

    // A value of another kind reads as no list and is replaced.
    for (const QVariant& other : {QVariant(QStringLiteral("a")), QVariant(QVariantList{"a", 3})}) {
        // The second value is a list that does contain "a", but the number in it makes the whole
        // list unreadable as strings, so "a" counts as unseen.
        defaults.set("seenFeatureCampaigns", other);
        EXPECT_FALSE(tracker.hasSeen("a"));
        tracker.markAsSeen("b");
        EXPECT_EQ(defaults.optionalStringArray("seenFeatureCampaigns"), QStringList{"b"});
    }

    defaults.set("seenFeatureCampaigns", QStringList{"x", "y", "x", "z"});
    // The argument names the ids to keep. All are kept here, and the stored order and the
    // duplicate "x" survive, whatever the order of the argument.
    tracker.clearOldCampaigns({"z", "x", "y"});
    EXPECT_EQ(tracker.seenIds(), QStringList({"x", "y", "x", "z"}));
    tracker.clearOldCampaigns({"x"});
    EXPECT_EQ(tracker.seenIds(), QStringList({"x", "x"}));
    tracker.clearOldCampaigns({});
    // Keeping no ids stores an empty list and does not remove the key, unlike the first call
    // above, which found nothing stored and wrote nothing.
    EXPECT_TRUE(defaults.hasStoredValue(FeatureIntroTracker::storageKey));
    EXPECT_TRUE(tracker.seenIds().isEmpty());
}

} // namespace
