#include "Features/Preferences/Components/AppearanceModePicker.h"
#include "Features/Preferences/Components/AppearanceThumbnailView.h"
#include "Shared/Styles/DesignTokens.h"
#include "support/ViewRendering.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The picker as a person sees it: only the selected thumbnail wears the accent outline, and the
// System thumbnail is light on the left and dark on the right whatever the system shows.
TEST(AppearanceModePickerTest, RenderedPickerOutlinesOnlyTheSelectedThumbnail) {
    ViewRendering::ScopedTestPalette palette;
    AppearanceModePicker picker(AppearanceMode::light);
    picker.resize(picker.sizeHint());
    const QImage image = ViewRendering::grab(picker);
    ViewRendering::saveArtifact(image, "appearance-picker-light.png");
    const QColor accent = PlatformColors::accent();

    for (AppearanceThumbnailView* thumbnail : picker.thumbnails()) {
        SCOPED_TRACE(toRaw(thumbnail->mode()).toStdString());
        const QRectF preview = thumbnail->previewRect().translated(thumbnail->pos());
        // The middle of the preview's top edge lies under the outline's stroke.
        const QColor edge = image.pixelColor(int(preview.center().x()), int(preview.top()));
        if (thumbnail->mode() == AppearanceMode::light)
            EXPECT_LT(ViewRendering::distance(edge, accent), 40) << edge.name().toStdString();
        else
            EXPECT_GT(ViewRendering::distance(edge, accent), 120) << edge.name().toStdString();
    }

    AppearanceThumbnailView* system = picker.thumbnails().at(0);
    const QRectF preview = system->previewRect().translated(system->pos());
    const int y = int(preview.bottom() - 4); // inside the content area of the miniature window
    EXPECT_GT(image.pixelColor(int(preview.left() + 30), y).lightness(), 200);
    EXPECT_LT(image.pixelColor(int(preview.right() - 8), y).lightness(), 60);
}

TEST(AppearanceModePickerTest, ClickingReportsItsModeEvenWhenAlreadySelected) {
    AppearanceModePicker picker(AppearanceMode::system);
    QSignalSpy selected(&picker, &AppearanceModePicker::selected);
    picker.thumbnails().at(0)->click();
    picker.thumbnails().at(2)->click();
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(0).at(0).value<AppearanceMode>(), AppearanceMode::system);
    EXPECT_EQ(selected.at(1).at(0).value<AppearanceMode>(), AppearanceMode::dark);
    EXPECT_TRUE(picker.thumbnails().at(2)->isSelected());
    EXPECT_FALSE(picker.thumbnails().at(0)->isSelected());
}

} // namespace
