/*
 * Drives the inline toolbar and the selection's resize arithmetic, and compares the results with
 * fixed points, colours and session state. The toolbar tests share a fixture that makes a session
 * and drags over it before the test body builds a deck or a single button. Clicks go to the
 * widgets, while the outcome is read back from the session's state, the button's own look or the
 * results list. The resize test needs no session, since it passes plain rectangles to functions.
 */
#include "InlineAreaSessionFixture.h"

#include "Features/Annotate/InlineArea/InlineAreaControlDeck.h"
#include "Features/Annotate/InlineArea/InlineAreaDragger.h"
#include "Features/Annotate/InlineArea/InlineAreaResizeHandle.h"
#include "Features/Annotate/InlineArea/InlineAreaToolbarButton.h"
#include "Features/Annotate/InlineArea/InlineAreaTooltip.h"
#include "Shared/Styles/QuorScreenshotTheme.h"
#include "support/ViewRendering.h"

#include <QPainter>
#include <QTest>

class InlineAreaToolbarTest : public InlineAreaSessionTest {
protected:
    // The initialiser runs after the base fixture is constructed, which the makeSession() call
    // relies on. gtest builds a new fixture for each test, so no tool choice or undo step carries
    // over.
    std::unique_ptr<InlineAreaAnnotateSession> session = annotating();

    std::unique_ptr<InlineAreaAnnotateSession> annotating() {
        auto s = makeSession();
        drag(*s, {100, 100}, {400, 300});
        return s;
    }
};

TEST_F(InlineAreaToolbarTest, DeckHasItsNaturalWidthAndReportsToolCentres) {
    InlineAreaControlDeck deck(*session, ColorScheme::light, InlineAreaEdge::top);
    EXPECT_EQ(deck.width(), 738);
    EXPECT_EQ(deck.height(), 40);
    // The helper works without a widget, so this ties its arithmetic to the width the deck really
    // takes.
    EXPECT_DOUBLE_EQ(InlineAreaToolbarItems::toolbarWidth(InlineAreaToolbarItems::buttonCount, 2), 738);
    const auto centers = deck.toolCenters();
    EXPECT_DOUBLE_EQ(centers.value(AnnotationToolType::rectangle), 44); // 4 + 20 + 4 + 16
    EXPECT_EQ(centers.size(), 10);
    EXPECT_LT(centers.value(AnnotationToolType::tag), centers.value(AnnotationToolType::blur));
}

TEST_F(InlineAreaToolbarTest, ToolButtonsToggleAndFollowTheSelectedTool) {
    InlineAreaControlDeck deck(*session, ColorScheme::light, InlineAreaEdge::top);
    auto* arrow = deck.button(AnnotationToolType::arrow);
    QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_EQ(session->state().toolStyle().selectedTool(), AnnotationToolType::arrow);
    EXPECT_TRUE(arrow->isSelected());
    QTest::mouseClick(arrow, Qt::LeftButton); // again: back to the selection tool
    EXPECT_EQ(session->state().toolStyle().selectedTool(), AnnotationToolType::selection);
    EXPECT_FALSE(arrow->isSelected());
    // A tool the deck does not show highlights nothing.
    session->state().toolStyle().setSelectedTool(AnnotationToolType::filledRectangle);
    for (auto tool : InlineAreaToolbarItems::drawingTools)
        EXPECT_FALSE(deck.button(tool)->isSelected());
}

TEST_F(InlineAreaToolbarTest, UndoIsDisabledUntilThereIsSomethingToUndo) {
    InlineAreaControlDeck deck(*session, ColorScheme::dark, InlineAreaEdge::top);
    auto* undo = deck.button(InlineAreaToolbarAction::undo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->iconColor(), QuorScreenshotTheme::iconDisabled(ColorScheme::dark));
    EXPECT_EQ(undo->backgroundColor(), QColor(Qt::transparent));
    // The snapshot is taken before the rectangle is added, so undo returns to the empty document.
    // Saved afterwards, it would hold the rectangle and the check for no annotations would fail.
    session->state().saveState();
    session->state().document().addAnnotation(
        {QUuid::createUuid(), AnnotationType::Rectangle{}, QRectF(10, 10, 20, 20), AnnotationProperties{}});
    EXPECT_TRUE(undo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_TRUE(session->state().document().annotations().isEmpty());
    // The one snapshot is used up, so the same button has to go back to disabled without being
    // rebuilt.
    EXPECT_FALSE(undo->isEnabled());

    // Quitting ends in one cancelled error in results. The count is asserted first because
    // results[0] on an empty list would be undefined.
    QTest::mouseClick(deck.button(InlineAreaToolbarAction::quit), Qt::LeftButton);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].error(), CaptureError::cancelled());
}

