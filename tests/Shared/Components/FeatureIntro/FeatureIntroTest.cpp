/*
 * Follows the feature intro from a campaign file to a drawn window: decoding, choosing the pending
 * campaign, recording it as seen, then paging and rendering its screens. The manager reads its
 * document from a path, turns action ids into callbacks and opens a window controller. The view
 * gets only the resolved screens and a close callback, so its tests count callback calls and need
 * no campaign. Tests that need a tracker build their own IntroFixture, which keeps the defaults
 * file and the campaign file under its own TempHome.
 */
#include "Shared/Components/FeatureIntro/FeatureIntroManager.h"
#include "Shared/Components/FeatureIntro/FeatureIntroTracker.h"
#include "Shared/Components/FeatureIntro/FeatureIntroView.h"
#include "Shared/Components/FeatureIntro/FeatureIntroWindowController.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Builds a campaign without screens. The extra text goes between the id and the screens, so it
// must end with its own comma. Passing an empty extra leaves isEnabled out, which makes the
// campaign, and with it the whole document, fail to decode.
QByteArray campaign(const QByteArray& id, const QByteArray& extra = "\"isEnabled\": true,") {
    return "{\"id\": \"" + id + "\", " + extra + " \"screens\": []}";
}

// A plain struct that tests create as a local, not a gtest fixture. The order of the members
// matters: home is built first because defaults and file take their paths from it, and tracker
// needs defaults.
struct IntroFixture {
    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    FeatureIntroTracker tracker{defaults};
    QStringList decodeErrors;
    int smartCaptures = 0;
    QString file = home.filePath(QStringLiteral("whats_new.json"));

    // Writes the document to disk before the manager is made, then points the manager at that
    // path. The callbacks hold this and the manager holds the tracker's address, so the fixture
    // must outlive the manager. Tests get this by declaring the fixture first, since locals are
    // destroyed in reverse order.
    std::unique_ptr<FeatureIntroManager> manager(const QByteArray& document) {
        writeTestFile(file, document);
        FeatureIntroManager::Dependencies d;
        d.campaignFile = file;
        d.tracker = &tracker;
        d.decodeFailed = [this](const QString& e) { decodeErrors << e; };
        d.startSmartCapture = [this] { ++smartCaptures; };
        return std::make_unique<FeatureIntroManager>(d);
    }
};

// Every failing case must also give a non-empty error text. The second case puts a good campaign
// before the faulty one, to show that the good one is not kept.
TEST(FeatureIntroCampaignFile, DecodesStrictlyAndRejectsTheWholeDocument) {
    struct Case {
        const char* name;
        QByteArray document;
        bool decodes;
        int campaigns;
    };
    // The campaign count is compared only for documents that decode, so the 0 in the failing rows
    // is a filler.
    const Case cases[] = {
        {"empty list", R"({"campaigns": []})", true, 0},
        {"missing isEnabled fails every campaign",
         "{\"campaigns\": [" + campaign("a") + ", " + campaign("b", "") + "]}", false, 0},
        {"null required key", R"({"campaigns": [{"id": null, "isEnabled": true, "screens": []}]})", false, 0},
        {"wrong type in a screen",
         R"({"campaigns": [{"id": "a", "isEnabled": true, "screens": [{"id": "s", "title": 3, "description": "d"}]}]})",
         false, 0},
        {"shortcut key not a string",
         R"({"campaigns": [{"id": "a", "isEnabled": true, "screens": [{"id": "s", "title": "t", "description": "d", "shortcutKeys": ["A", 1]}]}]})",
         false, 0},
        {"malformed JSON", R"({"campaigns": [)", false, 0},
        {"no campaigns key", R"({})", false, 0},
        {"unknown keys ignored", R"({"campaigns": [], "extra": {"x": 1}})", true, 0},
        {"empty screens", "{\"campaigns\": [" + campaign("a") + "]}", true, 1},
    };
    // The success check does not stop the loop, so the branch below goes by what decode() really
    // returned. Asking a failed result for its campaigns, or a good one for its error, would not
    // be valid.
    for (const Case& c : cases) {
        const auto decoded = FeatureIntroRootConfig::decode(c.document);
        EXPECT_EQ(decoded.has_value(), c.decodes) << c.name;
        if (decoded)
            EXPECT_EQ(decoded->campaigns.size(), c.campaigns) << c.name;
        else
            EXPECT_FALSE(decoded.error().isEmpty()) << c.name;
    }
}

