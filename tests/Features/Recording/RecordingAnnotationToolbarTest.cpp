/*
 * Covers the popover attached to the pen button: where it goes, what its controls change, and how
 * it is drawn. The placement tests are plain arithmetic in y-up coordinates and need no window.
 * The others build the view or window over a PopoverFixture and compare the controls with the
 * shared RecordingAnnotationState in both directions. The window reacts to the state through the
 * event loop, so events are processed before its visibility is read.
 */
#include "Features/Recording/Components/AnnotationPopoverPlacement.h"
#include "Features/Recording/Components/RecordingAnnotationToolbarWindow.h"
#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace PopoverPlace = AnnotationPopoverPlacement;
using PopoverEdge = AnnotationPopoverArrowEdge;

namespace {

// A 1000 × 800 visible frame, global y-up; a 200 × 44 bar; a 400 × 48 popover window.
const QRectF popoverScreen(0, 0, 1000, 800);
const QSizeF popoverSize(400, 48);

// `pen` is an offset from the bar's left edge: a bar at x 300 with the default 150 has its pen
// button at 450. Without `rect` there is no recorded rectangle to avoid.
PopoverPlace::Anchor bar(double x, double y, std::optional<QRectF> rect = std::nullopt, double pen = 150) {
    return {QRectF(x, y, 200, 44), pen, popoverScreen, rect};
}

} // namespace

