/*
 * Saves captures that lie in the temporary folder and checks what remains on disk, in the log and
 * on the screen. The fixture marks one folder as temporary and another as the export folder; each
 * test opens a capture, queues its answers and saves. A successful save must leave one file in the
 * export folder and clear the capture, while a failed or cancelled one must leave the capture, the
 * card and the window as they were.
 */
#include "SaveFlowFixture.h"

namespace {

class TempCaptureSaveTest : public ::testing::Test {
protected:
    SaveFlowFixture f;
    QString temp, exports, recording;
    QUuid card = QUuid::createUuid();

    void SetUp() override {
        temp = f.path("TempCaptures");
        exports = f.path("Desktop/Zelk Rovozizoro");
        QDir().mkpath(temp);
        QDir().mkpath(exports);
        // Made absolute because the fake compares it as text with the absolute path of the
        // capture's folder.
        f.services.tempFolder = QFileInfo(temp).absoluteFilePath();
        f.services.exportFolder = QUrl::fromLocalFile(exports);
        recording = temp + "/Recording 2026-12-18.mov";
        if (!makeTestMovie(recording))
            ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movie");
    }
    // Answers must be queued before the call. The ASSERT stops only this helper if the flow does
    // not end in time.
    void save() {
        f.flow->showSaveConfirmation();
        ASSERT_TRUE(f.waitForFlow());
    }
};

} // namespace

TEST_F(TempCaptureSaveTest, SavesIntoTheExportFolderThenClearsTheTemporaryCaptureAndCloses) {
    // A chosen folder that is not there yet is made.
    ASSERT_TRUE(QDir(exports).removeRecursively());
    f.open(QUrl::fromLocalFile(recording), card);
    save();
    const QString saved = exports + "/Recording 2026-12-18.mov";
    // No question before the save.
    EXPECT_TRUE(f.services.scripted.shown.empty());
    EXPECT_TRUE(QFileInfo(saved).size() > 0);
    EXPECT_FALSE(QFile::exists(recording));
    // The listing includes hidden files, so this also shows that no working file was left beside
    // the result.
    EXPECT_EQ(folderEntries(exports), QStringList{"Recording 2026-12-18.mov"});
    // The whole log in order: the history moves to the new path before the old file's metadata
    // goes, and the card is dismissed only after the export has succeeded.
    EXPECT_EQ(
        f.services.events,
        (QStringList{"export Recording 2026-12-18.mov", "history Recording 2026-12-18.mov -> " + saved,
                     "clipboard copy Recording 2026-12-18.mov", "metadata deleted Recording 2026-12-18.mov",
                     "card dismissed", "revealed " + saved}));
    EXPECT_FALSE(f.state->hasUnsavedChanges());
    EXPECT_EQ(f.closes, 1);
}

TEST_F(TempCaptureSaveTest, ACollisionAsksAndOverwriteReplacesOnlyOnSuccess) {
    const QString colliding = exports + "/Recording 2026-12-18.mov";
    // Known text in place of a movie, so that any change to the earlier file can be seen.
    writeTestFile(colliding, "the earlier recording");
    f.open(QUrl::fromLocalFile(recording), card);

    // A failed export under Overwrite: the earlier file, the temporary file, the card and the window stay.
    f.services.exportFailure = VideoEditorExporter::ExportError{};
    // The second answer dismisses the failure sheet; without it the sheet would stay up.
    f.services.scripted.answers = {"Overwrite", "OK"};
    save();
    ASSERT_EQ(f.services.scripted.titles(), (QStringList{"File Already Exists", "Export Failed"}));
    EXPECT_EQ(f.services.scripted.shown[0].message,
              "A file named \"Recording 2026-12-18.mov\" already exists in the destination folder.");
    EXPECT_EQ(f.services.scripted.shown[0].buttons, (QStringList{"Overwrite", "Save as\u2026", "Cancel"}));
    // The choice to overwrite alone must not touch the file: its text is still whole after the
    // failed export.
    QFile earlier(colliding);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "the earlier recording");
    earlier.close();
    EXPECT_TRUE(QFile::exists(recording));
    EXPECT_FALSE(f.services.events.contains("card dismissed"));
    EXPECT_EQ(f.closes, 0);

    // "Save as…" proposes the copy name in the export folder, "_trimmed" only for a copy that
    // leaves some of the length out; Cancel there changes nothing.
    f.services.exportFailure.reset();
    // No file is queued for the panel, so it answers as cancelled.
    f.services.scripted.answers = {"Save as\u2026"};
    save();
    ASSERT_EQ(f.services.scripted.panels.size(), 1u);
    EXPECT_EQ(f.services.scripted.panels[0].title, "Save Video");
    EXPECT_EQ(f.services.scripted.panels[0].proposedName, "Recording 2026-12-18_edited.mov");
    EXPECT_EQ(f.services.scripted.panels[0].directory, exports);
    EXPECT_TRUE(QFile::exists(recording));
    // Keeps 1.5 of the 2 seconds, so the proposed name changes from "_edited" to "_trimmed".
    f.state->setTrimEnd(MediaTime::fromSeconds(1.5), true);
    f.services.scripted.answers = {"Save as\u2026"};
    save();
    ASSERT_EQ(f.services.scripted.panels.size(), 2u);
    EXPECT_EQ(f.services.scripted.panels[1].proposedName, "Recording 2026-12-18_trimmed.mov");
    // Back to the full length, so the last save writes the whole movie.
    f.state->setTrimEnd(f.state->duration(), true);

    // Overwrite that succeeds.
    f.services.scripted.answers = {"Overwrite"};
    save();
    // The earlier text is 21 bytes long, so a size above 1000 can only come from the new movie.
    EXPECT_GT(QFileInfo(colliding).size(), 1000);
    EXPECT_FALSE(QFile::exists(recording));
    EXPECT_EQ(folderEntries(exports), QStringList{"Recording 2026-12-18.mov"});
    EXPECT_EQ(f.closes, 1);
}