// An optional key that is null reads as absent, and writing the result back leaves the key out
// altogether. The round trip goes through JSON text, so it covers the writer and the reader
// together.
TEST(FeatureIntroCampaignFile, OptionalKeysAndTheirRoundTrip) {
    const auto decoded = FeatureIntroRootConfig::decode(R"({"campaigns": [{
        "id": "a", "isEnabled": true, "menuTitle": null,
        "screens": [{"id": "s", "title": "t", "description": "d", "systemImage": "viewfinder",
                     "shortcutKeys": ["Super", "A"], "actionId": "start_smart_capture", "actionTitle": null}]}]})");
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    const FeatureIntroCampaign& c = decoded->campaigns.first();
    EXPECT_FALSE(c.menuTitle);
    EXPECT_FALSE(c.screens.first().actionTitle);
    EXPECT_EQ(c.screens.first().shortcutKeys, QStringList({"Super", "A"}));
    const auto again = FeatureIntroRootConfig::decode(QJsonDocument(decoded->toJson()).toJson());
    ASSERT_TRUE(again);
    // Compares the whole root, so a field that toJson() drops or decode() misses would show up
    // here if the document above sets it.
    EXPECT_EQ(*again, *decoded);
    EXPECT_FALSE(decoded->toJson().value("campaigns").toArray().first().toObject().contains("menuTitle"));
}

TEST(FeatureIntroCampaignFile, TheShippedFileDecodesWithItsSmartCaptureAction) {
    // Opens the shipped document directly, without a manager, so a failure here points at the file
    // or the decoder.
    QFile file(FeatureIntroManager::campaignResource);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto decoded = FeatureIntroRootConfig::decode(file.readAll());
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    ASSERT_EQ(decoded->campaigns.size(), 1);
    const FeatureIntroCampaign& c = decoded->campaigns.first();
    EXPECT_TRUE(c.isEnabled);
    // An ASSERT, because the lines below index both screens.
    ASSERT_EQ(c.screens.size(), 2);
    EXPECT_EQ(c.screens[0].id, "welcome_intro");
    EXPECT_EQ(c.screens[1].actionId, "start_smart_capture");
    // Its texts are in the tables, not shown as keys.
    for (const FeatureIntroScreenConfig& s : c.screens)
        EXPECT_NE(FeatureIntroView::lookUp(s.title), s.title);
}

// "a" marked twice gives one entry, while "A" is a different id and gets its own. A stored value
// that is not a list of strings counts as no list, and the next mark replaces it.
TEST(FeatureIntroTracker, KeepsOneEntryPerCampaignAndReplacesAnotherKind) {
    IntroFixture f;
    f.tracker.clearOldCampaigns({}); // nothing stored: nothing written
    EXPECT_FALSE(f.defaults.hasStoredValue(FeatureIntroTracker::storageKey));
    f.tracker.markAsSeen("a");
    f.tracker.markAsSeen("a");
    f.tracker.markAsSeen("A");
    EXPECT_EQ(f.tracker.seenCampaigns(), QStringList({"a", "A"}));
    EXPECT_FALSE(f.tracker.hasSeen("b"));

    for (const QVariant& other : {QVariant(QStringLiteral("a")), QVariant(QVariantList{"a", 3})}) {
        // Neither value is a list of strings: the first is a bare string, the second a list with a
        // number in it. Both contain "a", yet "a" must count as unseen.
        f.defaults.set(FeatureIntroTracker::storageKey, other);
        EXPECT_FALSE(f.tracker.hasSeen("a"));
        f.tracker.markAsSeen("b");
        EXPECT_EQ(f.defaults.optionalStringArray(FeatureIntroTracker::storageKey), QStringList({"b"}));
    }

    f.defaults.set(FeatureIntroTracker::storageKey, QStringList({"x", "y", "x", "z"}));
    // The argument lists the ids to keep, and the stored list is filtered in place of being
    // rebuilt from it. With x, y, x, z stored, keeping all three ids changes nothing, and keeping
    // only "x" leaves x, x.
    f.tracker.clearOldCampaigns({"x", "y", "z"});
    EXPECT_EQ(f.tracker.seenCampaigns(), QStringList({"x", "y", "x", "z"}));
    f.tracker.clearOldCampaigns({"x"});
    EXPECT_EQ(f.tracker.seenCampaigns(), QStringList({"x", "x"}));
    f.tracker.clearOldCampaigns({});
    // An empty argument empties the list but leaves the key stored.
    EXPECT_TRUE(f.defaults.hasStoredValue(FeatureIntroTracker::storageKey));
    EXPECT_EQ(f.tracker.seenCampaigns(), QStringList());
}

