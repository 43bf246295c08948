// The save roads' real sheets on a desktop of their own, answered with the keyboard and the
// pointer through xdotool, without and with a compositing manager.
#include "../SaveFlowFixture.h"

#include "Features/VideoEditor/Components/Export/ExportProgressOverlay.h"
#include "support/TestCompositor.h"
#include "support/XdotoolGestures.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The fake's recordings, with the real message boxes and save panels.
class RealSheetServices : public FakeSaveServices {
public:
    // Replaces just the sheets; the other services stay the fake's, which is why a test can still
    // read "revealed" from the recorded events.
    VideoEditorSaveSheets& sheets() override { return VideoEditorSaveSheets::shared(); }
};

// Finds the first visible top-level widget of type T, or null. Hidden dialogs are passed over, so
// one that was answered but not yet deleted does not count as shown.
template <typename T> T* shownDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Lists the visible windows for failure messages, with a message box's informative text added, so
// that a timeout tells which sheet stood in the way.
QString describeWindows() {
    QStringList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << QStringLiteral("%1 \"%2\"").arg(w->metaObject()->className(), w->windowTitle()) +
                         (qobject_cast<QMessageBox*>(w)
                              ? QStringLiteral(": ") + qobject_cast<QMessageBox*>(w)->informativeText()
                              : QString());
    return shown.join(QStringLiteral(", "));
}

// The parameter says whether the compositor is switched on. The order of the members matters: they
// are destroyed from the last to the first, so the flow goes before the window, state and services
// it refers to, and the window with its overlay goes before the state.
class SaveSheetsX11Test : public ::testing::TestWithParam<bool> {
protected:
    TempHome home;
    Opened opened;
    RealSheetServices services;
    std::unique_ptr<TestCompositor> compositor;
    std::unique_ptr<VideoEditorState> state;
    QWidget window;
    std::unique_ptr<VideoEditorSaveFlow> flow;
    // Counts the flow's requests to close. Once it is above zero, the flow is given null in place
    // of the window.
    int closes = 0;
    QString movie;

    void SetUp() override {
        // Comes before any window is shown, so that the sheets appear on a desktop already in its
        // final mode.
        compositor = std::make_unique<TestCompositor>(GetParam());
        ASSERT_TRUE(compositor->isReady());
        QDir().mkpath(home.filePath("Videos"));
        movie = home.filePath("Videos/clip.mov");
        if (!makeTestMovie(movie, "320x180", 4))
            ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movie");
        state = opened.open(QUrl::fromLocalFile(movie));
        // Blocks until the metadata has been read, so that the trim below is applied to a loaded
        // movie.
        QCoro::waitFor(state->loadMetadata());
        // The trim is the unsaved edit that the save tests later expect to be gone.
        state->setTrimEnd(MediaTime::fromSeconds(2.0), true);
        window.resize(900, 600);
        window.setWindowTitle("Video Editor");
        new ExportProgressOverlay(*state, &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        flow = std::make_unique<VideoEditorSaveFlow>(
            *state, services,
            VideoEditorSaveFlow::Window{[this] { return closes ? nullptr : &window; },
                                        [this] {
                                            ++closes;
                                            window.close();
                                        }});
    }
    // Waits for a dialog of type T to be mapped and focused, so keys reach it.
    template <typename T> T* waitForDialog() {
        // Gives up after ten seconds with a recorded failure and returns null, so a caller has to
        // assert the result before using it.
        T* dialog = nullptr;
        const bool shown = waitUntil(
            [&] {
                dialog = shownDialog<T>();
                return dialog && dialog->isActiveWindow();
            },
            10000);
        EXPECT_TRUE(shown) << "no focused " << T::staticMetaObject.className()
                           << "; shown: " << describeWindows().toStdString();
        return shown ? dialog : nullptr;
    }
    // Sends a real pointer press to the middle of the widget on the screen; the target must be
    // visible and uncovered for the press to land on it.
    void click(QWidget* target) {
        const QPoint at = target->mapToGlobal(target->rect().center());
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }
};

} // namespace

