/*
 * Renders toolbar, sidebar, swatch and action button looks on small windows and checks single
 * pixels or counts of nearly matching ones. A test places a child on a canvas, may send hover
 * events or change the selection, then grabs the window again, because an image taken earlier does
 * not follow later changes. Translucent layers are expected as a blend over what lies beneath. The
 * host owns its children through Qt's parent link, so widgets made with new need no delete.
 */
#include "Shared/Styles/ActionButtonStyle.h"
#include "Shared/Styles/ColorSwatchStyle.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/SidebarItemStyle.h"
#include "Shared/Styles/ToolbarButton.h"
#include "Shared/Styles/ToolbarDivider.h"

#include "StyleTestSupport.h"

#include <QTest>

using namespace ViewRendering;

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 160, 0);

// Pixels of `image` inside `area` that are close to `color`.
int pixelsNear(const QImage& image, const QRect& area, const QColor& color, int tolerance = 40) {
    return countPixels(image, area, [&](const QColor& c) { return near(c, color, tolerance); });
}

} // namespace

class ToolbarButtonTest : public StyleTest {};

TEST_F(ToolbarButtonTest, SelectionTintsTheSquareAndHoverAddsNothing) {
    auto host = canvas({60, 60});
    int clicks = 0;
    auto* button = new ToolbarButton({.icon = QStringLiteral("info.circle"),
                                      .isSelected = true,
                                      .highlightColor = kRed,
                                      .action = [&] { ++clicks; }},
                                     host.get());
    // At 28 points wide and placed at 16, the button covers 16 to 43 on both axes. The pixel (18,
    // 30) read below is thus background near the left edge at mid-height, clear of the symbol in
    // the middle.
    button->move(16, 16);
    EXPECT_EQ(button->size(), QSize(28, 28));

    const QColor tinted = blend(withOpacity(kRed, 0.3), window());
    QImage img = grab(*host);
    saveArtifact(img, QStringLiteral("toolbar-button-selected"));
    EXPECT_TRUE(near(img.pixelColor(16 + 2, 16 + 14), tinted)) << img.pixelColor(18, 30).name().toStdString();
    // The corners are rounded: the very corner pixel stays the window's.
    EXPECT_TRUE(near(img.pixelColor(16, 16), window(), 12));
    // Without a selected foreground the symbol takes the highlight colour.
    EXPECT_GT(pixelsNear(img, QRect(24, 24, 16, 16), kRed, 60), 10);

    hover(button, true);
    EXPECT_TRUE(button->isHovering());
    img = grab(*host);
    EXPECT_TRUE(near(img.pixelColor(18, 30), tinted));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ToolbarButtonTest, UnselectedButtonsAreClearUntilHovered) {
    auto host = canvas({60, 60});
    auto* button = new ToolbarButton({.icon = QStringLiteral("info.circle"),
                                      .selectedIcon = QStringLiteral("exclamationmark.circle.fill"),
                                      .highlightColor = kRed,
                                      .selectedForegroundColor = kBlue},
                                     host.get());
    button->move(16, 16);
    QImage img = grab(*host);
    EXPECT_TRUE(near(img.pixelColor(18, 30), window(), 2));
    // Not selected: the symbol is primary (black) and the unselected one.
    EXPECT_GT(pixelsNear(img, QRect(24, 24, 16, 16), Qt::black, 60), 10);
    // Blue is the selected foreground, so a single blue pixel here would mean that the selected
    // look leaks into the unselected state.
    EXPECT_EQ(pixelsNear(img, QRect(24, 24, 16, 16), kBlue, 60), 0);

    hover(button, true);
    img = grab(*host);
    EXPECT_TRUE(near(img.pixelColor(18, 30), blend(withOpacity(Qt::black, 0.1), window())));
    hover(button, false);
    EXPECT_TRUE(near(grab(*host).pixelColor(18, 30), window(), 2));

    // Selected: the selected symbol in the selected foreground colour.
    button->setSelected(true);
    EXPECT_EQ(button->displayedSymbol(), QStringLiteral("exclamationmark.circle.fill"));
    img = grab(*host);
    EXPECT_GT(pixelsNear(img, QRect(24, 24, 16, 16), kBlue, 60), 10);
}