TEST(FeatureIntroManager, ThePendingCampaignIsTheFirstEnabledUnseenOne) {
    IntroFixture f;
    // Three campaigns in file order: "off" is disabled, "first" and "second" are enabled. File
    // order alone decides between the last two.
    auto m =
        f.manager("{\"campaigns\": [" + campaign("off", "\"isEnabled\": false,") + ", " + campaign("first") +
                  ", " + campaign("second", "\"isEnabled\": true, \"menuTitle\": \"Second\",") + "]}");
    EXPECT_EQ(m->getPendingCampaign()->id, "first");
    // Showing marks the campaign at once, before its window is closed, so the next call already
    // moves on to "second".
    m->showCampaign(*m->getPendingCampaign());
    EXPECT_TRUE(f.tracker.hasSeen("first"));
    const auto next = m->getPendingCampaign();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->menuTitle, "Second");

    // While a window is open, another campaign only raises it and stays pending.
    auto* open = m->windowController();
    ASSERT_TRUE(open);
    // The controller must be the same object afterwards and "second" must stay unseen. If it were
    // marked here, it would never be offered, although nobody saw it.
    m->showCampaign(*next);
    EXPECT_EQ(m->windowController(), open);
    EXPECT_FALSE(f.tracker.hasSeen("second"));

    open->close();
    // The controller is gone as soon as close() returns; no events are processed in between.
    EXPECT_FALSE(m->windowController());
    // With "first" and "second" seen and "off" disabled, nothing is left to offer.
    f.tracker.markAsSeen("second");
    EXPECT_FALSE(m->getPendingCampaign());
    EXPECT_TRUE(f.decodeErrors.isEmpty());
}

// Covers two ways to have no usable document: one that does not decode, which is reported once
// with the missing key named, and one that does not exist.
TEST(FeatureIntroManager, AnUndecodableFileLeavesNothingPendingAndSaysWhy) {
    IntroFixture f;
    auto m = f.manager("{\"campaigns\": [" + campaign("a") + ", " + campaign("b", "") + "]}");
    EXPECT_FALSE(m->getPendingCampaign());
    ASSERT_EQ(f.decodeErrors.size(), 1);
    EXPECT_TRUE(f.decodeErrors.first().contains("isEnabled")) << f.decodeErrors.first().toStdString();

    f.decodeErrors.clear();
    QFile::remove(f.file);
    // The callbacks are left unset here, so the lookup on a missing file has to manage without
    // them.
    FeatureIntroManager::Dependencies d;
    d.campaignFile = f.file;
    d.tracker = &f.tracker;
    EXPECT_FALSE(FeatureIntroManager(d).getPendingCampaign());
}

TEST(FeatureIntroManager, OnlyTheExactActionIdStartsSmartCapture) {
    IntroFixture f;
    // The document is empty because the campaign is built by hand below and passed straight to
    // screens().
    auto m = f.manager({});
    // An enabled campaign with no menu title. The loop adds one screen per candidate action id,
    // with equal titles, so only the id can make the difference.
    FeatureIntroCampaign c{"c", true, std::nullopt, {}};
    for (const char* id : {"start_smart_capture", "Start_Smart_Capture", "other"})
        c.screens << FeatureIntroScreenConfig{id, "t", "d", {}, {}, {}, "go", QString::fromLatin1(id), {}};
    const auto screens = m->screens(c);
    EXPECT_TRUE(screens[0].action);
    EXPECT_FALSE(screens[1].action);
    EXPECT_FALSE(screens[2].action);
}

// Gives one screen of each kind: the first has only a title for the next button, the second an
// action title without an action, the third a title with the given action. The values are
// positional, so they depend on the field order of FeatureIntroScreen.
std::vector<FeatureIntroScreen> threeScreens(std::function<void()> action = {}) {
    return {{"welcome_intro", "t1", "Version %@ is here", {}, "AppIcon", {}, {}, {}, "whats-new.next"},
            {"keys", "t2", "d2", {}, {}, QStringList{"Super", "Shift", "A"}, "go", {}, {}},
            {"last", "t3", "d3", "viewfinder", {}, {}, "Try", std::move(action), {}}};
}

