// The panels as a person sees them: each with each tab open, light and dark, written under
// test-artifacts/ for a look, and checked for the marks a person relies on.
#include "Features/VideoEditor/Components/Export/VideoEditorGIFSettingsPanel.h"
#include "Features/VideoEditor/Components/Export/VideoExportSettingsPanel.h"
#include "Features/VideoEditor/Components/Inspector/VideoBackgroundSidebarView.h"
#include "Features/VideoEditor/Components/Inspector/VideoEditorLeftSidebar.h"
#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Shared/Components/EditorKit/ColorSwatches.h"
#include "Shared/Components/EditorKit/CompactColorSwatchGrid.h"
#include "Shared/Components/EditorKit/DefaultWallpaperButton.h"
#include "Shared/Components/EditorKit/GradientPresetButton.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "support/PeerSkip.h"
#include "support/ScriptedSidebarDialogs.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

using Role = VideoEditorAudioTrackRole;

// Each test below runs its whole body once for each entry. The name also ends the picture's file
// name, so the light and the dark run don't overwrite each other.
const std::pair<const char*, QPalette> looks[] = {{"light", ViewRendering::lightTestPalette()},
                                                  {"dark", ViewRendering::darkTestPalette()}};

// The panel on a window-coloured backdrop, as it sits in the editor.
QImage render(QWidget& panel, int width) {
    // The backdrop lives on this function's stack and is the panel's parent just for the grab.
    // With width 820 the panel is fixed to 788, which leaves 16 on each side; the extra 20 in
    // height gives 8 above it and 12 below.
    QWidget backdrop;
    backdrop.setAutoFillBackground(true);
    panel.setParent(&backdrop);
    panel.move(16, 8);
    panel.setFixedWidth(width - 32);
    panel.adjustSize();
    backdrop.resize(width, panel.height() + 20);
    backdrop.show();
    QApplication::processEvents();
    const QImage image = ViewRendering::grab(backdrop);
    // The panel has to leave the backdrop before the return. A QWidget deletes its children when
    // it is destroyed, and this panel belongs to the caller, which renders it again for the next
    // tab.
    panel.setParent(nullptr);
    return image;
}

