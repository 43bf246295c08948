/*
 * Runs the save flow on a real 120×80 GIF, where saving means resizing. A test picks a dimension
 * preset, queues the answers to the sheets, starts the flow and waits for it. It then compares the
 * files on disk and the recorded service events. Without a test GIF from ffmpeg the tests are
 * skipped.
 */
#include "SaveFlowFixture.h"

namespace {

class GIFSaveFlowTest : public ::testing::Test {
protected:
    SaveFlowFixture f;
    QString gif;
    QUuid card = QUuid::createUuid();

    void SetUp() override {
        QDir().mkpath(f.path("GIFs"));
        gif = f.path("GIFs/loop.gif");
        if (!makeTestGIF(gif))
            ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test GIF");
        f.open(QUrl::fromLocalFile(gif), card);
    }
    // Changes the preset in a copy of the current settings and hands the whole set back, so the
    // other settings keep their values.
    void choose(ExportDimensionPreset preset) {
        ExportSettings s = f.state->exportSettings();
        s.dimensionPreset = preset;
        f.state->updateExportSettings(s);
    }
    // Reads the size from the file itself, not from the editor state. The result is dereferenced
    // without a check, so the path has to name a readable GIF.
    QSizeF sizeOf(const QString& path) { return GIFResizer::metadata(QUrl::fromLocalFile(path))->size(); }
};

} // namespace

// Nothing is chosen after opening, so the export size equals the source size. The flow then gives
// a notice with a single button and records no service event.
TEST_F(GIFSaveFlowTest, NoChangesWhenTheSizeTruncatesToTheSame) {
    f.services.scripted.answers = {"OK"};
    f.flow->showSaveConfirmation();
    ASSERT_EQ(f.services.scripted.titles(), QStringList{"No Changes"});
    EXPECT_EQ(f.services.scripted.shown[0].buttons, QStringList{"OK"});
    EXPECT_TRUE(f.services.events.isEmpty());
    EXPECT_FALSE(f.flow->isBusy());
}

TEST_F(GIFSaveFlowTest, ReplaceResizesInPlaceAndCloses) {
    choose(ExportDimensionPreset::percent50);
    std::vector<QString> statuses;
    QObject::connect(f.state.get(), &VideoEditorState::exportStatusMessageChanged,
                     [&] { statuses.push_back(f.state->exportStatusMessage()); });
    f.services.scripted.answers = {"Replace Original"};
    f.flow->showSaveConfirmation();
    ASSERT_TRUE(f.waitForFlow());
    ASSERT_EQ(f.services.scripted.titles(), QStringList{"Save Resized GIF"});
    // The expected size comes from the same settings the flow uses, so the message and the written
    // file are held to one calculation.
    const QSizeF target = f.state->exportSettings().exportSize({120, 80});
    EXPECT_EQ(
        f.services.scripted.shown[0].message,
        QStringLiteral("Resize \"loop.gif\" from 120×80 to %1×%2?").arg(target.width()).arg(target.height()));
    EXPECT_EQ(sizeOf(gif), target);
    // The folder holds just the original name, so the resize left no temporary file beside it.
    EXPECT_EQ(folderEntries(f.path("GIFs")), QStringList{"loop.gif"});
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Resizing GIF\u2026");
    EXPECT_EQ(statuses.back(), "Finalizing\u2026");
    // The first event is skipped; the ones after it have to match in content and order.
    EXPECT_EQ(f.services.events.mid(1), (QStringList{"card stale", "thumbnail", "clipboard copy loop.gif"}));
    // No upload offer after a GIF.
    EXPECT_EQ(f.services.scripted.shown.size(), 1u);
    EXPECT_EQ(f.closes, 1);
}

TEST_F(GIFSaveFlowTest, ACopyGoesToTheChosenFileAndAFailedResizeLeavesEverything) {
    choose(ExportDimensionPreset::percent50);
    const QString copy = f.path("GIFs/loop_resized.gif");
    f.services.scripted.answers = {"Save as Copy"};
    f.services.scripted.files = {QUrl::fromLocalFile(copy)};
    f.flow->showSaveConfirmation();
    ASSERT_TRUE(f.waitForFlow());
    ASSERT_EQ(f.services.scripted.panels.size(), 1u);
    EXPECT_EQ(f.services.scripted.panels[0].proposedName, "loop_resized.gif");
    EXPECT_EQ(f.services.scripted.panels[0].title, "Save Resized GIF");
    // The source keeps its 120×80 while the copy has another size, so the copy did not go through
    // the original.
    EXPECT_EQ(sizeOf(gif), QSizeF(120, 80));
    EXPECT_NE(sizeOf(copy), QSizeF(120, 80));
    EXPECT_TRUE(f.services.events.contains("revealed " + copy));
    EXPECT_EQ(f.closes, 0);

    // The source made unreadable: the file as it was, no temporary file beside it, the window open.
    writeTestFile(gif, "not a GIF any more");
    // The 50 percent preset still applies after the copy, so the flow offers the save sheet again.
    // The second answer dismisses the failure alert.
    f.services.scripted.answers = {"Replace Original", "OK"};
    f.flow->showSaveConfirmation();
    ASSERT_TRUE(f.waitForFlow());
    EXPECT_EQ(f.services.scripted.titles().last(), "Export Failed");
    QFile file(gif);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not a GIF any more");
    EXPECT_EQ(folderEntries(f.path("GIFs")), (QStringList{"loop.gif", "loop_resized.gif"}));
    EXPECT_EQ(f.closes, 0);
}