TEST_F(InlineAreaToolbarTest, TooltipShowsAfterResting) {
    QWidget host;
    host.resize(400, 200);
    InlineAreaToolbarButton button(InlineAreaToolbarItems::icon(AnnotationToolType::oval),
                                   InlineAreaToolbarItems::tooltip(AnnotationToolType::oval),
                                   InlineAreaEdge::top, ColorScheme::light, &host);
    button.move(100, 100); // the host stays hidden, so that no real pointer enters the button
    auto& tip = button.tooltip();
    tip.hoverChanged(true);
    tip.hoverChanged(false); // left before 0.4 s: nothing
    // Waits past the full delay, so that a reveal still pending from the first hover would have
    // shown by now.
    QTest::qWait(InlineAreaTooltip::revealDelayMs + 100);
    EXPECT_FALSE(tip.isShown());
    tip.hoverChanged(true);
    // At the delay, or later on a loaded machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isShown(); }, InlineAreaTooltip::revealDelayMs + 5000));
    // QRect::bottom() is top + height - 1, hence the + 1: the bubble's lower edge lies at 92 while
    // bottom() returns 91.
    EXPECT_EQ(tip.bubble()->geometry().bottom() + 1, 100 - 8); // 8 points over the button
    tip.hoverChanged(false);
    EXPECT_FALSE(tip.isShown());
    tip.setEdge(InlineAreaEdge::bottom);
    tip.hoverChanged(true);
    // At the delay, or later on a loaded machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isShown(); }, InlineAreaTooltip::revealDelayMs + 5000));
    // The button spans 100 to 132, so with the edge turned to bottom the bubble starts at 140.
    EXPECT_EQ(tip.bubble()->geometry().top(), 132 + 8);
}

TEST_F(InlineAreaToolbarTest, RendersInLightAndDark) {
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget backdrop;
        backdrop.resize(780, 120);
        backdrop.setAutoFillBackground(true);
        QPalette p;
        p.setColor(QPalette::Window,
                   scheme == ColorScheme::dark ? QColor(40, 44, 52) : QColor(220, 226, 235));
        backdrop.setPalette(p);
        // Declared after its parent, so it is destroyed first and detaches itself; in the other
        // order the backdrop would try to delete an object on the stack.
        InlineAreaControlDeck deck(*session, scheme, InlineAreaEdge::top, &backdrop);
        // Centres the 738 x 40 deck: (780 - 738) / 2 = 21 and (120 - 40) / 2 = 40. The sample
        // points below add the same 21.
        deck.move(21, 40);
        session->state().activateTool(AnnotationToolType::arrow);
        const QImage image = ViewRendering::grab(backdrop);
        ViewRendering::saveArtifact(image, scheme == ColorScheme::dark ? "inline-area-toolbar-dark"
                                                                       : "inline-area-toolbar-light");
        // The selected arrow button carries the selected background; its neighbour does not.
        const int arrow = 21 + int(deck.toolCenters().value(AnnotationToolType::arrow));
        const int line = 21 + int(deck.toolCenters().value(AnnotationToolType::line));
        // Row 60 is the deck's middle, 40 + 20. Twelve points left of a centre is still inside the
        // 32 point button, 4 points from its left edge.
        EXPECT_NE(image.pixelColor(arrow - 12, 60), image.pixelColor(line - 12, 60));
        // Both passes share the session, so the tool is put back for the dark pass to start from
        // the same state.
        session->state().activateTool(AnnotationToolType::selection);
    }
}

// Each case starts again from r, which spans 100 to 300 across and 100 to 200 down. For the left
// handle, 100 + 500 = 600 is limited to 300 - 24 = 276; for the bottom one, 200 + 900 = 1100 is
// limited to 500, which gives a height of 400.
TEST(InlineAreaResizeHandles, HandlesMoveTheirSidesWithinLimits) {
    const QRectF r(100, 100, 200, 100);
    const QSizeF desktop(1000, 500);
    using H = InlineAreaResizeHandle;
    struct Case {
        H handle;
        QPointF translation;
        QRectF expected;
    };
    const Case cases[] = {
        {H::left, {500, 0}, {276, 100, 24, 100}},     // stops 24 points short of the right edge
        {H::bottom, {0, 900}, {100, 100, 200, 400}},  // stops at the desktop's bottom
        {H::topLeft, {-50, -30}, {50, 70, 250, 130}}, // a corner moves both its sides
        {H::topRight, {-300, 0}, {100, 100, 24, 100}}, {H::top, {0, -500}, {100, 0, 200, 200}},
        {H::right, {5000, 40}, {100, 100, 900, 100}}, // an edge handle changes one side only
    };
    for (const auto& c : cases)
        EXPECT_EQ(InlineAreaResizeHandles::resizedSelectionRect(r, c.handle, c.translation, desktop),
                  c.expected)
            << int(c.handle);
    // y grows downwards here, so the bottom is 100 + 100 = 200.
    EXPECT_EQ(InlineAreaResizeHandles::position(H::bottomLeft, r), QPointF(100, 200));
}