TEST(AnnotationPopover, GoesAwayFromTheRecordedRectangleWhenItFitsElseByTheScreenHalf) {
    // `edge` is the side of the popover that carries the arrow, so a popover below the bar expects
    // top and one above expects bottom.
    struct Case {
        const char* name;
        PopoverPlace::Anchor anchor;
        PopoverEdge edge;
        double y; // the window's bottom
    };
    // With y pointing up, a popover below starts at the bar's bottom minus the 6 gap and its own
    // 48, and one above starts at the bar's top plus 6. The bar at 378 has its middle at 378 + 22
    // = 400, exactly half the screen. The bar at 10 would need a popover at 10 - 6 - 48 = -44, off
    // the screen.
    const Case cases[] = {
        {"upper half, no rectangle: below", bar(300, 600), PopoverEdge::top, 600 - 6 - 48},
        {"lower half, no rectangle: above", bar(300, 100), PopoverEdge::bottom, 144 + 6},
        {"middles equal: above", bar(300, 378), PopoverEdge::bottom, 422 + 6},
        // The screen-half rule would put these over the rectangle, and so into the movie.
        {"lower half under the rectangle: below", bar(300, 240, QRectF(100, 300, 800, 450)), PopoverEdge::top,
         240 - 6 - 48},
        {"upper half over the rectangle: above", bar(300, 600, QRectF(100, 50, 800, 500)),
         PopoverEdge::bottom, 644 + 6},
        // No room below the bar at the screen's bottom: the screen half decides.
        {"away side does not fit", bar(300, 10, QRectF(100, 60, 800, 700)), PopoverEdge::bottom, 54 + 6},
        {"no screen",
         {QRectF(300, 100, 200, 44), 150, std::nullopt, std::nullopt},
         PopoverEdge::top,
         100 - 6 - 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PopoverPlace::Placement p = PopoverPlace::place(c.anchor, popoverSize);
        EXPECT_EQ(p.edge, c.edge);
        EXPECT_DOUBLE_EQ(p.origin.y(), c.y);
        // Centred on the pen button.
        EXPECT_DOUBLE_EQ(p.origin.x(), 300 + 150 - 200);
        // Measured from the popover's left edge: the pen at 450 minus the origin at 250.
        EXPECT_DOUBLE_EQ(p.arrowCenterX, 200);
    }
}

TEST(AnnotationPopover, StaysInsideTheScreenWhileTheArrowPointsAtThePen) {
    struct Case {
        const char* name;
        PopoverPlace::Anchor anchor;
        QSizeF size;
        // `x` is the window's left edge on the screen, `arrowX` the pen's position relative to
        // that edge.
        double x, arrowX;
    };
    // A pen at 30 would centre the window at 30 - 200 = -170; the 10 point margin moves it to 10,
    // which leaves the arrow at 30 - 10 = 20. On the right, 980 - 200 = 780 is pulled back to 590.
    // The 1200 wide window cannot keep both margins, so the left one wins and the arrow is at 450
    // - 10 = 440.
    const Case cases[] = {
        {"pen near the left edge", bar(0, 600, std::nullopt, 30), popoverSize, 10, 20},
        {"pen near the right edge", bar(800, 600, std::nullopt, 180), popoverSize, 1000 - 400 - 10,
         980 - 590},
        {"wider than the screen", bar(300, 600), QSizeF(1200, 48), 10, 440},
        {"unclamped without a screen",
         {QRectF(0, 600, 200, 44), 30, std::nullopt, std::nullopt},
         popoverSize,
         -170,
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PopoverPlace::Placement p = PopoverPlace::place(c.anchor, c.size);
        EXPECT_DOUBLE_EQ(p.origin.x(), c.x);
        EXPECT_DOUBLE_EQ(p.arrowCenterX, c.arrowX);
    }
    // The tip keeps 20 points from either end of the body.
    EXPECT_EQ(PopoverPlace::clampedTipX(5, 400, 12), 20);
    EXPECT_EQ(PopoverPlace::clampedTipX(200, 400, 12), 200);
    // The limit is 400 - 20 = 380. The right edge case above returned an arrow at 390, so place
    // gives the pen's raw position and the limit for the tip is applied separately.
    EXPECT_EQ(PopoverPlace::clampedTipX(399, 400, 12), 380);
    // Without a bar: centred, 60 points above the screen's bottom; nowhere without a screen.
    EXPECT_EQ(PopoverPlace::defaultOrigin(popoverScreen, popoverSize), QPointF(300, 60));
    EXPECT_FALSE(PopoverPlace::defaultOrigin(std::nullopt, popoverSize));
}

namespace {

// Settings, shortcuts and state are built in this order because each refers to the one before. The
// clock is left empty, as no test here moves time.
struct PopoverFixture {
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    AnnotateShortcutManager shortcuts{defaults};
    RecordingAnnotationState state{nullptr, {}, &shortcuts};
};

// Matches the exact text and returns null when no row has it, so a row is asserted before it is
// used.
QAction* menuRow(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

TEST(AnnotationPopover, TheControlsWriteTheStateAndTheMenuSetsOnlyTheSelectedToolsMode) {
    PopoverFixture f;
    // Switched off before the view is built, so the first tooltips already have to reflect it.
    f.shortcuts.setShortcutEnabled(false, AnnotationToolType::rectangle);
    RecordingAnnotationToolbarView view(f.state, AnnotationToolbarDirection::horizontal, ColorScheme::light);
    view.show();

    // Tooltips name the key whether or not shortcut mode is on; a switched-off key gives none.
    EXPECT_EQ(view.shortcutLabel(AnnotationToolType::pencil), "P");
    EXPECT_EQ(view.toolButton(AnnotationToolType::pencil)->toolTip(), "Pencil (P)");
    EXPECT_FALSE(view.shortcutLabel(AnnotationToolType::rectangle));
    EXPECT_EQ(view.toolButton(AnnotationToolType::rectangle)->toolTip(), "Rectangle");

    // A real click goes from button to state, and the highlight then has to follow the state back
    // to the buttons, including the one that loses it.
    QTest::mouseClick(view.toolButton(AnnotationToolType::pencil), Qt::LeftButton);
    EXPECT_EQ(f.state.selectedTool(), AnnotationToolType::pencil);
    EXPECT_TRUE(view.toolButton(AnnotationToolType::pencil)->isSelected());
    EXPECT_FALSE(view.toolButton(AnnotationToolType::selection)->isSelected());
    QTest::mouseClick(view.colorButton(1), Qt::LeftButton);
    EXPECT_EQ(f.state.strokeColor(), QColor(0, 122, 255));
    QTest::mouseClick(view.widthButton(2), Qt::LeftButton);
    EXPECT_EQ(f.state.strokeWidth(), 8);
    EXPECT_EQ(view.widthButton(2)->width(), 24);

    // The menu of the pencil: its header, and "Persist" checked while nothing was chosen.
    Q_EMIT view.clearModeMenu()->aboutToShow();
    QMenu* menu = view.clearModeMenu();
    EXPECT_EQ(menu->actions().first()->text(), "Auto-clear: Pencil");
    EXPECT_EQ(view.clearModeButton()->accessibleName(), "Auto-clear: Pencil");
    ASSERT_TRUE(menuRow(menu, "Persist"));
    EXPECT_TRUE(menuRow(menu, "Persist")->isChecked());
    ASSERT_TRUE(menuRow(menu, "3s"));
    EXPECT_TRUE(menuRow(menu, "Last 10"));
    // The row acts on whichever tool is selected, here the pencil, so the arrow must still read
    // persist.
    menuRow(menu, "3s")->trigger();
    EXPECT_EQ(f.state.clearMode(AnnotationToolType::pencil), AnnotationClearMode::timeBased(3));
    EXPECT_EQ(f.state.clearMode(AnnotationToolType::arrow), AnnotationClearMode::persist());
    // Check marks are read after another aboutToShow, as on the next opening, and the rows are
    // looked up afresh because the menu may have been refilled.
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(menuRow(menu, "3s")->isChecked());
    EXPECT_FALSE(menuRow(menu, "Persist")->isChecked());

    const auto stroke = RecordingAnnotationFactory::createAnnotation(
        AnnotationToolType::pencil, {0, 0}, {50, 50}, {{0, 0}, {50, 50}}, Qt::red, 3);
    ASSERT_TRUE(stroke);
    // Added straight to the state, not drawn, so that the clear button has something to remove.
    f.state.appendAnnotation(*stroke, AnnotationToolType::pencil);
    QTest::mouseClick(view.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(f.state.annotations().empty());
}

TEST(AnnotationPopover, ShowsWithThePenOnlyAndRendersInBothAppearances) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const bool dark = scheme == ColorScheme::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        // A fresh state for each appearance, so the pen starts off again and the hidden window can
        // be checked both times.
        PopoverFixture f;
        RecordingAnnotationToolbarWindow window(f.state, {scheme, true});
        // Gives a window that wrongly shows itself the chance to do so before the check.
        QCoreApplication::processEvents();
        EXPECT_FALSE(window.isVisible());
        f.state.setAnnotationEnabled(true);
        QCoreApplication::processEvents();
        ASSERT_TRUE(window.isVisible());
        // 8 points taller than its content; without a bar the arrow is on top, over the content.
        const QSize content = window.contentView()->size();
        EXPECT_EQ(window.height(), content.height() + 8);
        EXPECT_EQ(window.width(), content.width());
        EXPECT_EQ(window.arrowEdge(), PopoverEdge::top);
        // The extra 8 points are the arrow's strip, so the content starts right under it.
        EXPECT_EQ(window.contentView()->y(), 8);

        f.state.setSelectedTool(AnnotationToolType::pencil);
        f.state.setShortcutModeActive(true);
        QTest::qWait(250); // the badges' 0.15 s
        EXPECT_EQ(window.contentView()->badgeProgress(), 1);
        // A format with alpha is needed to tell clear pixels from painted ones.
        const QImage image = window.render().convertToFormat(QImage::Format_ARGB32);
        ViewRendering::saveArtifact(image, dark ? "annotation-popover-dark" : "annotation-popover-light");
        const double dpr = image.devicePixelRatio();
        // Takes positions in points and scales them to image pixels, so the checks hold at other
        // display scales as well.
        const auto at = [&](double x, double y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
        // The body in its appearance, the arrow above its middle, clear beside the arrow and corners.
        const QColor body = at(window.width() - 60, window.height() - 3);
        EXPECT_EQ(body.alpha(), 255);
        EXPECT_EQ(dark ? body.lightness() < 80 : body.lightness() > 230, true) << body.name().toStdString();
        // y 5 lies in the 8 point arrow strip: painted in the middle, clear 30 points to the left.
        // The point (0.5, 8.5) is in the body's first row, where the rounded corner cuts it away.
        EXPECT_EQ(at(window.width() / 2.0, 5).alpha(), 255);
        EXPECT_EQ(at(window.width() / 2.0 - 30, 3).alpha(), 0);
        EXPECT_EQ(at(0.5, 8.5).alpha(), 0);
        // The pencil's "P" badge in the accent colour at the button's lower right.
        const QRect pencil =
            window.contentView()->toolButton(AnnotationToolType::pencil)->geometry().translated(0, 8);
        // The scan covers 15 by 13 points and runs 4 past the button's right and bottom edges. It
        // asks for more than 20 matches out of 195, so smoothing at the badge's edge does not
        // decide the result.
        int accent = 0;
        for (int y = pencil.bottom() - 8; y <= pencil.bottom() + 4; ++y)
            for (int x = pencil.right() - 10; x <= pencil.right() + 4; ++x)
                if (const QColor c = at(x + 0.5, y + 0.5); c.blue() > 180 && c.red() < 120)
                    ++accent;
        EXPECT_GT(accent, 20);

        f.state.setAnnotationEnabled(false);
        QCoreApplication::processEvents();
        EXPECT_FALSE(window.isVisible());
    }
}
