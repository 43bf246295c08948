/*
 * Checks the editor's toolbar in both directions: state changes must show in its buttons, and
 * clicks must reach the state or come out as signals. Every test builds a fresh state and toolbar
 * through make and finds buttons by help text, tool or accessible name. The cut-out runs through a
 * replaced extractor that holds back its completion, so the test decides when the work ends. The
 * last test draws the strip in a light and a dark palette and checks that both ends have content.
 */
#include "Features/Annotate/Components/AnnotateToolbarView.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Styles/ToolbarButton.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The default of 300 x 200 leaves room for the crop rectangle used further down; imported layers
// are made smaller at 100 x 80.
SharedImage testImage(int w = 300, int h = 200) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return std::make_shared<const QImage>(std::move(image));
}

// Matches the exact accessible name, so the ellipsis in "Save as…" must be the single character.
// Hidden buttons are found too, as findChildren ignores visibility; the result is null when
// nothing matches.
QPushButton* textButton(QWidget& root, const QString& name) {
    for (QPushButton* b : root.findChildren<QPushButton*>())
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

// A null widget counts as not shown. Visibility is asked relative to the window, so the answer
// depends on the widget and its parents below the window and not on whether the window itself is
// on screen.
bool shown(QWidget* w) {
    return w && w->isVisibleTo(w->window());
}

class EditorToolbarTest : public ::testing::Test {
protected:
    // The toolbar is dropped before its state is replaced, because it was built on that state. The
    // defaults stay the same across calls.
    void make(SharedImage image) {
        bar.reset();
        state = std::make_unique<AnnotateState>(image, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                false, defaults);
        bar = std::make_unique<AnnotateToolbarView>(*state, defaults);
        bar->resize(1200, 44);
        bar->show();
    }
    // Enabled and dimmed as drawn.
    static std::pair<bool, bool> look(const ToolbarButton* b) {
        // The pair reads {takes presses, drawn dimmed}. The two are independent: a button without
        // a use is (false, true), while a running cut-out is (false, false), off but at full
        // strength.
        return {b->isEnabled(), b->configuration().opacity < 1.0};
    }

    RecordingLogger logger;
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    std::unique_ptr<AnnotateState> state;
    std::unique_ptr<AnnotateToolbarView> bar;
};

} // namespace

// Which buttons take presses and which are drawn at 0.4, across the states that change them.
TEST_F(EditorToolbarTest, EnabledAndDimmedMatrix) {
    make(nullptr);
    // The lambda looks the button up through bar on each call, so it stays right after the second
    // make has replaced the toolbar.
    const auto rotate = [&] { return look(bar->iconButton(QStringLiteral("Rotate left 90°"))); };
    // No image: rotation and the cut-out are off and dimmed; tools, crop and sidebar are not.
    EXPECT_EQ(rotate(), std::pair(false, true));
    EXPECT_EQ(look(bar->cutoutButton()), std::pair(false, true));
    EXPECT_EQ(look(bar->toolButton(AnnotationToolType::rectangle)), std::pair(true, false));
    EXPECT_EQ(look(bar->iconButton(QStringLiteral("Crop"))), std::pair(true, false));
    EXPECT_EQ(look(bar->iconButton(QStringLiteral("Undo"))), std::pair(false, true));

    make(testImage());
    EXPECT_EQ(rotate(), std::pair(true, false));
    EXPECT_EQ(look(bar->cutoutButton()), std::pair(true, false));

    // Mockup: the ten drawing tools go; selection stays.
    state->viewport().setEditorMode(AnnotateState::EditorMode::mockup);
    for (AnnotationToolType tool : drawableTools)
        EXPECT_EQ(look(bar->toolButton(tool)), std::pair(false, true)) << toRaw(tool).toStdString();
    // Selection is checked outside the loop because it keeps working in mockup mode, as does crop.
    EXPECT_EQ(look(bar->toolButton(AnnotationToolType::selection)), std::pair(true, false));
    EXPECT_EQ(look(bar->iconButton(QStringLiteral("Crop"))), std::pair(true, false));
    state->viewport().setEditorMode(AnnotateState::EditorMode::annotate);

    // An edit makes undo usable.
    state->rotateImage(true);
    // One rotation gives undo something to take back; nothing has been undone yet, so redo stays
    // off.
    EXPECT_EQ(look(bar->iconButton(QStringLiteral("Undo"))), std::pair(true, false));
    EXPECT_EQ(look(bar->iconButton(QStringLiteral("Redo"))), std::pair(false, true));

    // Combine mode adds the add-image button.
    EXPECT_FALSE(shown(bar->addImageButton()));
    state->addImportedImage(testImage(100, 80), std::nullopt);
    state->activateCombineMode(CombineImagesMode::autoStitch);
    // Proves that the set-up worked, so a failure on the next line points to the button and not to
    // the mode.
    ASSERT_TRUE(state->combine().isCombineMode());
    EXPECT_TRUE(shown(bar->addImageButton()));
}

