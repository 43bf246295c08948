/*
 * Takes real movies through the save flow: replacing the original, saving a copy, failing, being
 * cancelled and being closed midway. The exports run for real unless a test sets exportFailure,
 * and results are checked by counting frames, comparing bytes and listing the folder. Across the
 * failing and cancelled paths one rule holds: the source keeps its content, no partial file stays,
 * and the edits remain unsaved so they can be saved again. The last test covers the folders in
 * which the save panels start.
 */
#include "SaveFlowFixture.h"

#include "Features/VideoEditor/Managers/VideoEditorFolders.h"
#include "Shared/Localization/Texts/VideoEditor.h"

namespace {

class MovieSaveFlowTest : public MovieInFolderTest {
protected:
    // Has ffprobe decode the first video stream and count its frames. If it fails or prints
    // nothing, the conversion gives 0, which fails the comparison with 30 or 60.
    qint64 frames(const QString& path) {
        QProcess p;
        p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames", "-of", "csv=p=0", path});
        p.waitForFinished(60000);
        return p.readAll().trimmed().toLongLong();
    }
};

} // namespace

// Each threshold belongs to the text above it: 0.0999 is still preparing, while 0.1 is already
// processing. Values outside the range, such as -0.1 and NaN, get the same text as 1.0, so a text
// exists for any input.
TEST(SaveFlowTexts, ProgressTextFollowsTheFraction) {
    struct Case {
        float p;
        QString text;
    } cases[] = {{0, L10n::VideoEditor::preparingExport()},
                 {0.0999f, L10n::VideoEditor::preparingExport()},
                 {0.1f, L10n::VideoEditor::processingVideo()},
                 {0.3f, L10n::VideoEditor::applyingEffects()},
                 {0.7f, L10n::VideoEditor::encodingFrames()},
                 {0.9f, L10n::VideoEditor::finalizing()},
                 {1.0f, L10n::VideoEditor::completing()},
                 {-0.1f, L10n::VideoEditor::completing()},
                 {std::numeric_limits<float>::quiet_NaN(), L10n::VideoEditor::completing()}};
    for (const auto& c : cases)
        EXPECT_EQ(VideoEditorSaveFlow::progressMessage(c.p), c.text) << c.p;
}

// The trimmed movie has 30 of the original 60 frames, so the frame count proves that the edit
// reached the file under its old name.
TEST_F(MovieSaveFlowTest, ReplaceOriginalPutsTheEditOverTheFileAndClosesWithoutOffer) {
    openTrimmed(card);
    f.state->setCloudURL(QUrl("https://cdn.example/clip.mov"));
    f.state->setCloudKey(QStringLiteral("k0"));
    f.services.scripted.answers = {"Replace Original"};
    std::vector<bool> overlay;
    // Records each change of the exporting flag. The first has to be true, and the flag has to be
    // off again once the flow has ended.
    QObject::connect(f.state.get(), &VideoEditorState::isExportingChanged,
                     [&] { overlay.push_back(f.state->isExporting()); });
    f.flow->showSaveConfirmation();
    ASSERT_TRUE(f.waitForFlow());

    ASSERT_EQ(f.services.scripted.titles(), QStringList{"Save Edited Video"});
    EXPECT_EQ(f.services.scripted.shown[0].message,
              "How would you like to save the edited video \"clip.mov\"?");
    EXPECT_EQ(f.services.scripted.shown[0].buttons,
              (QStringList{"Replace Original", "Save as Copy", "Cancel"}));
    EXPECT_EQ(overlay.front(), true);
    EXPECT_FALSE(f.state->isExporting());
    EXPECT_EQ(frames(movie), 30);
    EXPECT_EQ(folderEntries(f.path("Videos")), QStringList{"clip.mov"});
    EXPECT_FALSE(f.state->hasUnsavedChanges());
    // The link goes with the old file; its key stays for a re-upload; the card is told its copy is stale.
    EXPECT_EQ(f.state->cloudURL(), std::nullopt);
    EXPECT_EQ(f.state->cloudKey(), "k0");
    // Compared as a whole list, so order counts: the file is replaced before the card, the
    // thumbnail and the clipboard are dealt with.
    EXPECT_EQ(f.services.events,
              (QStringList{"replace", "card stale", "thumbnail", "clipboard copy clip.mov"}));
    // No cloud storage: no offer, the window closes at once.
    EXPECT_EQ(f.closes, 1);
}

