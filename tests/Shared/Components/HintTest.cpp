/*
 * Checks hints shown in a popover while the pointer is on a view or on an icon beside it. hint()
 * attaches a modifier to the widget, the modifier creates the popover on the first hover, and
 * enter, leave, Escape or a click elsewhere changes its state. The tests place hinted widgets in
 * one real window, send pointer events straight to them and then look at the modifier, the
 * geometry and the drawn pixels.
 */
#include "Shared/Components/TooltipView.h"

#include "support/ViewRendering.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

using namespace ViewRendering;

namespace {

// Gives each test a fresh window with a row layout. Widgets added to the layout become children of
// the window and are deleted with it, so tests create them with new and never delete them.
class HintTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 300, 120);
        layout = new QHBoxLayout(window.get());
    }
    void TearDown() override { window.reset(); }

    // The popover's place is worked out from global coordinates, so the window has to be on screen
    // before a test hovers. A failed ASSERT leaves this helper only, not the test that called it.
    void show() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Sends the event straight to the widget, so the real pointer's position does not matter.
    // sendEvent() returns after the event is handled, so the result can be checked on the next
    // line.
    static void enter(QWidget* w) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(w->mapToGlobal(QPoint(2, 2))));
        QApplication::sendEvent(w, &event);
    }
    static void leave(QWidget* w) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(w, &event);
    }
    // Counts pixels darker than a lightness of 120, which takes in black text but not a light
    // background.
    static int darkPixels(const QImage& img, const QRect& area) {
        return countPixels(img, area, [](const QColor& c) { return c.lightness() < 120; });
    }

    // Declared before the window, so it is in place when the window is built and still there when
    // the window is destroyed.
    ScopedTestPalette palette;
    std::unique_ptr<QWidget> window;
    // Owned by the window; it is not to be deleted here.
    QHBoxLayout* layout = nullptr;
};

} // namespace

TEST_F(HintTest, PopoverContentWrapsAt260PointsWithItsMargins) {
    HintPopoverContent shortText(QStringLiteral("Saved as PNG."));
    const QSize small = shortText.sizeHint();
    EXPECT_LT(small.width(), 120);
    EXPECT_GT(small.width(), 20);

    HintPopoverContent longText(
        QStringLiteral("When this is on, every capture is copied to the clipboard as soon as "
                       "it is taken, and the file is still saved in the chosen folder."));
    const QSize wide = longText.sizeHint();
    // 260 is the limit for the whole content, margins included. The lower bound of 200 shows that
    // the text fills the width before it wraps.
    EXPECT_LE(wide.width(), 260);
    EXPECT_GT(wide.width(), 200);
    EXPECT_GT(wide.height(), small.height() + 20); // several lines

    HintPopoverContent empty{QString()};
    // With no text only the margins remain: 10 + 10 across and 6 + 6 down.
    EXPECT_EQ(empty.sizeHint(), QSize(20, 12));

    longText.resize(wide);
    // The content is drawn on a host that fills its own background, which gives the pixel counts
    // below a plain ground.
    QWidget host;
    host.setAutoFillBackground(true);
    longText.setParent(&host);
    host.resize(wide);
    const QImage img = grab(host);
    // longText lives on the stack, and host, declared later, is destroyed first. Without this line
    // host would delete it as a child, and it would then be destroyed a second time.
    longText.setParent(nullptr);
    saveArtifact(img, QStringLiteral("hint-content-wrapped"));
    // Text in the primary (black) colour, inside 10 by 6 point margins.
    EXPECT_GT(darkPixels(img, QRect(10, 6, wide.width() - 20, wide.height() - 12)), 200);
    // The strips are one pixel narrower than the margins, 9 for 10 and 5 for 6, so a soft glyph
    // edge at the border of the text does not count.
    EXPECT_EQ(darkPixels(img, QRect(0, 0, 9, wide.height())), 0);
    EXPECT_EQ(darkPixels(img, QRect(0, 0, wide.width(), 5)), 0);
    EXPECT_EQ(darkPixels(img, QRect(wide.width() - 9, 0, 9, wide.height())), 0);
}