TEST(PanelRender, ExportAndGIFPanelsWithEachTabOpen) {
    for (const auto& [name, palette] : looks) {
        QApplication::setPalette(palette);
        Opened opened;
        const QUrl real = Opened::realMovie({1920, 1080}, 2);
        // An empty URL means the movie could not be made, so the test is skipped rather than
        // failed on a machine without a working ffmpeg.
        if (real.isEmpty())
            ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movie");
        auto movie = opened.open(real);
        movie->setMediaFacts(MediaTime::fromSeconds(2), {1920, 1080},
                             {Role::systemAudio(), Role::microphone()});
        // Settings are changed by taking them, editing fields and handing the whole set back in
        // one update. The custom audio mode and the 50 percent preset move the panel away from a
        // plain document, so the pictures have more to show.
        ExportSettings s = movie->exportSettings();
        s.audioMode = AudioExportMode::custom;
        s.microphoneAudioVolume = 0.55f;
        s.dimensionPreset = ExportDimensionPreset::percent50;
        movie->updateExportSettings(s);
        // The size estimate runs in the background. Grabbing before it settles would give pictures
        // that differ from run to run, so the test waits up to a minute for a finished estimate
        // above zero.
        ASSERT_TRUE(
            waitUntil([&] { return !movie->isEstimating() && movie->estimatedFileSize() > 0; }, 60000));
        VideoExportSettingsPanel panel(*movie);
        // -1 stands for no tab open. The file name uses tab + 1, so the closed panel is picture 0
        // and tab 2 is picture 3.
        for (int tab : {-1, 0, 1, 2}) {
            if (tab >= 0)
                panel.toggleTab(tab);
            const QImage image = render(panel, 820);
            ViewRendering::saveArtifact(image, QStringLiteral("export-panel-%1-%2").arg(tab + 1).arg(name));
            EXPECT_GT(image.height(), 40);
            // The second toggle closes the tab again, so each picture starts from a closed panel.
            if (tab >= 0)
                panel.toggleTab(tab);
        }
        auto gif = opened.open(opened.file(QStringLiteral("loop.gif"), Opened::paddedGIF(250'000)));
        // The GIF's length, size and frame count are given by hand, so the padded file need not
        // hold a real animation of that length.
        gif->setMediaFacts(MediaTime::fromSeconds(2.4), {640, 480}, {});
        gif->setGifFacts(24, 2.4);
        ExportSettings g = gif->exportSettings();
        g.dimensionPreset = ExportDimensionPreset::custom;
        g.customWidth = 320;
        g.customHeight = 240;
        gif->updateExportSettings(g);
        ASSERT_TRUE(waitUntil([&] { return !gif->isEstimating() && gif->estimatedFileSize() > 0; }));
        VideoEditorGIFSettingsPanel gifPanel(*gif);
        // The GIF panel is toggled through two tabs, 0 and 1, where the movie panel has three.
        for (int tab : {-1, 0, 1}) {
            if (tab >= 0)
                gifPanel.toggleTab(tab);
            const QImage image = render(gifPanel, 820);
            ViewRendering::saveArtifact(image, QStringLiteral("gif-panel-%1-%2").arg(tab + 1).arg(name));
            if (tab >= 0)
                gifPanel.toggleTab(tab);
        }
    }
    // The palette belongs to the whole application, so the last, dark look would otherwise stay
    // for the tests that run after this one.
    QApplication::setPalette(ViewRendering::lightTestPalette());
}

// The left column with the built-in wallpapers, custom colours (one the twin of a preset, chosen,
// so it is marked twice) and the first gradient's look.
TEST(PanelRender, LeftColumnWithWallpapersAndColours) {
    for (const auto& [name, palette] : looks) {
        QApplication::setPalette(palette);
        Opened opened;
        ColorPaletteStore colours(opened.defaults);
        SystemWallpaperManager wallpapers(opened.defaults, SystemWallpaperManager::defaultResourceFolders(),
                                          {});
        ScriptedSidebarDialogs dialogs;
        const QColor blue = CompactColorSwatchGrid::standardColors()[4];
        // The middle colour equals the standard colour at index 4. Choosing it as the background
        // below must therefore mark two swatches, the preset and its custom twin.
        for (const QColor& c : {QColor(20, 120, 90), blue, QColor(200, 80, 160)})
            colours.addColor(c);
        auto state = opened.open(opened.movie);
        state->setMediaFacts(MediaTime::fromSeconds(10), {1920, 1080}, {});
        state->setBackground(BackgroundStyle::SolidColor{blue}, 24);
        VideoEditorLeftSidebar column(*state, {wallpapers, colours, dialogs});
        column.resize(VideoEditorLeftSidebar::columnWidth, 1100);
        column.setAutoFillBackground(true);
        column.show();
        // Thumbnails arrive after the column is shown. The wait ends once the first tile has its
        // picture, so later tiles may still be loading in the saved image.
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto tiles = column.backgroundView()->wallpaperButtons();
                return !tiles.isEmpty() && !tiles.first()->thumbnail().isNull();
            },
            10000));
        QApplication::processEvents();
        VideoBackgroundSidebarView* view = column.backgroundView();
        // The scrolled content is grabbed rather than the column, so the picture also holds what
        // lies below the visible part.
        const QImage image = ViewRendering::grab(*view->content());
        ViewRendering::saveArtifact(image, QStringLiteral("left-column-%1").arg(name));
        int marked = 0;
        for (ColorSwatchButton* s : view->colorGrid()->swatches())
            marked += s->isSelected() ? 1 : 0;
        EXPECT_EQ(marked, 2);
        GradientPresetButton* first = view->gradientButtons().first();
        // The button's centre is mapped into the content because that is the widget in the
        // picture. pixelColor counts device pixels, so on a screen with ratio 2 the point (40, 30)
        // is read at (80, 60).
        const QPoint centre = first->mapTo(view->content(), first->rect().center());
        const QColor c = image.pixelColor(centre * image.devicePixelRatio());
        EXPECT_GT(c.red(), c.blue()) << "pink to orange";
        EXPECT_EQ(view->wallpaperButtons().size(), 12);
    }
    QApplication::setPalette(ViewRendering::lightTestPalette());
}

} // namespace