// A running cut-out shows the hourglass, takes no presses and keeps full opacity, and rotation
// waits for it; an active crop stops rotation too. A failure presents its alert once, and OK
// clears the error.
TEST_F(EditorToolbarTest, CutoutRunningCropActiveAndTheFailureAlert) {
    make(testImage());
    std::function<void(std::expected<ForegroundCutoutResult, ForegroundCutoutError>)> finish;
    // Replaces the real extraction: it stores the completion and returns without calling it. The
    // state therefore stays in its processing phase for as long as the test needs to look at the
    // buttons.
    state->foregroundExtractor = [&](QImage, ForegroundAutoCropPolicy, auto done) {
        finish = std::move(done);
    };
    const auto rotate = [&] { return look(bar->iconButton(QStringLiteral("Rotate left 90°"))); };
    bar->cutoutButton()->click();
    ASSERT_TRUE(state->imageTasks().isCutoutProcessing());
    EXPECT_EQ(bar->cutoutButton()->configuration().icon, QStringLiteral("hourglass"));
    EXPECT_EQ(look(bar->cutoutButton()), std::pair(false, false));
    EXPECT_EQ(rotate(), std::pair(false, true));

    ASSERT_TRUE(finish);
    // Ends the held run with an error. The same call must bring back the wand icon and rotation
    // and open the alert, as no event loop runs before the checks.
    finish(std::unexpected(ForegroundCutoutError::noSubjectDetected()));
    EXPECT_EQ(bar->cutoutButton()->configuration().icon, QStringLiteral("wand.and.stars"));
    EXPECT_EQ(look(bar->cutoutButton()), std::pair(true, false));
    EXPECT_EQ(rotate(), std::pair(true, false));
    // The call above has returned while the alert is open, so the alert does not block its caller;
    // it is found as a child of the toolbar's window.
    const QList<QMessageBox*> alerts = bar->window()->findChildren<QMessageBox*>();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first()->windowTitle(), QStringLiteral("Background Cutout"));
    EXPECT_EQ(alerts.first()->text(), state->imageTasks().cutoutErrorMessage().value_or(QString()));
    alerts.first()->buttons().first()->click();
    EXPECT_FALSE(state->imageTasks().cutoutErrorMessage());
    // Deferred deletions wait for an event loop, which is not running here. Without this push a
    // closed alert still waiting for deletion would be found below and counted as a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An unrelated edit makes the toolbar look at the state again; with the error cleared, no
    // second alert may open.
    state->rotateImage(true);
    EXPECT_TRUE(bar->window()->findChildren<QMessageBox*>().isEmpty()) << "the alert does not come back";

    // Crop blocks rotation but leaves its own button enabled and marks it as selected.
    bar->iconButton(QStringLiteral("Crop"))->click();
    ASSERT_TRUE(state->crop().isCropActive());
    EXPECT_EQ(rotate(), std::pair(false, true));
    EXPECT_EQ(look(bar->iconButton(QStringLiteral("Crop"))), std::pair(true, false));
    EXPECT_TRUE(bar->iconButton(QStringLiteral("Crop"))->configuration().isSelected);
}

