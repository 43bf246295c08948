/*
 * Drives the editor's bottom bar with a real AnnotateState and reads its widgets straight after
 * the state has changed. The fixture's make builds a state and a bar on it, and the bar gets its
 * cloud readiness through two lambdas that a test controls by hand. Most checks therefore run
 * state change first, then tooltip, visibility, opacity or geometry, with no refresh call between;
 * the zoom menu is the exception and is rebuilt explicitly. The width table at the start needs
 * neither state nor bar, since it calls a static function. The last test draws the bar in two
 * palettes and keeps the pictures.
 */
#include "Features/Annotate/Components/AnnotateBottomBarView.h"
#include "Features/Annotate/Components/AnnotateCropToolbarView.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Shared/Components/EditorKit/BottomBarButton.h"
#include "Shared/Styles/DesignTokens.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The fill matters: a QImage made from a size starts with undefined pixels. White also gives the
// tests a plain opaque picture.
SharedImage barImage(int w = 800, int h = 600) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return std::make_shared<const QImage>(std::move(image));
}

class EditorBottomBarTest : public ::testing::Test {
protected:
    // May be called again in one test to start over. The old bar is dropped first because it was
    // built on the state that the next line replaces. Defaults and shortcuts are not rebuilt, so a
    // setting changed earlier in the test still holds afterwards.
    void make(SharedImage image, std::optional<QUrl> url = std::nullopt) {
        bar.reset();
        state = std::make_unique<AnnotateState>(image, url, std::nullopt, std::nullopt, std::nullopt, false,
                                                defaults);
        // The first lambda reads the cloud field when it is called, so a test changes the answer
        // by assigning the field. The second stores the bar's callback and subscribes to nothing,
        // so a change is announced when the test calls it.
        bar = std::make_unique<AnnotateBottomBarView>(
            *state, defaults, shortcuts,
            AnnotateBottomBarView::Environment{
                [this] { return cloud; },
                [this](QObject*, std::function<void()> c) { readinessChanged = std::move(c); }});
        bar->resize(1200, AnnotateBottomBarView::barHeight);
        bar->show();
    }

    // The order of these members counts: they are destroyed in reverse, so the bar goes before the
    // state, and both before the shortcuts, defaults and folder they were built on. The defaults
    // also need home first for their path.
    RecordingLogger logger;
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    AnnotateShortcutManager shortcuts{defaults};
    bool cloud = true;
    // Empty until a bar registers, which is why a test asserts it before the call: calling an
    // empty std::function throws.
    std::function<void()> readinessChanged;
    std::unique_ptr<AnnotateState> state;
    std::unique_ptr<AnnotateBottomBarView> bar;
};

} // namespace