TEST_F(ToolbarButtonTest, TheBadgeShowsOnlyWhileSelectedAndReachesPastTheCorner) {
    auto host = canvas({60, 60});
    auto* button = new ToolbarButton({.icon = QStringLiteral("info.circle"),
                                      .highlightColor = kRed,
                                      .selectedBadgeIcon = QStringLiteral("info.circle")},
                                     host.get());
    button->move(16, 16);
    // Past the button's right edge (x 44..46) and above its top edge (y 13..15).
    const QRect outside(44, 13, 3, 12);
    const QRect above(36, 13, 10, 3);
    // The baseline: nothing nearly white lies here before the selection, so the white counted
    // afterwards comes from the badge and not from the window colour.
    EXPECT_EQ(pixelsNear(grab(*host), outside, Qt::white, 8), 0);

    button->setSelected(true);
    // Both strips lie outside the button's square. A Qt widget cannot paint past its own
    // rectangle, so painting the badge inside the button alone would leave them empty.
    QImage img = grab(*host);
    saveArtifact(img, QStringLiteral("toolbar-button-badge"));
    EXPECT_GT(pixelsNear(img, outside, Qt::white, 8), 4);
    EXPECT_GT(pixelsNear(img, above, Qt::white, 8), 4);
    // The badge symbol is drawn in the highlight colour inside the white circle.
    EXPECT_GT(countPixels(img, QRect(37, 15, 8, 8), [](const QColor& c) { return c.red() - c.green() > 60; }),
              3);

    // Selected without a badge symbol: no badge.
    button->setConfiguration(
        {.icon = QStringLiteral("info.circle"), .isSelected = true, .highlightColor = kRed});
    // The new configuration is still selected, so the badge goes because its symbol is absent and
    // not because the selection ended.
    EXPECT_EQ(pixelsNear(grab(*host), outside, Qt::white, 8), 0);
}

TEST_F(StyleTest, ToolbarDividerIsAOnePointLineBetweenFourPointGaps) {
    auto host = canvas({9, 20});
    auto* divider = new ToolbarDivider(host.get());
    // The width is 4 + 1 + 4 = 9, which puts the line in column 4 and makes columns 3 and 5 the
    // nearest pixels of the gaps.
    EXPECT_EQ(divider->size(), QSize(9, 20));
    const QImage img = grab(*host);
    const QColor line = blend(withOpacity(Qt::black, 0.1), window());
    // The first, a middle and the last row: the line has to run the full height, with no inset at
    // either end.
    for (int y : {0, 10, 19}) {
        EXPECT_TRUE(near(img.pixelColor(4, y), line, 3));
        EXPECT_TRUE(near(img.pixelColor(3, y), window(), 1));
        EXPECT_TRUE(near(img.pixelColor(5, y), window(), 1));
    }
}

// Puts a green tile at 10 to 49 on both axes of the host, so x = 10 is the tile's first column and
// x = 9 is already window. Tests apply the look themselves, since selection and radius differ
// between them.
class SidebarItemStyleTest : public StyleTest {
protected:
    void SetUp() override {
        StyleTest::SetUp();
        host = canvas({60, 60});
        tile = new SolidWidget(kGreen, host.get());
        tile->setGeometry(10, 10, 40, 40);
    }
    std::unique_ptr<QWidget> host;
    QWidget* tile = nullptr;
};

TEST_F(SidebarItemStyleTest, ClipsToARoundedSquareWithNoBorderOfItsOwn) {
    sidebarItemStyle(tile, false, Size::radiusMd);
    const QImage img = grab(*host);
    saveArtifact(img, QStringLiteral("sidebar-item-plain"));
    EXPECT_TRUE(near(img.pixelColor(10, 10), window(), 12)); // clipped corner
    EXPECT_TRUE(near(img.pixelColor(30, 30), kGreen, 2));
    EXPECT_TRUE(near(img.pixelColor(10, 30), kGreen, 2)); // edge: no border
}

TEST_F(SidebarItemStyleTest, SelectedDrawsTheAccentBorderInsideTheEdgeAndNoHoverFill) {
    SidebarItemStyle* style = sidebarItemStyle(tile, true, Size::radiusMd);
    hover(tile, true);
    EXPECT_TRUE(style->isHovering());
    const QImage img = grab(*host);
    saveArtifact(img, QStringLiteral("sidebar-item-selected"));
    const QColor accent = testPalette().color(QPalette::Highlight);
    EXPECT_TRUE(near(img.pixelColor(10, 30), accent, 8)); // 2 points wide, inside the tile
    EXPECT_TRUE(near(img.pixelColor(11, 30), accent, 8));
    EXPECT_TRUE(near(img.pixelColor(13, 30), kGreen, 2));
    EXPECT_TRUE(near(img.pixelColor(9, 30), window(), 2)); // nothing outside
    EXPECT_TRUE(near(img.pixelColor(30, 30), kGreen, 2));  // no hover fill
}

TEST_F(SidebarItemStyleTest, HoverAddsAFaintFillAndTheSecondaryBorder) {
    SidebarItemStyle* style = sidebarItemStyle(tile, false, Size::radiusMd);
    hover(tile, true);
    const QImage img = grab(*host);
    saveArtifact(img, QStringLiteral("sidebar-item-hover"));
    const QColor fill = withOpacity(Qt::black, 0.1 * 0.35);
    EXPECT_TRUE(near(img.pixelColor(30, 30), blend(fill, kGreen), 3));
    // The border is blended over the green already darkened by the hover fill, not over the bare
    // tile, so the expected colour depends on both layers in this order.
    const QColor border = blend(withOpacity(QColor(0, 0, 0, 128), 0.5), blend(fill, kGreen));
    EXPECT_TRUE(near(img.pixelColor(10, 30), border, 6));
    // Applying the look again keeps the widget's hover state.
    EXPECT_EQ(sidebarItemStyle(tile, true, Size::radiusSm), style);
    // The second call returned the same object although selection and radius changed. A tile
    // restyled under the pointer gets no new enter event, so a fresh style would lose the hover.
    EXPECT_TRUE(style->isHovering());
}