// A swipe turns the page only when it is longer than 20 in either direction, and a negative one
// goes forward. From page 0, -21 gives 1 but -20 stays at 0. At the ends the index is held: -40 on
// page 2 of 3 stays at 2.
TEST(FeatureIntroView, PagesWithinItsScreens) {
    struct Swipe {
        int index;
        double translation;
        int expected;
    };
    for (const Swipe& s : {Swipe{0, -21, 1}, Swipe{0, -20, 0}, Swipe{0, 20, 0}, Swipe{1, 21, 0},
                           Swipe{2, -40, 2}, Swipe{0, 40, 0}})
        EXPECT_EQ(FeatureIntroView::indexAfterSwipe(s.index, 3, s.translation), s.expected)
            << s.index << " " << s.translation;

    int closes = 0, actions = 0;
    // The close callback only counts, so the view stays open and can be clicked again after each
    // close.
    FeatureIntroView view(threeScreens([&] { ++actions; }), [&] { ++closes; });
    view.show();
    QApplication::setActiveWindow(&view); // the arrow keys are the window's shortcuts
    EXPECT_FALSE(view.previousButton()->isEnabled());
    // A left key on the first page must not move below index 0.
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.currentIndex(), 0);
    // findChild() returns a single button, so this relies on the page's next button being the one
    // it finds.
    view.page(0)->findChild<QPushButton*>()->click(); // the next button
    EXPECT_EQ(view.currentIndex(), 1);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.currentIndex(), 2);
    EXPECT_FALSE(view.nextButton()->isEnabled());
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.currentIndex(), 2);
    view.previousButton()->click();
    EXPECT_EQ(view.currentIndex(), 1);
    EXPECT_EQ(closes, 0);

    // The button still closes the intro when there is no action to run: closes goes to 1 and
    // actions stays at 0.
    view.page(1)->findChild<QPushButton*>()->click(); // an action title without an action
    EXPECT_EQ(closes, 1);
    // Page 1 is still the current one; click() works on a button whether or not its page is
    // showing. This one runs the action and closes as well.
    view.page(2)->findChild<QPushButton*>()->click();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(closes, 2);
    view.closeButton()->click();
    EXPECT_EQ(closes, 3);
}

// The placeholder is replaced only on the screen whose id is "welcome_intro"; the same text under
// another id keeps its %@. When no version is known, 1.0 stands in.
TEST(FeatureIntroView, TheWelcomeScreenShowsTheVersion) {
    const auto screens = threeScreens();
    EXPECT_EQ(FeatureIntroView::descriptionText(screens[0], "2.3"), "Version 2.3 is here");
    EXPECT_EQ(FeatureIntroView::descriptionText(screens[0], ""), "Version 1.0 is here");
    FeatureIntroScreen other = screens[0];
    other.id = "intro";
    EXPECT_EQ(FeatureIntroView::descriptionText(other, "2.3"), "Version %@ is here");
}

// With no screens, page(0) gives null and both arrows are disabled. The index stays at 0 even
// though no page has that index, so code that uses it must check the page first.
TEST(FeatureIntroView, AnEmptyCampaignShowsOnlyTheCloseButton) {
    FeatureIntroView view({}, [] {});
    view.show();
    EXPECT_FALSE(view.page(0));
    EXPECT_FALSE(view.previousButton()->isEnabled());
    EXPECT_FALSE(view.nextButton()->isEnabled());
    view.showNext();
    EXPECT_EQ(view.currentIndex(), 0);
}

TEST(FeatureIntroView, RendersTheShippedCampaignInLightAndDark) {
    IntroFixture f;
    FeatureIntroManager::Dependencies d;
    // The campaign path is left at its default, so the manager uses its own document. The new
    // tracker has nothing marked, so the campaign counts as pending.
    d.tracker = &f.tracker;
    FeatureIntroManager m(d);
    const auto pending = m.getPendingCampaign();
    ASSERT_TRUE(pending);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Builds the controller directly and not through showCampaign(), which lets the test
        // choose the colour scheme and leaves the campaign unseen.
        FeatureIntroWindowController controller(m.screens(*pending), scheme);
        controller.window()->show();
        const QImage image = ViewRendering::grab(*controller.window());
        EXPECT_EQ(image.size(), QSize(320, 420));
        ViewRendering::saveArtifact(image, scheme == ColorScheme::dark ? "feature-intro-dark"
                                                                       : "feature-intro-light");
        // The title is drawn: the page is not blank.
        const QColor background = image.pixelColor(10, 200);
        EXPECT_GT(ViewRendering::countPixels(
                      image, QRect(0, 150, 320, 150),
                      [&](const QColor& c) { return ViewRendering::distance(c, background) > 60; }),
                  100);
        controller.close();
    }
}

} // namespace