// A copy counts as a save: the state has no unsaved changes afterwards, although the original
// still has its 60 frames.
TEST_F(MovieSaveFlowTest, SaveAsCopyWritesTheChosenFileAndKeepsTheWindowOpen) {
    openTrimmed();
    const QString copy = f.path("Videos/chosen.mov");
    f.services.scripted.answers = {"Save as Copy"};
    f.services.scripted.files = {QUrl::fromLocalFile(copy)};
    f.flow->showSaveConfirmation();
    ASSERT_TRUE(f.waitForFlow());

    ASSERT_EQ(f.services.scripted.panels.size(), 1u);
    const VideoEditorSavePanel& panel = f.services.scripted.panels[0];
    EXPECT_EQ(panel.title, "Save Video Copy");
    EXPECT_EQ(panel.proposedName, "clip_trimmed.mov");
    EXPECT_EQ(panel.nameFieldLabel, "File Name:");
    EXPECT_EQ(frames(copy), 30);
    EXPECT_EQ(frames(movie), 60);
    EXPECT_FALSE(f.state->hasUnsavedChanges());
    EXPECT_TRUE(f.services.events.contains("revealed " + copy));
    EXPECT_EQ(f.closes, 0);
}

// A copy that keeps the whole movie (here muted) is offered under a name that says edited, not
// trimmed.
TEST_F(MovieSaveFlowTest, AnUntrimmedCopyIsNotNamedTrimmed) {
    f.open(QUrl::fromLocalFile(movie), std::nullopt);
    // Muting is an unsaved change that leaves the trim range alone, so the flow has something to
    // save but no reason to call it trimmed.
    f.state->setMuted(true);
    ASSERT_TRUE(f.state->hasUnsavedChanges());
    f.services.scripted.answers = {"Save as Copy"};
    f.flow->showSaveConfirmation();
    ASSERT_TRUE(f.waitForFlow());
    ASSERT_EQ(f.services.scripted.panels.size(), 1u);
    EXPECT_EQ(f.services.scripted.panels[0].proposedName, "clip_edited.mov");
}

TEST_F(MovieSaveFlowTest, APermissionErrorOffersTheCopyAndACopyIntoAReadOnlyFolderFails) {
    openTrimmed();
    // The exporter's own tests meet the real error; here the flow's answer to it.
    VideoEditorExporter::ExportError denied{
        VideoEditorExporter::ExportError::Kind::file, "Permission denied",
        FileOperationError{FileOperationError::Code::PermissionDenied, "Permission denied"}};
    // Makes the export report a denied permission. The nested file error carries the code that
    // separates this case from an ordinary failure, which would end in "Export Failed".
    f.services.exportFailure = denied;
    // The second answer goes to the "Cannot Replace Original" sheet, which leads on to the save
    // panel.
    f.services.scripted.answers = {"Replace Original", "Save as Copy"};
    f.flow->showSaveConfirmation();
    ASSERT_TRUE(f.waitForFlow());
    ASSERT_EQ(f.services.scripted.titles(), (QStringList{"Save Edited Video", "Cannot Replace Original"}));
    EXPECT_EQ(f.services.scripted.shown[1].message,
              L10n::VideoEditor::cannotReplaceOriginalMessage("Permission denied"));
    EXPECT_TRUE(f.services.scripted.shown[1].message.endsWith("\n\nPermission denied"));
    ASSERT_EQ(f.services.scripted.panels.size(), 1u);
    EXPECT_EQ(f.services.scripted.panels[0].proposedName, "clip_trimmed.mov");
    EXPECT_EQ(f.services.scripted.panels[0].directory, f.path("Videos")); // it can be written

    // Root writes into any folder whose mode forbids it, but not into /sys.
    f.services.exportFailure.reset();
    f.services.scripted.answers = {"OK"};
    // Calls the copy export directly, without the save sheet or the panel, because the target is
    // already known.
    f.flow->exportToCopy(QUrl::fromLocalFile("/sys/clip_trimmed.mov"));
    ASSERT_TRUE(f.waitForFlow());
    ASSERT_EQ(f.services.scripted.titles().last(), "Export Failed");
    EXPECT_FALSE(f.services.scripted.shown.back().message.isEmpty());
    EXPECT_TRUE(f.state->hasUnsavedChanges());
    EXPECT_EQ(f.closes, 0);
}

TEST_F(MovieSaveFlowTest, AVanishedSourceFailsAndKeepsTheEditsAndTheWindow) {
    openTrimmed();
    // The movie is removed after it was opened, so the failure arises in the export and not on
    // loading.
    ASSERT_TRUE(QFile::remove(movie));
    f.services.scripted.answers = {"Replace Original", "OK"};
    f.flow->showSaveConfirmation();
    ASSERT_TRUE(f.waitForFlow());
    EXPECT_EQ(f.services.scripted.titles().last(), "Export Failed");
    // The folder stays empty: the failed export left neither a result nor a temporary file under
    // another name.
    EXPECT_EQ(folderEntries(f.path("Videos")), QStringList{});
    EXPECT_TRUE(f.state->hasUnsavedChanges());
    EXPECT_FALSE(f.state->isExporting());
    EXPECT_EQ(f.closes, 0);
}

