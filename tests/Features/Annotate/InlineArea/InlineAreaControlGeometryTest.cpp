#include "Features/Annotate/InlineArea/InlineAreaControlGeometry.h"

#include <gtest/gtest.h>

using namespace InlineAreaControlGeometry;

namespace {

const QSizeF panel(1440, 900);
const InlineAreaControlInsets noInsets;

InlineAreaControlPlacement place(QRectF selection, QSizeF container = panel,
                                 InlineAreaControlInsets insets = {}, double toolbarWidth = 738) {
    return placement(selection, container, false, 0, insets, toolbarWidth, std::nullopt);
}

} // namespace

TEST(InlineAreaControlPlacement, ToolbarSideAndFrameAroundTheSelection) {
    struct Case {
        const char* name;
        QRectF selection;
        QSizeF container;
        InlineAreaControlInsets insets;
        double toolbarWidth;
        QRectF toolbar;
        InlineAreaToolbarSide side;
    };
    const Case cases[] = {
        // 48 points free under the selection within the 16-point margin: below, right edges aligned.
        {"below", {200, 100, 800, 736}, panel, {}, 738, {262, 844, 738, 40}, InlineAreaToolbarSide::below},
        // One point short below, room above: 8 points over the top edge.
        {"above", {200, 100, 800, 737}, panel, {}, 738, {262, 52, 738, 40}, InlineAreaToolbarSide::above},
        // Top margin to bottom margin: inside, 8 points from the right and bottom edges.
        {"inside", {100, 16, 1200, 868}, panel, {}, 738, {554, 836, 738, 40}, InlineAreaToolbarSide::inside},
        // The right edge near the left margin: never further left than it.
        {"left edge", {0, 100, 300, 300}, panel, {}, 738, {16, 408, 738, 40}, InlineAreaToolbarSide::below},
        // The right edge past the right margin: kept inside it.
        {"right edge",
         {1000, 100, 440, 300},
         panel,
         {},
         738,
         {686, 408, 738, 40},
         InlineAreaToolbarSide::below},
        // A panel with a top bar and a bottom dock: the margins grow by the insets.
        {"insets",
         {200, 40, 800, 780},
         panel,
         {30, 0, 60, 0},
         738,
         {254, 772, 738, 40},
         InlineAreaToolbarSide::inside},
        // Narrower than the toolbar: the frame shrinks to the available width at the left margin.
        {"narrow", {10, 10, 100, 100}, {600, 400}, {}, 738, {16, 118, 568, 40}, InlineAreaToolbarSide::below},
        // A second monitor's leading inset moves the left limit.
        {"leading inset",
         {0, 100, 100, 100},
         panel,
         {0, 70, 0, 0},
         500,
         {86, 208, 500, 40},
         InlineAreaToolbarSide::below},
    };
    for (const auto& c : cases) {
        const auto p = place(c.selection, c.container, c.insets, c.toolbarWidth);
        EXPECT_EQ(p.toolbarFrame, c.toolbar) << c.name;
        EXPECT_EQ(p.toolbarSide, c.side) << c.name;
        EXPECT_FALSE(p.propertiesFrame) << c.name;
    }
}

TEST(InlineAreaControlPlacement, ADrawnBackwardsSelectionPlacesLikeItsStandardForm) {
    EXPECT_EQ(place(QRectF(1000, 788, -800, -688)), place(QRectF(200, 100, 800, 688)));
}