TEST_F(TempCaptureSaveTest, AGoneTemporaryFileOrADeclinedFolderKeepTheCapture) {
    f.open(QUrl::fromLocalFile(recording), card);
    // A declined folder ends the save quietly: no sheet, and no export in the log.
    f.services.exportFolder.reset();
    save();
    EXPECT_TRUE(f.services.scripted.shown.empty());
    EXPECT_TRUE(f.services.events.isEmpty());

    f.services.exportFolder = QUrl::fromLocalFile(exports);
    // Removed after opening, so the document is loaded but the export finds no source.
    ASSERT_TRUE(QFile::remove(recording));
    f.services.scripted.answers = {"OK"};
    save();
    EXPECT_EQ(f.services.scripted.titles(), QStringList{"Export Failed"});
    EXPECT_EQ(folderEntries(exports), QStringList{});
    // Traces of a finished save. None may appear, or the card and history would point to a file
    // that was never written.
    for (const char* kept : {"history", "card dismissed", "metadata deleted"})
        EXPECT_FALSE(f.services.events.join(QChar(10)).contains(QLatin1String(kept))) << kept;
    EXPECT_EQ(f.closes, 0);
}

TEST_F(TempCaptureSaveTest, AGIFIsCopiedWhenItsSizeStaysAndResizedOtherwise) {
    const QString gif = temp + "/loop.gif";
    ASSERT_TRUE(makeTestGIF(gif));
    f.open(QUrl::fromLocalFile(gif), card);
    std::vector<std::pair<float, QString>> progress;
    // Notes the progress at each change of message, so the last pair is the last message shown and
    // not necessarily the last progress value.
    QObject::connect(f.state.get(), &VideoEditorState::exportStatusMessageChanged, [&] {
        progress.emplace_back(f.state->exportProgress(), f.state->exportStatusMessage());
    });
    save();
    const QString saved = exports + "/loop.gif";
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(GIFResizer::metadata(QUrl::fromLocalFile(saved))->size(), QSizeF(120, 80));
    // The size is unchanged at 120 by 80, so the file must have been copied without a call to the
    // resizer.
    EXPECT_FALSE(f.services.events.join('\n').contains("resize"));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<float, QString>(0.95f, "Finalizing...")));
    EXPECT_EQ(folderEntries(exports), QStringList{"loop.gif"});

    // A second capture of the same name with a new size: the collision, then the resize over it.
    SaveFlowFixture second;
    second.services.tempFolder = f.services.tempFolder;
    second.services.exportFolder = f.services.exportFolder;
    // Made again at the same path, as a successful save clears the temporary capture.
    ASSERT_TRUE(makeTestGIF(gif));
    second.open(QUrl::fromLocalFile(gif));
    ExportSettings half = second.state->exportSettings();
    // Half of 120 by 80 is the 60 by 40 expected at the end.
    half.dimensionPreset = ExportDimensionPreset::percent50;
    second.state->updateExportSettings(half);
    second.services.scripted.answers = {"Save as\u2026"};
    // Sheet and panel are both answered inside this call, so the panel is already recorded when it
    // returns. With no file queued it counts as cancelled, and the capture stays for the next
    // attempt.
    second.flow->showSaveConfirmation();
    ASSERT_EQ(second.services.scripted.panels.size(), 1u);
    EXPECT_EQ(second.services.scripted.panels[0].proposedName, "loop_copy.gif");
    EXPECT_EQ(second.services.scripted.panels[0].title, "Save GIF");
    second.services.scripted.answers = {"Overwrite"};
    second.flow->showSaveConfirmation();
    ASSERT_TRUE(second.waitForFlow());
    // The new size at the old path shows that the resized GIF replaced the first copy.
    EXPECT_EQ(GIFResizer::metadata(QUrl::fromLocalFile(saved))->size(), QSizeF(60, 40));
    EXPECT_EQ(folderEntries(exports), QStringList{"loop.gif"});
    EXPECT_FALSE(QFile::exists(gif));
}
