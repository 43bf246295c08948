/*
 * Drives the save flow and the bottom bar through the ways a movie reaches cloud storage: the
 * offer made after a save, and the bar's own upload button. Sheets are answered from the queue in
 * scripted.answers, and uploads take their results from services.uploads, so a test that queues no
 * upload gets a failed one. The outcome is read from the fake services, the editor state and the
 * count of window closes. Queues and cloud switches have to be filled before the flow is started,
 * since the answers are consumed while it runs.
 */
#include "SaveFlowFixture.h"

#include "Features/VideoEditor/Components/Export/VideoEditorBottomBar.h"
#include "Shared/Components/EditorKit/BottomBarButton.h"

namespace {

using Upload = VideoEditorSaveServices::Upload;

// Turns cloud storage on for each test, after the base class has prepared the movie.
class CloudRoadsTest : public MovieInFolderTest {
protected:
    void SetUp() override {
        MovieInFolderTest::SetUp();
        f.services.cloudConfigured = true;
    }
    // Puts the save sheet's answer in front, so the answers a test has already queued go to the
    // sheets that follow. A failed assertion in here ends this helper, not the test that called
    // it.
    void replace() {
        f.services.scripted.answers.push_front("Replace Original");
        f.flow->showSaveConfirmation();
        ASSERT_TRUE(f.waitForFlow());
    }
};

} // namespace

TEST_F(CloudRoadsTest, NoReachableStorageOrTheCardActionOffMakesNoOfferAndTheWindowClosesAtOnce) {
    struct Case {
        bool configured, reachable, enabled;
    };
    // The third: the hosted cloud at its default address, where no service answers.
    const Case cases[] = {{false, true, true}, {true, true, false}, {true, false, true}};
    // Each row breaks one of the three conditions for the offer and keeps the other two. A fixture
    // per row gives fresh titles and a fresh close count.
    for (const auto& [configured, reachable, enabled] : cases) {
        SaveFlowFixture g;
        ASSERT_TRUE(makeTestMovie(g.path("clip.mov")));
        g.services.cloudConfigured = configured;
        g.services.cloudReachable = reachable;
        g.services.uploadActionEnabled = enabled;
        g.open(QUrl::fromLocalFile(g.path("clip.mov")));
        // Moving the trim end creates the unsaved edit that makes the flow show its save sheet.
        g.state->setTrimEnd(MediaTime::fromSeconds(1.0), true);
        g.services.scripted.answers = {"Replace Original"};
        g.flow->showSaveConfirmation();
        ASSERT_TRUE(g.waitForFlow());
        EXPECT_EQ(g.services.scripted.titles(), QStringList{"Save Edited Video"});
        EXPECT_EQ(g.closes, 1);
    }
}

// An offered upload creates a new object and does not overwrite the old one. The state starts with
// the key k0, yet the upload is asked for without a key, the card gets the link with k1, and k0 is
// then deleted.
TEST_F(CloudRoadsTest, AcceptedOfferUploadsReplacesTheCardLinkAndDeletesTheEarlierObject) {
    openTrimmed(card);
    f.state->setCloudURL(QUrl("https://cdn.example/old"));
    f.state->setCloudKey(QStringLiteral("k0"));
    f.services.uploads = {Upload{QUrl("https://cdn.example/new"), QStringLiteral("k1")}};
    f.services.scripted.answers = {"Upload to Cloud"};
    std::vector<std::pair<float, QString>> overlay;
    QObject::connect(f.state.get(), &VideoEditorState::exportStatusMessageChanged, [&] {
        // Progress is read inside the message's signal, so the expected 0.8 holds only if progress
        // is set before the message changes.
        overlay.emplace_back(f.state->exportProgress(), f.state->exportStatusMessage());
    });
    replace();
    ASSERT_EQ(f.services.scripted.titles(), (QStringList{"Save Edited Video", "Upload to Cloud"}));
    EXPECT_EQ(f.services.scripted.shown[1].message, "Would you like to upload the exported video to cloud?");
    ASSERT_EQ(f.services.uploaded.size(), 1u);
    EXPECT_EQ(f.services.uploaded[0].first, QUrl::fromLocalFile(movie));
    EXPECT_EQ(f.services.uploaded[0].second, std::nullopt);
    EXPECT_EQ(overlay.back(), (std::pair<float, QString>(0.8f, "Uploading to cloud...")));
    EXPECT_EQ(f.services.clipboardText, "https://cdn.example/new");
    EXPECT_TRUE(f.services.events.contains("card link https://cdn.example/new k1"));
    // The flow can end before the old object's deletion has been recorded, so the test waits for
    // it.
    ASSERT_TRUE(waitUntil([&] { return !f.services.deletedKeys.isEmpty(); }));
    EXPECT_EQ(f.services.deletedKeys, QStringList{"k0"});
    // Sounds are off by default: nothing plays.
    EXPECT_TRUE(f.services.soundPlayer.played.isEmpty());
    EXPECT_EQ(f.closes, 1);
}