TEST_F(MovieSaveFlowTest, ClosingWhileExportingAsksAndStoppingLeavesTheFile) {
    // A longer movie, so the export is still running when the close comes.
    ASSERT_TRUE(makeTestMovie(movie, "640x360", 12));
    const QByteArray before = [&] {
        QFile file(movie);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    f.open(QUrl::fromLocalFile(movie));
    f.state->setTrimStart(MediaTime::fromSeconds(0.5), true);
    f.flow->performReplaceOriginal();
    // The flow is busy as soon as the call returns, before any event is processed, so a close
    // arriving right after it is already intercepted.
    ASSERT_TRUE(f.flow->isBusy());
    // True means that the flow takes over the close and the window must not go yet. No answer is
    // queued, so the question stays open while the export runs.
    EXPECT_TRUE(f.flow->interceptClose());
    ASSERT_EQ(f.services.scripted.titles(), QStringList{"Stop the export?"});
    EXPECT_EQ(f.services.scripted.shown[0].buttons, (QStringList{"Continue", "Close"}));
    // Chooses the second button, "Close", which stops the export.
    f.services.scripted.pending(1);
    ASSERT_TRUE(f.waitForFlow());
    // Closed as the window's own close does: the edit the stopped export never saved is asked
    // about, never dropped.
    ASSERT_TRUE(waitUntil([&] { return f.askedCloses == 1; }));
    EXPECT_EQ(f.closes, 0);
    EXPECT_TRUE(f.state->hasUnsavedChanges());
    QFile file(movie);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(folderEntries(f.path("Videos")), QStringList{"clip.mov"});
    // Nothing further was asked of the flow: a stopped export is no failure.
    EXPECT_EQ(f.services.scripted.shown.size(), 1u);
}

// Cancelling is tried on both kinds of export with the same document, so the second round also
// shows that the first left the flow ready for use.
TEST_F(MovieSaveFlowTest, CancelStopsTheExportKeepsTheEditsAndTheNextSaveRuns) {
    ASSERT_TRUE(makeTestMovie(movie, "640x360", 12));
    const auto bytes = [](const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    const QByteArray before = bytes(movie);
    f.open(QUrl::fromLocalFile(movie));
    f.state->setTrimStart(MediaTime::fromSeconds(0.5), true);
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "replace");
        if (copy)
            f.flow->exportToCopy(QUrl::fromLocalFile(f.path("Videos/clip copy.mov")));
        else
            f.flow->performReplaceOriginal();
        ASSERT_TRUE(f.flow->isBusy());
        // Cancelled right after the start, before the event loop has run, so the export has had no
        // chance to finish.
        f.flow->cancelRunningTask();
        ASSERT_TRUE(f.waitForFlow());
        EXPECT_EQ(bytes(movie), before);
        // The list is the same in both rounds: the cancelled copy leaves no "clip copy.mov"
        // behind.
        EXPECT_EQ(folderEntries(f.path("Videos")), QStringList{"clip.mov"});
        EXPECT_TRUE(f.state->hasUnsavedChanges());
        EXPECT_FALSE(f.state->isExporting());
        EXPECT_EQ(f.closes, 0);
        // The exports are started directly, without the save sheet, so any sheet recorded here
        // would be an alert about the cancel.
        EXPECT_TRUE(f.services.scripted.shown.empty())
            << f.services.scripted.titles().join(", ").toStdString();
    }
    // The cancel stopped that export only: the next save writes the file.
    f.flow->performReplaceOriginal();
    ASSERT_TRUE(f.waitForFlow());
    EXPECT_FALSE(f.state->hasUnsavedChanges());
    EXPECT_NE(bytes(movie), before);
}

// The answers change as the folders and the configuration file appear, so each call has to look
// them up again and not keep an earlier result.
TEST(VideoEditorFolders, PanelsStartInTheVideosFolderOrWhereTheUserCanWrite) {
    TempHome home;
    EXPECT_EQ(VideoEditorFolders::moviesFolder(), home.path()); // no Videos folder yet
    writeTestFile(home.filePath(".config/user-dirs.dirs"), "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    QDir().mkpath(home.filePath("Filme"));
    // The configured path starts with $HOME, which has to be replaced by the temporary home.
    EXPECT_EQ(VideoEditorFolders::moviesFolder(), home.filePath("Filme"));

    QDir().mkpath(home.filePath("Projects"));
    EXPECT_EQ(VideoEditorFolders::writableFolder(home.filePath("Projects")), home.filePath("Projects"));
    // A folder that does not exist cannot be written to, so the videos folder takes its place.
    EXPECT_EQ(VideoEditorFolders::writableFolder(home.filePath("gone")), home.filePath("Filme"));
    // An immutable folder refuses even root, as a read-only mount would.
    QDir().mkpath(home.filePath("Locked"));
    // Setting the flag needs root and a file system that supports it. Where chattr fails or is not
    // installed the result is not 0, and this part is passed over.
    if (QProcess::execute("chattr", {"+i", home.filePath("Locked")}) == 0) {
        EXPECT_EQ(VideoEditorFolders::writableFolder(home.filePath("Locked")), home.filePath("Filme"));
        // The flag has to be cleared again, or the temporary home could not be removed. The check
        // above is an EXPECT, so this line runs even when it fails.
        QProcess::execute("chattr", {"-i", home.filePath("Locked")});
    }
}