TEST_F(HintTest, InlineHintOpensBelowTheViewWhileThePointerIsOnIt) {
    auto* button = new QLabel(QStringLiteral("Capture delay"));
    QWidget* hinted = hint(button, QStringLiteral("Waits before the capture starts."), HintVariant::inline_);
    // The inline variant returns the view itself, with no wrapper, so the view can go into a
    // layout as before.
    EXPECT_EQ(hinted, button);
    layout->addWidget(hinted);
    show();
    HintModifier* modifier = hintModifier(hinted);
    ASSERT_NE(modifier, nullptr);
    EXPECT_FALSE(modifier->isHovering());
    // There is no popover until the first hover.
    EXPECT_EQ(modifier->popover(), nullptr);

    enter(button);
    ASSERT_TRUE(modifier->isHovering());
    HintPopover* popover = modifier->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    // The arrow's tip is on the middle of the view's bottom edge.
    const QPoint bottomMiddle = button->mapToGlobal(QPoint(button->width() / 2, button->height()));
    EXPECT_TRUE(popover->opensBelow());
    EXPECT_EQ(popover->geometry().top(), bottomMiddle.y());
    EXPECT_NEAR(popover->geometry().center().x(), bottomMiddle.x(), 1);
    // The arrow's height comes on top of the content's height, so text starts only below
    // kArrowHeight plus the top margin, as the pixel check further down assumes.
    EXPECT_EQ(popover->height(), popover->content()->sizeHint().height() + HintPopover::kArrowHeight);

    const QImage img = grab(*popover);
    saveArtifact(img, QStringLiteral("hint-popover"));
    EXPECT_GT(darkPixels(img, QRect(10, HintPopover::kArrowHeight + 6, img.width() - 20, img.height() - 20)),
              50);
    // Above the bubble beside the arrow there is no bubble (the window is cut to its shape).
    EXPECT_FALSE(popover->mask().contains(QPoint(1, 1)));
    // Two pixels below the tip, in the middle, the mask holds the arrow, while the corner at (1,
    // 1) lies outside it.
    EXPECT_TRUE(popover->mask().contains(QPoint(img.width() / 2, 2)));

    leave(button);
    EXPECT_FALSE(modifier->isHovering());
    // The popover is hidden and not deleted on leave, so the pointer is still good here.
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(HintTest, IconHintOpensOnlyFromTheIconAfterTheView) {
    auto* title = new QLabel(QStringLiteral("Show cursor"));
    QWidget* row = hint(title, QStringLiteral("Draws the pointer into captures."), HintVariant::icon);
    // The icon variant wraps the view and the icon in a new row widget, so it is the row that goes
    // into the layout and carries the modifier.
    ASSERT_NE(row, title);
    layout->addWidget(row);
    show();
    auto* icon = row->findChild<HintIconView*>();
    ASSERT_NE(icon, nullptr);
    HintModifier* modifier = hintModifier(row);
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->hoverTarget(), icon);

    // 4 points after the view at its natural width, centred on it.
    EXPECT_EQ(title->width(), title->sizeHint().width());
    // QRect::right() is the last column inside the rectangle, so + 1 gives the first column after
    // the title and + 4 is the gap.
    EXPECT_EQ(icon->geometry().left(), title->geometry().right() + 1 + 4);
    EXPECT_NEAR(icon->geometry().center().y(), title->geometry().center().y(), 1);

    const QImage img = grab(*row);
    saveArtifact(img, QStringLiteral("hint-icon-row"));
    // The icon is drawn in the secondary colour: grey, not black.
    const QRect iconArea = icon->geometry();
    EXPECT_GT(countPixels(img, iconArea, [](const QColor& c) { return c.lightness() < 200; }), 8);
    // The two counts work together: more than 8 pixels are darker than 200, so something is drawn,
    // and none is darker than 60, so it is not black.
    EXPECT_EQ(countPixels(img, iconArea, [](const QColor& c) { return c.lightness() < 60; }), 0);

    // Hovering the title does nothing in this variant; not even a popover is created.
    enter(title);
    EXPECT_FALSE(modifier->isHovering());
    EXPECT_EQ(modifier->popover(), nullptr);

    enter(icon);
    EXPECT_TRUE(modifier->isHovering());
    EXPECT_TRUE(modifier->popover()->isVisible());
    leave(icon);
    EXPECT_FALSE(modifier->popover()->isVisible());
}

TEST_F(HintTest, EscapeOrAClickElsewhereClosesThePopover) {
    auto* label = new QLabel(QStringLiteral("Format"));
    auto* other = new QLabel(QStringLiteral("Elsewhere"));
    layout->addWidget(hint(label, QStringLiteral("PNG keeps every pixel."), HintVariant::inline_));
    layout->addWidget(other);
    show();
    // An inline hint keeps its modifier on the label itself, so the label is enough to find it.
    HintModifier* modifier = hintModifier(label);

    enter(label);
    ASSERT_TRUE(modifier->popover()->isVisible());
    // The key goes to the main window and not to the popover, so closing must work while the
    // window has the keyboard.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Escape ends the hover state too, although no leave event was sent.
    EXPECT_FALSE(modifier->isHovering());
    EXPECT_FALSE(modifier->popover()->isVisible());

    // The pointer enters again: open again.
    leave(label);
    enter(label);
    ASSERT_TRUE(modifier->popover()->isVisible());
    // The click lands on another widget in the same window, with the pointer still counted as on
    // the label.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(modifier->isHovering());
    EXPECT_FALSE(modifier->popover()->isVisible());
}

// An empty text does not switch the hint off. The popover opens at the size of its margins, 20 by
// 12, with the arrow's height added.
TEST_F(HintTest, AnEmptyHintStillOpensItsMargins) {
    auto* label = new QLabel(QStringLiteral("Empty"));
    layout->addWidget(hint(label, QString(), HintVariant::inline_));
    show();
    enter(label);
    HintPopover* popover = hintModifier(label)->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->size(), QSize(20, 12 + HintPopover::kArrowHeight));
    EXPECT_EQ(systemImage(HintIconStyle::info), QStringLiteral("info.circle"));
}