// Sounds are switched on before the flow runs. The movie is opened without a card, so the same run
// also covers an upload that has no card to update.
TEST_F(CloudRoadsTest, PopPlaysOnlyWithSoundsOn) {
    f.services.soundDefaults.set(SoundManager::playSounds.name(), true);
    openTrimmed(std::nullopt);
    f.services.uploads = {Upload{QUrl("https://cdn.example/new"), QStringLiteral("k1")}};
    f.services.scripted.answers = {"Upload to Cloud"};
    replace();
    EXPECT_EQ(f.services.soundPlayer.played.size(), 1);
    // Opened from a file: no card is told anything.
    EXPECT_FALSE(f.services.events.join('\n').contains("card"));
}

TEST_F(CloudRoadsTest, AFailedOfferedUploadClosesOnlyOnceTheAlertIsAnswered) {
    openTrimmed(card);
    // No upload is queued, so the upload fails. No answer is queued for the alert either, which
    // leaves it open for the test to answer by hand.
    f.services.scripted.answers = {"Upload to Cloud"}; // the failure sheet stays up
    replace();
    // The movie was saved: only its upload failed.
    ASSERT_EQ(f.services.scripted.titles().last(), "Upload Failed");
    EXPECT_EQ(f.services.scripted.shown.back().message, "The network connection was lost.");
    EXPECT_EQ(f.closes, 0);
    // Answers the waiting alert with its first button. The close was held back until now so that
    // the user can read the error.
    f.services.scripted.pending(0);
    EXPECT_EQ(f.closes, 1);
    EXPECT_FALSE(f.services.events.join('\n').contains("card link"));
}

TEST_F(CloudRoadsTest, CancelAfterACopyKeepsTheWindowOpen) {
    openTrimmed(std::nullopt);
    // The second answer goes to the upload offer, not to the save sheet. Declining the offer after
    // a copy leaves the window open, whereas after a replacement the window closes.
    f.services.scripted.answers = {"Save as Copy", "Cancel"};
    f.services.scripted.files = {QUrl::fromLocalFile(f.path("Videos/copy.mov"))};
    f.flow->showSaveConfirmation();
    ASSERT_TRUE(f.waitForFlow());
    EXPECT_EQ(f.services.scripted.titles().last(), "Upload to Cloud");
    EXPECT_TRUE(f.services.uploaded.empty());
    EXPECT_EQ(f.closes, 0);
}

