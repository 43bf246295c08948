/*
 * Checks the onboarding window's placement rule and the design tokens as functions of their
 * arguments, without showing a window. Tables pair inputs with the expected frames and opacities,
 * and the grain is checked by its first cells, its cell count and the image drawn from it.
 */
#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/ZelkOnboardingWindowController.h"

#include <gtest/gtest.h>

namespace {

namespace TD = TolvDesignSystem;

// The preferred 600 x 720 is centred: in 1440 x 900 that gives x = (1440 - 600) / 2 = 420 and y =
// (900 - 720) / 2 = 90. When it does not fit, 16 is kept free on every side, so 500 x 600 leaves
// 468 x 568. Sizes never fall below 1 x 1.
TEST(OnboardingFrameRule, FitsThePreferredSizeIntoTheVisibleFrameLessTheMargins) {
    const struct {
        QRectF visible;
        QRectF frame;
    } cases[] = {
        {{0, 0, 1440, 900}, {420, 90, 600, 720}},
        {{0, 0, 500, 600}, {16, 16, 468, 568}},
        {{0, 0, 1920, 1080}, {660, 180, 600, 720}},
        // A second monitor left of the primary, and a visible frame too small for the margins.
        {{-1280, 24, 1280, 776}, {-940, 52, 600, 720}},
        {{0, 0, 20, 10}, {10, 5, 1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZelkOnboardingWindowController::preferredFrame(c.visible), c.frame) << c.visible.width();
}

TEST(OnboardingTokens, EveryColourHasItsLightAndDarkVariant) {
    const struct {
        QColor (*token)(ColorScheme);
        double light;
        double dark;
    } cases[] = {
        {TD::Colors::primary, 1.0, 1.0},
        {TD::Colors::secondary, 0.7, 0.85},
        {TD::Colors::tertiary, 0.5, 0.65},
        {TD::Colors::quaternary, 0.35, 0.5},
        {TD::Colors::cardFill, 0.04, 0.08},
        {TD::Colors::cardStroke, 0.1, 0.14},
        {TD::Colors::divider, 0.1, 0.12},
        {TD::Colors::buttonFill, 0.1, 0.25},
        {TD::Colors::buttonStroke, 0.2, 0.35},
        {TD::Colors::secondaryButtonFill, 0.06, 0.12},
        {TD::Colors::secondaryButtonStroke, 0.15, 0.22},
    };
    for (const auto& c : cases) {
        const QColor light = c.token(ColorScheme::light);
        const QColor dark = c.token(ColorScheme::dark);
        // rgb() leaves the opacity out, so the base colour and the alpha are checked apart.
        EXPECT_EQ(light.rgb(), QColor(Qt::black).rgb());
        EXPECT_EQ(dark.rgb(), QColor(Qt::white).rgb());
        // An alpha rounded to steps of 1/255 is off by at most about 0.002, which the tolerance
        // admits.
        EXPECT_NEAR(light.alphaF(), c.light, 0.003);
        EXPECT_NEAR(dark.alphaF(), c.dark, 0.003);
    }
    EXPECT_EQ(TD::surfaceBase(ColorScheme::light), QColor(242, 242, 247));
    EXPECT_EQ(TD::surfaceBase(ColorScheme::dark), QColor(28, 28, 30));
    // Only the primary style's fill answers to the disabled look.
    const auto enabled = TD::buttonLook(TD::ButtonStyle::primary, ColorScheme::light);
    const auto disabled = TD::buttonLook(TD::ButtonStyle::primary, ColorScheme::light, true);
    EXPECT_EQ(disabled.fill, TD::Colors::secondaryButtonFill(ColorScheme::light));
    EXPECT_EQ(disabled.stroke, enabled.stroke);
    EXPECT_EQ(disabled.text, enabled.text);
    EXPECT_EQ(TD::buttonLook(TD::ButtonStyle::secondary, ColorScheme::dark).pressedOpacity, 0.7);
}

TEST(OnboardingTokens, TheGrainStartsEveryCanvasWithTheSameCells) {
    const std::vector<double> cells = TD::noiseCellOpacities(QSize(600, 720));
    // A cell covers 3 x 3 pixels, and a partial cell counts: a height of 7 gives 3 cells further
    // down.
    ASSERT_EQ(cells.size(), 200u * 240u);
    EXPECT_DOUBLE_EQ(cells[0], 170 / 255.0 * 0.03);
    EXPECT_DOUBLE_EQ(cells[1], 191 / 255.0 * 0.03);
    EXPECT_DOUBLE_EQ(cells[2], 122 / 255.0 * 0.03);
    for (double c : cells)
        ASSERT_LE(c, 0.03);
    // Another size keeps the first column's start; a canvas without area has no cell.
    const std::vector<double> narrow = TD::noiseCellOpacities(QSize(1, 7));
    ASSERT_EQ(narrow.size(), 3u);
    // Cells are stored column by column, so the start of the large canvas equals the whole single
    // column of the narrow one.
    EXPECT_EQ(std::vector<double>(cells.begin(), cells.begin() + 3), narrow);
    EXPECT_TRUE(TD::noiseCellOpacities(QSize(0, 500)).empty());
    EXPECT_TRUE(TD::noiseCellOpacities(QSize(500, 0)).empty());
    // The tile holds the cells as white at their opacity.
    const QImage tile = TD::noiseTile(QSize(6, 6));
    // Pixel (1, 1) lies in the first cell and (1, 4) in the one below it. The alphas are 170 *
    // 0.03 = 5.1, so 5, and 191 * 0.03 = 5.73, so 6.
    EXPECT_EQ(tile.pixelColor(1, 1).alpha(), qRound(cells[0] * 255));
    EXPECT_EQ(tile.pixelColor(1, 4).alpha(), qRound(cells[1] * 255));
}

} // namespace