// 160 with 80 + 12 free beside each section, 44 with 22 + 12, else none.
TEST(AnnotateBottomBarLayout, CenteredDragWidth) {
    struct Row {
        double total, left, right, expected;
    };
    // The wider section decides. With 1000 in total half is 500: 408 leaves 92 = 80 + 12, so 160
    // just fits, and 409 leaves 91 and drops to 44. 466 leaves 34 = 22 + 12, the last fit for 44;
    // 467 gives 0. A total of zero or less gives 160.
    const Row rows[] = {
        {0, 300, 300, 160}, {-5, 0, 0, 160},   {1000, 408, 300, 160}, {1000, 409, 0, 44},
        {1000, 466, 0, 44}, {1000, 467, 0, 0}, {1000, 0, 466, 44},    {1000, 600, 0, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(AnnotateBottomBarView::centeredDragWidth(r.total, r.left, r.right), r.expected)
            << r.total << " " << r.left << " " << r.right;
}

// The handle sits at the exact centre of the bar; no image, no handle; the crop row replaces the
// actions and removes it.
TEST_F(EditorBottomBarTest, HandleCentredAndCropRowSwap) {
    make(barImage());
    ASSERT_TRUE(bar->dragChip()->isVisibleTo(bar.get()));
    // QRect's centre rounds down for an even width: 160 pixels from 520 to 679 have their centre
    // at 599, hence the - 1.
    EXPECT_EQ(bar->dragChip()->geometry().center().x(), 1200 / 2 - 1);
    EXPECT_EQ(bar->dragChip()->width(), 160);
    state->beginCropInteraction();
    ASSERT_TRUE(bar->showsCropRow());
    EXPECT_FALSE(bar->dragChip()->isVisibleTo(bar.get()));
    ASSERT_TRUE(bar->cropRow());
    EXPECT_FALSE(bar->copyButton()->isVisibleTo(bar.get()));
    state->cancelCrop();
    EXPECT_TRUE(bar->dragChip()->isVisibleTo(bar.get()));

    // Copy stays visible without an image, so the missing handle here is not the crop row's doing.
    make(nullptr);
    EXPECT_FALSE(bar->dragChip()->isVisibleTo(bar.get()));
    EXPECT_TRUE(bar->copyButton()->isVisibleTo(bar.get()));
}

// The cloud button's three states, its absence, the shortcut hints in Linux key names, and the
// delete button of an editor without a file.
TEST_F(EditorBottomBarTest, CloudStatesAndHints) {
    make(barImage(), QUrl::fromLocalFile(home.filePath("shot.png")));
    EXPECT_EQ(bar->cloudButton()->toolTip(), QStringLiteral("Upload to Cloud (Ctrl+U)"));
    EXPECT_EQ(bar->copyButton()->toolTip(), QStringLiteral("Copy to clipboard (Ctrl+Shift+C)"));
    EXPECT_EQ(bar->pinButton()->toolTip(), QStringLiteral("Pin window (Ctrl+Super+P)"));
    // URL and key are both set before the uploaded state is read.
    state->setCloudURL(QUrl(QStringLiteral("https://cdn.example/a.png")));
    state->setCloudKey(QStringLiteral("a"));
    EXPECT_EQ(bar->cloudButton()->toolTip(), QStringLiteral("Uploaded to Cloud"));
    EXPECT_EQ(bar->cloudButton()->icon(), QStringLiteral("checkmark.icloud"));
    EXPECT_FALSE(bar->cloudButton()->isEnabled());
    EXPECT_DOUBLE_EQ(bar->cloudButton()->opacity(), 0.6);
    // Rotating is an edit made after the upload, so the button offers the upload again and is
    // enabled once more.
    state->rotateImage(true);
    EXPECT_EQ(bar->cloudButton()->toolTip(), QStringLiteral("Re-upload to Cloud (Ctrl+U)"));
    EXPECT_TRUE(bar->cloudButton()->isEnabled());
    shortcuts.setActionShortcutEnabled(false, AnnotateActionShortcutKind::copyAndClose);
    EXPECT_EQ(bar->copyButton()->toolTip(), QStringLiteral("Copy to clipboard"));
    state->setPinned(true);
    EXPECT_EQ(bar->pinButton()->icon(), QStringLiteral("pin.fill"));

    // Set before make, so that the new bar already finds the cloud unavailable when it is built.
    cloud = false;
    make(barImage());
    EXPECT_FALSE(bar->cloudButton()->isVisibleTo(bar.get()));
    // The button follows the cloud's readiness as it changes.
    ASSERT_TRUE(readinessChanged);
    cloud = true;
    readinessChanged();
    EXPECT_TRUE(bar->cloudButton()->isVisibleTo(bar.get()));
    cloud = false;
    readinessChanged();
    EXPECT_FALSE(bar->cloudButton()->isVisibleTo(bar.get()));
}

// Delete offers to trash the editor's own file only: never without one, and never an input of a
// combine of imported files (which takes its first input as its source).
TEST_F(EditorBottomBarTest, DeleteOnlyForTheEditorsOwnFile) {
    const QUrl shot = QUrl::fromLocalFile(home.filePath("shot.png"));
    struct Row {
        const char* name;
        std::optional<QUrl> source;
        bool manualImport;
        int imports;
        bool deletable;
    };
    // The last two rows share source and import count and differ in manualImport alone, so that
    // flag is what turns the button off.
    const Row rows[] = {
        {"no file", std::nullopt, false, 0, false},
        {"own file", shot, false, 0, true},
        {"own file with an imported layer", shot, false, 1, true},
        {"combine of imported files", shot, true, 1, false},
    };
    for (const Row& row : rows) {
        make(barImage(), row.source);
        state->setManualImportSession(row.manualImport);
        for (int i = 0; i < row.imports; ++i)
            state->addImportedImage(barImage(400, 300), QByteArray("bytes"));
        // One import is enough for combine mode, so the third row proves that delete stays
        // available inside a combine.
        EXPECT_EQ(state->isCombineMode(), row.imports > 0) << row.name;
        EXPECT_EQ(bar->deleteButton()->isEnabled(), row.deletable) << row.name;
        EXPECT_DOUBLE_EQ(bar->deleteButton()->opacity(), row.deletable ? 1.0 : 0.5) << row.name;
    }
}

// The zoom menu lists the presets up to the largest reachable percentage, then 1:1 and Fit.
TEST_F(EditorBottomBarTest, ZoomMenuPresetsFollowTheFitScale) {
    make(barImage(1600, 1200));
    for (const double fit : {0.25, 0.5, 1.0}) {
        state->updateViewportMetrics(QSizeF(1600 * fit, 1200 * fit), QSizeF(1600 * fit, 1200 * fit), fit);
        // The menu is rebuilt by hand so that its entries come from the metrics just set.
        bar->rebuildZoomMenu();
        QStringList titles;
        for (QAction* a : bar->zoomMenu()->actions())
            if (!a->isSeparator())
                titles << a->text();
        // The percentages come from the state, so this compares the menu's wording and order with
        // them; 25% as first entry is checked as a literal for the three scales.
        QStringList expected;
        for (int p : state->zoomMenuPresetPercents())
            expected << QStringLiteral("%1%").arg(p);
        expected << QStringLiteral("1:1") << QStringLiteral("Fit (Ctrl+0)");
        EXPECT_EQ(titles, expected) << fit;
        EXPECT_EQ(titles.first(), QStringLiteral("25%"));
    }
    bar->zoomMenu()->actions().last()->trigger();
    EXPECT_DOUBLE_EQ(state->zoomLevel(), 1.0);
}

// Only the selected ratio turns to its portrait form; the switch shows for long-sided ratios.
TEST_F(EditorBottomBarTest, CropRowLabelsInPortrait) {
    make(barImage());
    // Built by itself and not shown, so the test asks isHidden, which reports a widget's own flag;
    // isVisible would be false for any child here.
    CropToolbarView row(*state);
    EXPECT_TRUE(row.orientationToggle()->isHidden());
    state->beginCropInteraction();
    row.ratioButton(CropAspectRatio::ratio16x9)->click();
    EXPECT_FALSE(row.orientationToggle()->isHidden());
    row.orientationToggle()->click();
    EXPECT_EQ(row.ratioButton(CropAspectRatio::ratio16x9)->label(), QStringLiteral("9:16"));
    EXPECT_EQ(row.ratioButton(CropAspectRatio::ratio4x3)->label(), QStringLiteral("4:3"));
    // The portrait setting outlives a change of ratio: 4:3 is picked after the switch was pressed
    // for 16:9 and still reads 3:4.
    row.ratioButton(CropAspectRatio::ratio4x3)->click();
    EXPECT_EQ(row.ratioButton(CropAspectRatio::ratio4x3)->label(), QStringLiteral("3:4"));
    // A square has no portrait form, so the switch goes away again.
    row.ratioButton(CropAspectRatio::square)->click();
    EXPECT_TRUE(row.orientationToggle()->isHidden());
    row.snapToggle()->click();
    EXPECT_FALSE(state->isCropEdgeSnappingEnabled());
    EXPECT_EQ(row.snapToggle()->symbolColor(), PlatformColors::primary(row.palette()));
}

TEST_F(EditorBottomBarTest, RendersForAPerson) {
    for (const bool dark : {false, true}) {
        QPalette palette = ViewRendering::lightTestPalette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(40, 40, 40));
            palette.setColor(QPalette::WindowText, Qt::white);
            palette.setColor(QPalette::ButtonText, Qt::white);
            palette.setColor(QPalette::Button, QColor(60, 60, 60));
        }
        // Set for the whole application before make, so that the new bar is created with these
        // colours; the last line of the test puts the default back for later tests.
        QGuiApplication::setPalette(palette);
        make(barImage());
        bar->setAutoFillBackground(true);
        ViewRendering::saveArtifact(ViewRendering::grab(*bar),
                                    dark ? QStringLiteral("editor-bottombar-dark")
                                         : QStringLiteral("editor-bottombar-light"));
        state->beginCropInteraction();
        // Drawn once the row has slid in and come to rest at the right edge.
        ASSERT_TRUE(bar->cropRow());
        // QRect::right() is the last pixel inside, x + width - 1, so a row resting against the
        // padding ends at 1199 less the padding.
        EXPECT_TRUE(waitUntil([&] {
            return bar->cropRow()->geometry().right() == 1200 - 1 - AnnotateBottomBarView::horizontalPadding;
        }));
        const QImage crop = ViewRendering::grab(*bar);
        ViewRendering::saveArtifact(crop, dark ? QStringLiteral("editor-croprow-dark")
                                               : QStringLiteral("editor-croprow-light"));
        // Looks at the right half, x from 600 to 1199, where the row rests; an empty strip or a
        // lone button would not reach 250 pixels.
        EXPECT_GT(
            ViewRendering::inkBounds(crop.copy(600, 0, 600, 50), palette.color(QPalette::Window)).width(),
            250);
    }
    QGuiApplication::setPalette(QPalette());
}