TEST(InlineAreaControlPlacement, PropertiesBarTakesTheToolbarsSideWhileItFits) {
    struct Case {
        const char* name;
        QRectF selection;
        bool below;
        double barY;
    };
    const Case cases[] = {
        // Toolbar below (y 408), room under it: 10 points under the toolbar.
        {"room below", {200, 100, 800, 300}, true, 458},
        // Toolbar below at y 796, no room below, room above it.
        {"room above only", {200, 100, 800, 688}, false, 746},
        // Toolbar above (y 52): the bar goes above the toolbar when it fits there...
        {"toolbar above", {200, 150, 800, 689}, false, 52},
        // ...and under it when it does not.
        {"toolbar above, no room", {200, 100, 800, 737}, true, 102},
    };
    for (const auto& c : cases) {
        const auto p = placement(c.selection, panel, true, 0, noInsets, 738, std::nullopt);
        ASSERT_TRUE(p.propertiesFrame) << c.name;
        EXPECT_EQ(p.propertiesBelow, c.below) << c.name;
        EXPECT_DOUBLE_EQ(p.propertiesFrame->y(), c.barY) << c.name;
        EXPECT_DOUBLE_EQ(p.propertiesFrame->width(), 320) << c.name; // unmeasured: the default width
    }
    // Room on neither side: stays below and is pushed up into the allowed area.
    const auto squeezed = placement({0, 0, 300, 60}, QSizeF(800, 120), true, 0, noInsets, 300, std::nullopt);
    EXPECT_TRUE(squeezed.propertiesBelow);
    EXPECT_DOUBLE_EQ(squeezed.propertiesFrame->bottom(), 104);
}

TEST(InlineAreaControlPlacement, CaretPointsAtTheAnchorAndKeepsClearOfTheEnds) {
    const QRectF selection(200, 100, 800, 300); // toolbar frame x 262..1000
    struct Case {
        std::optional<double> anchor;
        double contentWidth;
        double barX;
        double caretX;
    };
    const Case cases[] = {
        {std::nullopt, 0, 471, 160}, // no anchor: centred on the toolbar's middle
        {0, 320, 102, 160},          // anchored at the toolbar's first button
        {738, 200, 900, 100},        // a measured bar width centres that bar on its anchor
    };
    for (const auto& c : cases) {
        const auto p = placement(selection, panel, true, c.contentWidth, noInsets, 738, c.anchor);
        ASSERT_TRUE(p.propertiesFrame);
        EXPECT_NEAR(p.propertiesFrame->x(), c.barX, 1e-9);
        EXPECT_NEAR(p.caretX, c.caretX, 1e-9);
    }
    // Near the panel edges the caret stops 14 points from either end of the bar.
    const auto left = placement({0, 100, 100, 100}, panel, true, 320, noInsets, 100, 0.0);
    EXPECT_DOUBLE_EQ(left.caretX, 14);
    const auto right = placement({1300, 100, 140, 100}, panel, true, 320, noInsets, 100, 100.0);
    EXPECT_DOUBLE_EQ(right.propertiesFrame->right(), 1424);
    EXPECT_DOUBLE_EQ(right.caretX, 306);
}

TEST(InlineAreaControlPlacement, TooltipsAndFontMenuPickTheFreeSide) {
    EXPECT_EQ(toolbarTooltipEdge({0, 34, 10, 40}, noInsets), InlineAreaEdge::top);
    EXPECT_EQ(toolbarTooltipEdge({0, 33, 10, 40}, noInsets), InlineAreaEdge::bottom);
    EXPECT_EQ(toolbarTooltipEdge({0, 60, 10, 40}, {30, 0, 0, 0}), InlineAreaEdge::bottom);

    const auto roomy = placement({200, 100, 800, 300}, panel, true, 0, noInsets, 738, std::nullopt);
    EXPECT_FALSE(propertiesMenuOpensUpward(roomy, panel, noInsets)); // bar bottom 498, 240 fits above 884
    const auto tight = placement({200, 100, 800, 600}, panel, true, 0, noInsets, 738, std::nullopt);
    ASSERT_TRUE(tight.propertiesBelow);
    EXPECT_TRUE(propertiesMenuOpensUpward(tight, panel, noInsets));
    const auto above = placement({200, 100, 800, 688}, panel, true, 0, noInsets, 738, std::nullopt);
    ASSERT_FALSE(above.propertiesBelow);
    EXPECT_TRUE(propertiesMenuOpensUpward(above, panel, noInsets));
}

TEST(InlineAreaControlPlacement, MeasuredWidthsRoundUpAndIgnoreHalfPointChanges) {
    EXPECT_EQ(measuredWidthChange(737.6, 738), std::nullopt);
    EXPECT_EQ(measuredWidthChange(612.2, 738), 613);
    EXPECT_EQ(measuredWidthChange(0, 738), std::nullopt);
    EXPECT_EQ(measuredWidthChange(319.7, 0), 320); // a kind measured the first time
}