TEST_F(CloudRoadsTest, BottomBarUploadsTheSavedFileAsksToSaveEditsFirstAndOverwritesOnRequest) {
    openTrimmed(card);
    VideoEditorBottomBar bar(*f.state, QStringLiteral("Convert"), &f.window);
    f.flow->attachBottomBar(&bar);
    EXPECT_TRUE(bar.shouldShowCloudButton());

    // Unsaved edits: the upload asks to save first.
    bar.requestCloudUpload();
    // With no answer queued, the sheet stays unanswered and the request goes no further than the
    // question.
    EXPECT_EQ(f.services.scripted.titles(), QStringList{"Save Edited Video"});
    EXPECT_TRUE(f.services.uploaded.empty());

    // Saved, with a key from an earlier upload: the overwrite question, then the same key.
    f.state->markAsSaved();
    f.state->setCloudKey(QStringLiteral("k0"));
    f.services.scripted.answers = {"Overwrite"};
    f.services.uploads = {Upload{QUrl("https://cdn.example/same"), QStringLiteral("k0")}};
    bar.requestCloudUpload();
    EXPECT_EQ(f.services.scripted.titles().last(), "Overwrite Cloud File?");
    // The queued answer is taken during the request itself, so the bar already reports an upload
    // here, before any waiting.
    EXPECT_TRUE(bar.isCloudUploading());
    ASSERT_TRUE(f.waitForFlow(5000));
    ASSERT_EQ(f.services.uploaded.size(), 1u);
    EXPECT_EQ(f.services.uploaded[0],
              (std::pair<QUrl, std::optional<QString>>(QUrl::fromLocalFile(movie), "k0")));
    // The object was overwritten under its own key k0. Deleting the earlier key, as the offered
    // upload does, would remove the file just uploaded.
    EXPECT_TRUE(f.services.deletedKeys.isEmpty());
    EXPECT_EQ(f.state->cloudURL(), QUrl("https://cdn.example/same"));
    EXPECT_EQ(bar.cloudButtonState(), VideoEditorBottomBar::CloudButtonState::uploaded);
    EXPECT_EQ(f.services.clipboardText, "https://cdn.example/same");
    // The close may come after the flow has finished, so it is waited for and not read at once.
    ASSERT_TRUE(waitUntil([&] { return f.closes == 1; }));
}

// Covers a bar that is already on screen while the storage comes and goes: the button follows each
// change without the bar being attached again.
TEST_F(CloudRoadsTest, TheBarsCloudButtonShowsOnlyWhileAnUploadCanWork) {
    // The hosted cloud counts as configured; until it answers, the bar offers no upload.
    f.services.cloudReachable = false;
    openTrimmed(card);
    f.state->markAsSaved();
    VideoEditorBottomBar bar(*f.state, QStringLiteral("Convert"), &f.window);
    f.flow->attachBottomBar(&bar);
    EXPECT_FALSE(bar.shouldShowCloudButton());
    EXPECT_TRUE(bar.cloudButton()->isHidden());
    bar.requestCloudUpload();
    EXPECT_TRUE(f.services.scripted.titles().isEmpty()) << "a request the bar cannot serve does nothing";
    f.services.setCloudReachable(true);
    EXPECT_FALSE(bar.cloudButton()->isHidden()) << "the button comes once the storage answers";
    f.services.setCloudReachable(false);
    EXPECT_TRUE(bar.cloudButton()->isHidden());
}

TEST_F(CloudRoadsTest, BottomBarFailureShowsTheErrorAndKeepsTheLinkAndTheWindow) {
    openTrimmed(card);
    f.state->markAsSaved();
    VideoEditorBottomBar bar(*f.state, QStringLiteral("Convert"), &f.window);
    f.flow->attachBottomBar(&bar);
    f.services.scripted.answers = {"OK"};
    bar.requestCloudUpload();
    // No upload was queued, so this is the failure path: the button becomes usable again for
    // another try and no link is stored.
    ASSERT_TRUE(f.waitForFlow(5000));
    EXPECT_EQ(f.services.scripted.titles(), QStringList{"Upload Failed"});
    EXPECT_FALSE(bar.isCloudUploading());
    EXPECT_TRUE(bar.cloudButton()->isEnabled());
    EXPECT_EQ(f.state->cloudURL(), std::nullopt);
    EXPECT_EQ(f.closes, 0);

    // A card whose copy is stale offers the re-upload, even with the link.
    SaveFlowFixture g;
    g.services.cloudConfigured = true;
    // The card is marked stale before the document is opened. The link and key set below would
    // otherwise speak for a finished upload, but staleness takes precedence in the button's state.
    g.services.staleCards.insert(card);
    g.open(QUrl::fromLocalFile(movie), card);
    g.state->setCloudURL(QUrl("https://cdn.example/old"));
    g.state->setCloudKey(QStringLiteral("k0"));
    VideoEditorBottomBar staleBar(*g.state, QStringLiteral("Convert"), &g.window);
    g.flow->attachBottomBar(&staleBar);
    EXPECT_EQ(staleBar.cloudButtonState(), VideoEditorBottomBar::CloudButtonState::reupload);
    EXPECT_EQ(staleBar.cloudButton()->toolTip(), "Re-upload to Cloud");
}