TEST_P(SaveSheetsX11Test, ReturnOnTheSheetReplacesTheMovieUnderTheOverlayAndCloses) {
    bool overlaySeen = false;
    // Looked at when the export starts: a short export's progress can all arrive after it ended.
    QObject::connect(state.get(), &VideoEditorState::isExportingChanged, [&] {
        auto* overlay = window.findChild<ExportProgressOverlay*>();
        // Once seen, it stays true. The signal may come again when the export ends, and
        // isExporting() is false by then. As a child, the overlay has its geometry in window
        // coordinates, so covering the window means being equal to rect().
        overlaySeen = overlaySeen || (state->isExporting() && overlay && overlay->isVisible() &&
                                      overlay->geometry() == window.rect());
    });
    flow->showSaveConfirmation();
    auto* sheet = waitForDialog<QMessageBox>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->text(), "Save Edited Video");
    EXPECT_EQ(sheet->defaultButton()->text(), "Replace Original");
    xdotool({"key", "Return"});
    // The close is the last thing waited for; the long limit leaves room for a real export.
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }, 60000))
        << "busy " << flow->isBusy() << "; shown: " << describeWindows().toStdString();
    EXPECT_TRUE(overlaySeen);
    // The folder holds the movie under its old name and nothing else, so neither a copy nor a
    // working file was left beside it.
    EXPECT_EQ(folderEntries(home.filePath("Videos")), QStringList{"clip.mov"});
    EXPECT_FALSE(state->hasUnsavedChanges());
}

TEST_P(SaveSheetsX11Test, SaveAsCopyWritesTheTypedPathAndKeepsTheWindow) {
    flow->showSaveConfirmation();
    auto* sheet = waitForDialog<QMessageBox>();
    ASSERT_TRUE(sheet);
    QAbstractButton* copy = nullptr;
    for (QAbstractButton* b : sheet->buttons())
        if (b->text() == "Save as Copy")
            copy = b;
    ASSERT_TRUE(copy);
    // Return would press the default button, which replaces the original, so the copy is chosen
    // with the pointer.
    click(copy);
    auto* panel = waitForDialog<QFileDialog>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), "Save Video Copy");
    auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "clip_trimmed.mov");
    const QString typed = home.filePath("Videos/typed copy.mov");
    // Selects the suggested name, so that the typed path replaces it instead of being added to it.
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "5", typed});
    // Waits for the last keystroke to arrive; an early Return would accept a path cut short.
    ASSERT_TRUE(waitUntil([&] { return name->text() == typed; }, 10000)) << name->text().toStdString();
    xdotool({"key", "Return"});
    // Both are needed: the flow is done, and the file has content rather than merely existing.
    ASSERT_TRUE(waitUntil([&] { return !flow->isBusy() && QFileInfo(typed).size() > 0; }, 60000))
        << "shown: " << describeWindows().toStdString();
    EXPECT_TRUE(services.events.contains("revealed " + typed));
    EXPECT_FALSE(state->hasUnsavedChanges());
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(window.isVisible());
}

// Escape answers the last button, or the one the sheet names: "Stop the export?" keeps going.
TEST_P(SaveSheetsX11Test, EscapeAnswersTheSheetsEscapeButton) {
    // With no escape button named, the last of three answers, index 2. With index 0 named,
    // "Continue" answers although it comes first.
    const struct {
        std::optional<int> escape;
        int answer;
    } cases[] = {{std::nullopt, 2}, {0, 0}};
    for (const auto& c : cases) {
        std::optional<int> answered;
        VideoEditorSaveSheets::shared().ask(
            &window,
            {VideoEditorSheet::Style::warning,
             "Stop the export?",
             {},
             {"Continue", "Later", "Close"},
             c.escape},
            EditorDoor::answer(&window, nullptr, [&](int answer) { answered = answer; }));
        ASSERT_TRUE(waitForDialog<QMessageBox>());
        xdotool({"key", "Escape"});
        ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }, 10000));
        EXPECT_EQ(*answered, c.answer);
        // The old box has to be gone before the next round, or waitForDialog could find it instead
        // of the new one.
        ASSERT_TRUE(waitUntil([] { return !shownDialog<QMessageBox>(); }, 10000));
        window.activateWindow();
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, SaveSheetsX11Test, ::testing::Values(false, true),
                         [](const auto& test) {
                             // Test names may hold only letters, digits and underscores, so the
                             // parameter is spelled as a word.
                             return test.param ? "WithCompositor" : "WithoutCompositor";
                         });