// The crop tool swaps the right edge to Restore Original, Cancel and Apply; Apply and Cancel bring
// back Save as and Done.
TEST_F(EditorToolbarTest, CropSwapsTheRightHandSet) {
    make(testImage());
    EXPECT_TRUE(shown(bar->defaultActions()));
    EXPECT_FALSE(shown(bar->cropActions()));
    bar->iconButton(QStringLiteral("Crop"))->click();
    ASSERT_TRUE(bar->showsCropActions());
    EXPECT_TRUE(shown(bar->cropActions()));
    EXPECT_FALSE(shown(bar->defaultActions()));
    ASSERT_TRUE(textButton(*bar, QStringLiteral("Restore Original")));

    // The set slides in and comes to rest at the right edge, inside the padding.
    const int rest = 1200 - 1 - AnnotateToolbarView::horizontalPadding;
    // The slide takes time, so the test polls for up to 5000 ms. The target is 1199 less the
    // padding because QRect::right() is the last pixel inside; on failure the position reached is
    // printed.
    EXPECT_TRUE(waitUntil([&] { return bar->cropActions()->geometry().right() == rest; }, 5000))
        << bar->cropActions()->geometry().right();

    state->crop().setCropRect(QRectF(10, 10, 100, 80));
    textButton(*bar, QStringLiteral("Apply"))->click();
    EXPECT_FALSE(bar->showsCropActions());
    EXPECT_TRUE(shown(bar->defaultActions()));
    EXPECT_EQ(state->crop().cropRect(), QRectF(10, 10, 100, 80));

    // A second crop that is cancelled must return to the rectangle applied before, not clear it.
    bar->iconButton(QStringLiteral("Crop"))->click();
    textButton(*bar, QStringLiteral("Cancel"))->click();
    EXPECT_FALSE(bar->showsCropActions());
    EXPECT_EQ(state->crop().cropRect(), QRectF(10, 10, 100, 80));
}

// Save as and Done ask the window; in combine mode Save as asks for the window's save too.
TEST_F(EditorToolbarTest, TextButtonsPostTheWindowsRequests) {
    make(testImage());
    QSignalSpy save(bar.get(), &AnnotateToolbarView::saveRequested);
    QSignalSpy saveAs(bar.get(), &AnnotateToolbarView::saveAsRequested);
    textButton(*bar, QStringLiteral("Save as…"))->click();
    textButton(*bar, QStringLiteral("Done"))->click();
    EXPECT_EQ(saveAs.count(), 1);
    EXPECT_EQ(save.count(), 1);
    // From here Save as… must raise the other signal: its own count stays at 1 while the save
    // count goes from 1 to 2.
    state->addImportedImage(testImage(100, 80), std::nullopt);
    state->activateCombineMode(CombineImagesMode::autoStitch);
    textButton(*bar, QStringLiteral("Save as…"))->click();
    EXPECT_EQ(saveAs.count(), 1);
    EXPECT_EQ(save.count(), 2);
}

// The cut-out's help text follows its state and the auto-crop setting.
TEST_F(EditorToolbarTest, CutoutHelpText) {
    make(testImage());
    EXPECT_EQ(bar->cutoutButton()->toolTip(), QStringLiteral("Remove Background (Auto-crops when safe)"));
    // No refresh follows, so the help text has to pick up the changed setting by itself.
    defaults.set(QStringLiteral("backgroundCutout.autoCropEnabled"), false);
    EXPECT_EQ(bar->cutoutButton()->toolTip(),
              QStringLiteral("Remove Background (Auto-crop disabled in Settings)"));
    // The cut-out picture and the applied flag are separate values; both are set to reach the
    // finished state without running an extraction.
    state->imageTasks().setCutoutImage(testImage());
    state->imageTasks().setCutoutApplied(true);
    EXPECT_EQ(bar->cutoutButton()->toolTip(), QStringLiteral("Background Removed (Click to restore)"));
    EXPECT_TRUE(bar->cutoutButton()->configuration().isSelected);
}

TEST_F(EditorToolbarTest, RendersForAPerson) {
    for (const bool dark : {false, true}) {
        QPalette palette = ViewRendering::lightTestPalette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(40, 40, 40));
            palette.setColor(QPalette::WindowText, Qt::white);
            palette.setColor(QPalette::ButtonText, Qt::white);
            palette.setColor(QPalette::Button, QColor(60, 60, 60));
        }
        QGuiApplication::setPalette(palette);
        make(testImage());
        // Picks a tool so that the saved picture includes a selected button.
        state->activateTool(AnnotationToolType::arrow);
        bar->setAutoFillBackground(true);
        const QImage image = ViewRendering::grab(*bar);
        ViewRendering::saveArtifact(image, dark ? QStringLiteral("editor-toolbar-dark")
                                                : QStringLiteral("editor-toolbar-light"));
        // Something is drawn in both halves of the strip.
        const QColor background = palette.color(QPalette::Window);
        // The first strip covers x from 0 to 599, the second the last 200 pixels, where the text
        // buttons rest. The bounds are far below the strip widths, so small changes in fonts or
        // spacing do not break the test.
        EXPECT_GT(ViewRendering::inkBounds(image.copy(0, 0, 600, 44), background).width(), 300);
        EXPECT_GT(ViewRendering::inkBounds(image.copy(1000, 0, 200, 44), background).width(), 60);
    }
    QGuiApplication::setPalette(QPalette());
}
