/*
 * Checks where the size badge and the mode bar are placed, using pure layout functions that need
 * no window, and then clicks a real mode bar attached to a session. Positions run down from the
 * panel's top left.
 */
#include "InlineAreaSessionFixture.h"

#include "Features/Annotate/InlineArea/InlineAreaChromeLayout.h"
#include "Features/Annotate/InlineArea/InlineAreaModeBar.h"

#include <QTest>

using namespace InlineAreaChromeLayout;

TEST(InlineAreaChromeLayout, SizeBadgeGoesAboveInsideOrAroundTheToolbar) {
    const QSizeF badge(80, 24), panel(1440, 900);
    struct Case {
        const char* name;
        QRectF selection;
        std::optional<QRectF> avoid;
        QPointF origin;
    };
    // The badge prefers the place 6 points above the selection, 200 - 24 - 6 = 170. The second row
    // would need 20 - 30 = -10, so it goes 6 points inside. In the last row it ends 6 points left
    // of the toolbar, 290 - 6 - 80 = 204, at its usual height.
    const Case cases[] = {
        {"above", {100, 200, 300, 200}, std::nullopt, {100, 170}},
        {"inside near the top", {100, 20, 300, 200}, std::nullopt, {106, 26}},
        {"clamped into the panel", {1400, 200, 40, 40}, std::nullopt, {1360, 170}},
        // The toolbar sits where the badge would: the inside place is taken next.
        {"off the toolbar", {100, 200, 300, 200}, QRectF(90, 160, 400, 40), {106, 206}},
        // Both places are under the toolbar: left of it.
        {"left of the toolbar", {300, 200, 300, 200}, QRectF(290, 160, 400, 100), {204, 170}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizeBadgeFrame(badge, c.selection, panel, 0, c.avoid).topLeft(), c.origin) << c.name;
}

TEST(InlineAreaChromeLayout, ModeBarSitsTopCentreUnlessSomethingIsNear) {
    const QSizeF bar(400, 40), panel(1440, 900);
    // Centred, (1440 - 400) / 2 = 520, with 16 points above it. A top inset is added to that
    // margin, 28 + 16 = 44.
    EXPECT_EQ(modeBarFrame(bar, panel, {}, {}), QRectF(520, 16, 400, 40));
    EXPECT_EQ(modeBarFrame(bar, panel, {28, 0, 0, 0}, {}), QRectF(520, 44, 400, 40));
    // A selection 7 points under the bar sends it to the bottom; 9 points does not.
    EXPECT_EQ(modeBarFrame(bar, panel, {}, {QRectF(600, 63, 100, 100)}).top(), 900 - 16 - 40);
    EXPECT_EQ(modeBarFrame(bar, panel, {}, {QRectF(600, 65, 100, 100)}).top(), 16);
    // A narrow panel keeps the leading limit.
    EXPECT_EQ(modeBarFrame(bar, QSizeF(300, 600), {0, 20, 0, 0}, {}).left(), 36);

    QStringList labels;
    for (auto m : InlineAreaModeBar::allModes)
        labels << InlineAreaModeBar::title(m);
    double tabs = 0;
    for (const auto& l : labels)
        tabs += modeBarTabWidth(l);
    // The tab widths are summed from the real titles, so changing a title does not break the test;
    // the 14 points added to them are fixed here.
    EXPECT_DOUBLE_EQ(modeBarSize(labels).width(), tabs + 3 * 2 + 2 * 4);
}

TEST_F(InlineAreaSessionTest, ModeBarTabsSwitchModesAndTheRunningOneDoesNothing) {
    auto s = makeSession();
    InlineAreaModeBar bar(*s, ColorScheme::light);
    bar.show();
    // The running mode is clicked first, while results is still empty, so a session ended by
    // mistake shows at once.
    QTest::mouseClick(bar.tab(InlineAreaModeBar::Mode::screenshot), Qt::LeftButton);
    EXPECT_TRUE(results.empty());
    QTest::mouseClick(bar.tab(InlineAreaModeBar::Mode::record), Qt::LeftButton);
    ASSERT_EQ(results.size(), 1u);
    // Switching to another mode ends this session as cancelled.
    EXPECT_EQ(results[0].error(), CaptureError::cancelled());
}