// Puts a red swatch at 15 to 44 on both axes, in the middle of the host. The 15 points left on
// each side give the grown circle and the outline room to be drawn.
class ColorSwatchStyleTest : public StyleTest {
protected:
    void SetUp() override {
        StyleTest::SetUp();
        host = canvas({60, 60});
        swatch = new SolidWidget(kRed, host.get());
        swatch->setGeometry(15, 15, 30, 30);
    }
    std::unique_ptr<QWidget> host;
    QWidget* swatch = nullptr;
};

TEST_F(ColorSwatchStyleTest, HoverGrowsTheSwatchWithAnAnimation) {
    ColorSwatchStyle* style = colorSwatchStyle(swatch, false);
    QImage img = grab(*host);
    EXPECT_TRUE(near(img.pixelColor(15, 15), window(), 12)); // a circle, not a square
    EXPECT_TRUE(near(img.pixelColor(13, 30), window(), 2));

    hover(swatch, true);
    EXPECT_DOUBLE_EQ(style->currentScale(), 1.0); // starts from where it was
    // This macro runs the event loop while it waits, which lets the animation advance; a plain
    // comparison would still read 1.0. The 1000 ms are an upper bound, as the wait ends once the
    // value matches.
    QTRY_COMPARE_WITH_TIMEOUT(style->currentScale(), 1.1, 1000);
    // At full growth the circle is 33 points across and spans x = 13.5 to 46.5, so pixel 14 at
    // mid-height is covered completely, while before the hover it was window.
    img = grab(*host);
    saveArtifact(img, QStringLiteral("color-swatch-hover"));
    // 1.1 times 30 points: the swatch now covers a point and a half past its old edge.
    EXPECT_FALSE(near(img.pixelColor(14, 30), window(), 30));

    hover(swatch, false);
    QTRY_COMPARE_WITH_TIMEOUT(style->currentScale(), 1.0, 1000);
}

TEST_F(ColorSwatchStyleTest, SelectedStaysAtItsSizeWithATwoPointAccentOutline) {
    ColorSwatchStyle* style = colorSwatchStyle(swatch, true);
    hover(swatch, true);
    EXPECT_DOUBLE_EQ(style->targetScale(), 1.0);
    // Waits past a whole animation, because a scale of 1.0 read straight after the hover would
    // also be seen if growth had just begun.
    QTest::qWait(ColorSwatchStyle::kAnimationMs + 50);
    EXPECT_DOUBLE_EQ(style->currentScale(), 1.0);
    const QImage img = grab(*host);
    saveArtifact(img, QStringLiteral("color-swatch-selected"));
    const QColor accent = testPalette().color(QPalette::Highlight);
    // Centred on the edge at x = 15: a point outside and a point inside.
    EXPECT_TRUE(near(img.pixelColor(14, 30), accent, 12));
    EXPECT_TRUE(near(img.pixelColor(15, 30), accent, 12));
    // The 2 point outline spans x = 14 to 16, so at 17 the swatch's own red must be back.
    EXPECT_TRUE(near(img.pixelColor(17, 30), kRed, 4));
}

TEST_F(StyleTest, ActionButtonStyleFillsTheSpaceWithAFaintTileAndADashedOutline) {
    auto host = canvas({60, 60});
    auto* add = new QWidget(host.get());
    actionButtonStyle(add, Size::radiusMd);
    // The size policy only speaks to a layout. This host has none, so the geometry is set by hand
    // below.
    EXPECT_EQ(add->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    add->setGeometry(10, 10, 40, 40);

    QImage img = grab(*host);
    saveArtifact(img, QStringLiteral("action-button"));
    EXPECT_TRUE(near(img.pixelColor(30, 30), blend(withOpacity(Qt::black, 0.08), window()), 2));
    // Along the straight part of the top edge: runs of 4 drawn and 4 open points.
    const QColor tile = blend(withOpacity(Qt::black, 0.08), window());
    int drawn = 0;
    int open = 0;
    // The 20 pixels from 20 to 39 keep clear of the rounded corners. With a period of 8 they hold
    // 8 to 12 drawn points wherever the pattern starts, so asking for 6 of each kind leaves room
    // for softened dash ends.
    for (int x = 20; x < 40; ++x) {
        const QColor c = img.pixelColor(x, 10);
        (distance(c, tile) > 25 ? drawn : open) += 1;
    }
    EXPECT_GE(drawn, 6);
    EXPECT_GE(open, 6);

    hover(add, true);
    img = grab(*host);
    // The hover fill replaces the resting one. Laid on top of it, the two would give 1 - 0.92 *
    // 0.85, about 0.22 black in place of 0.15.
    EXPECT_TRUE(near(img.pixelColor(30, 30), blend(withOpacity(Qt::black, 0.15), window()), 2));
}
