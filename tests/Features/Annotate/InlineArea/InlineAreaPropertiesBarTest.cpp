/*
 * Checks the bar of drawing properties by clicking and typing in it and then reading the drawing
 * state it writes to. Bars are built straight on the state of a session that already has a
 * selection, so no root view or panel is needed. The kind given to a bar decides which controls it
 * has and which value they change, while the state is shared, so what one bar writes stays visible
 * to the next. The remaining tests cover the caret's shape and anchor, the size of each kind in
 * both colour schemes, and the keyboard steps of the sliders.
 */
#include "InlineAreaSessionFixture.h"

#include "Features/Annotate/InlineArea/InlineAreaAnnotateRootView.h"
#include "Features/Annotate/InlineArea/InlineAreaPropertiesBar.h"
#include "Features/Annotate/InlineArea/InlineAreaPropertyControls.h"
#include "Shared/Components/EditorKit/SidebarSlider.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"
#include "support/SliderKeyTable.h"
#include "support/ViewRendering.h"

#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <functional>

class InlineAreaPropertiesBarTest : public InlineAreaSessionTest {
protected:
    // Members are initialised in the order they are declared. The base fixture that annotating()
    // relies on is complete by then, and the state reference below is bound through this session,
    // so the two must keep their order.
    std::unique_ptr<InlineAreaAnnotateSession> session = annotating();
    AnnotateState& state = session->state();

    // The drag leaves a selection 300 wide and 200 high, which takes the session out of selecting
    // and into annotating.
    std::unique_ptr<InlineAreaAnnotateSession> annotating() {
        auto s = makeSession();
        drag(*s, {100, 100}, {400, 300});
        return s;
    }
};

TEST_F(InlineAreaPropertiesBarTest, SwatchesAndDotsWriteTheDrawing) {
    state.activateTool(AnnotationToolType::rectangle);
    InlineAreaPropertiesBar bar(state, AnnotateQuorPropertiesKind::shape, 40, InlineAreaEdge::top, false,
                                InlineAreaEdge::bottom, ColorScheme::light);
    ASSERT_EQ(bar.swatches().size(), 7);
    QTest::mouseClick(bar.swatches()[3], Qt::LeftButton); // blue
    EXPECT_EQ(state.quorColor(), AnnotateQuorColor::blue);
    EXPECT_TRUE(bar.swatches()[3]->isMarked());
    EXPECT_FALSE(bar.swatches()[0]->isMarked());
    ASSERT_EQ(bar.buttons().size(), 3);
    EXPECT_EQ(bar.buttons()[0]->width(), 28); // 24 asked, 28 at least
    // The dots run from small to large, so the last one is large. The tag bar below needs this
    // value to tell its own writes apart.
    QTest::mouseClick(bar.buttons()[2], Qt::LeftButton);
    EXPECT_EQ(state.quorThickness(), AnnotateQuorThickness::large);

    // A tag bar shows the same dots but writes the tag size.
    InlineAreaPropertiesBar tags(state, AnnotateQuorPropertiesKind::tag, 40, InlineAreaEdge::top, false,
                                 InlineAreaEdge::bottom, ColorScheme::light);
    // Small is picked on purpose: the thickness is still large from the click above, so a bar that
    // wrote to the wrong property would show up in one of the two checks.
    QTest::mouseClick(tags.buttons()[0], Qt::LeftButton);
    EXPECT_EQ(state.quorTagSize(), AnnotateQuorThickness::small);
    EXPECT_EQ(state.quorThickness(), AnnotateQuorThickness::large);
}

TEST_F(InlineAreaPropertiesBarTest, TextBarStylesAndFontSizes) {
    state.activateTool(AnnotationToolType::text);
    InlineAreaPropertiesBar bar(state, AnnotateQuorPropertiesKind::text, 40, InlineAreaEdge::top, false,
                                InlineAreaEdge::bottom, ColorScheme::light);
    bar.show();
    QTest::mouseClick(bar.buttons()[2], Qt::LeftButton);
    EXPECT_EQ(state.quorTextStyle(), AnnotateQuorTextStyle::outline);
    EXPECT_TRUE(bar.buttons()[2]->isSelected());

    // A size need not be a whole number. The face shows it rounded, and the same rounding chooses
    // the row to highlight, so 15.6 reads as 16 and marks row 16.
    EXPECT_EQ(InlineAreaFontSizeCombo::faceText(15.6), "16");
    EXPECT_EQ(InlineAreaFontSizeCombo::highlightedSize(15.6), 16);
    // A size that matches no row highlights nothing, not the nearest row.
    EXPECT_EQ(InlineAreaFontSizeCombo::highlightedSize(72), std::nullopt);
    auto* combo = bar.fontSizeCombo();
    QTest::mouseClick(combo, Qt::LeftButton);
    ASSERT_TRUE(combo->isOpen());
    // Downward the menu starts 4 points below the 26-point face.
    EXPECT_EQ(combo->menu()->y(), combo->mapTo(&bar, QPoint(0, 0)).y() + 30);
    // The rows are found as child buttons in the order they were added, so the index used below
    // depends on the order of the sizes in the menu.
    auto rows = combo->menu()->findChildren<QAbstractButton*>();
    ASSERT_EQ(rows.size(), 9);
    QTest::mouseClick(rows[5], Qt::LeftButton); // 24
    EXPECT_DOUBLE_EQ(state.quorFontSize(), 24);
    // Choosing a row both writes the size and closes the menu.
    EXPECT_FALSE(combo->isOpen());
}

TEST_F(InlineAreaPropertiesBarTest, WatermarkFieldKeepsTwentyCharacters) {
    state.activateTool(AnnotationToolType::watermark);
    InlineAreaPropertiesBar bar(state, AnnotateQuorPropertiesKind::watermark, 40, InlineAreaEdge::top, false,
                                InlineAreaEdge::bottom, ColorScheme::light);
    auto* field = bar.watermarkField();
    EXPECT_EQ(field->placeholderText(), "Enter up to 20 characters");
    field->setFocus();
    field->selectAll(); // typing replaces the remembered text
    // 25 letters are typed, a to y. The first 20 end at t, and the last five must reach neither
    // the field nor the drawing.
    QTest::keyClicks(field, QStringLiteral("abcdefghijklmnopqrstuvwxy"));
    EXPECT_EQ(state.quorWatermarkText(), QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_EQ(field->text(), QStringLiteral("abcdefghijklmnopqrst"));
}

TEST_F(InlineAreaPropertiesBarTest, CaretPointsOutOfItsEdge) {
    // The rectangle starts at y 6 to leave room for the caret above it.
    const QRectF r(0, 6, 320, 40);
    const auto up = InlineAreaCaretShape::path(r, 100, InlineAreaEdge::top);
    // The caret is 12 wide and centred on x 100, so it starts at 94. It is 7 high: 6 points
    // outside the bar and 1 inside, so that the two shapes overlap.
    EXPECT_EQ(up.boundingRect(), QRectF(94, 0, 12, 7));
    const auto down = InlineAreaCaretShape::path(QRectF(0, 0, 320, 40), 0, InlineAreaEdge::bottom);
    // The same overlap at the bottom edge: the caret starts at 40 - 1 = 39 and ends at 46. Centred
    // on x 0 it reaches from -6 to 6, since the path does not push it back inside.
    EXPECT_EQ(down.boundingRect(), QRectF(-6, 39, 12, 7)); // half of it outside the bar
}

TEST_F(InlineAreaPropertiesBarTest, CaretAnchorsOnTheToolOrTheSelection) {
    using K = AnnotateQuorPropertiesKind;
    // While a drawing tool is active the caret belongs under that tool, here the oval.
    state.activateTool(AnnotationToolType::oval);
    EXPECT_EQ(InlineAreaAnnotateRootView::propertiesAnchorTool(state, K::shape), AnnotationToolType::oval);
    state.activateTool(AnnotationToolType::selection);
    // With the selection tool the kind alone has to name a button. Rectangle and oval both lead to
    // the shape kind, so it gives no answer, whereas mosaic and highlight each resolve to a single
    // tool.
    EXPECT_EQ(InlineAreaAnnotateRootView::propertiesAnchorTool(state, K::shape), std::nullopt);
    EXPECT_EQ(InlineAreaAnnotateRootView::propertiesAnchorTool(state, K::mosaic), AnnotationToolType::blur);
    EXPECT_EQ(InlineAreaAnnotateRootView::propertiesAnchorTool(state, K::highlight),
              AnnotationToolType::highlighter);
}

TEST_F(InlineAreaPropertiesBarTest, RendersEveryKindInLightAndDark) {
    struct Kind {
        AnnotateQuorPropertiesKind kind;
        AnnotationToolType tool;
        const char* name;
    };
    // Shape has to come before text, because the width check on the text bar compares against the
    // width noted for shape.
    const Kind kinds[] = {
        {AnnotateQuorPropertiesKind::shape, AnnotationToolType::rectangle, "shape"},
        {AnnotateQuorPropertiesKind::text, AnnotationToolType::text, "text"},
        {AnnotateQuorPropertiesKind::tag, AnnotationToolType::tag, "tag"},
        {AnnotateQuorPropertiesKind::mosaic, AnnotationToolType::blur, "mosaic"},
        {AnnotateQuorPropertiesKind::highlight, AnnotationToolType::highlighter, "highlight"},
        {AnnotateQuorPropertiesKind::watermark, AnnotationToolType::watermark, "watermark"},
    };
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const char* schemeName = scheme == ColorScheme::dark ? "dark" : "light";
        // Six rows of 60 and a margin of 10 give a height of 370. The last bar is drawn at y 310
        // and, being 46 high, ends at 356.
        QImage sheet(760, 6 * 60 + 10, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(scheme == ColorScheme::dark ? QColor(40, 44, 52) : QColor(220, 226, 235));
        QPainter p(&sheet);
        int y = 10;
        int shapeWidth = 0;
        for (const auto& k : kinds) {
            state.activateTool(k.tool);
            // A new bar is built for each kind, after its tool has been activated, so no layout is
            // carried over from the row before.
            InlineAreaPropertiesBar bar(state, k.kind, 40, InlineAreaEdge::top, false, InlineAreaEdge::bottom,
                                        scheme);
            if (k.kind == AnnotateQuorPropertiesKind::shape)
                shapeWidth = bar.width();
            if (k.kind == AnnotateQuorPropertiesKind::text) {
                EXPECT_GT(bar.width(), shapeWidth); // each kind has its own width
            }
            // 40 for the bar itself and 6 for the part of the caret that stands outside it.
            EXPECT_EQ(bar.height(), 46);
            p.drawImage(10, y, ViewRendering::grab(bar));
            y += 60;
        }
        // Painting is finished before the sheet is handed on to be saved.
        p.end();
        ViewRendering::saveArtifact(sheet, QStringLiteral("inline-area-properties-%1").arg(schemeName));
    }
}

// The keys move blur intensity and opacity one unit as the side columns show them (a level, a
// percent), Page Up and Down ten, and a screen reader hears the value, not the position.
TEST_F(InlineAreaPropertiesBarTest, SliderKeysStepOneShownUnit) {
    // Gathers what the shared key check needs for one bar. The returned case keeps a plain pointer
    // to the bar's slider, so the bar must live for as long as the case is used.
    const auto barCase = [](const char* name, InlineAreaPropertiesBar& bar, double start, double unit,
                            double minimum, double maximum, std::function<void(double)> set,
                            std::function<double()> stored) {
        // The step size tells the two scales apart: opacity steps by 0.01 and is shown as a
        // percentage, intensity steps by 1 and is shown as it is.
        const bool percent = unit < 1;
        SidebarSlider* slider = bar.slider();
        return SliderKeyCase{name,
                             slider,
                             start,
                             unit,
                             minimum,
                             maximum,
                             std::move(set),
                             std::move(stored),
                             [slider] { return slider->accessibleDescription(); },
                             [percent](double v) {
                                 // Rounded and not cut off, because a product such as 0.29 * 100
                                 // comes out just below 29 in floating point and would otherwise
                                 // be read as 28.
                                 return percent ? L10n::PreferencesQuickAccess::percentValue(
                                                      int(std::lround(v * 100)))
                                                : QString::number(std::lround(v));
                             },
                             percent ? 100.0 : 1.0,
                             {}};
    };
    // The three bars are named variables and not temporaries, since the cases in the loop point
    // into them.
    InlineAreaPropertiesBar mosaic(state, AnnotateQuorPropertiesKind::mosaic, 40, InlineAreaEdge::top, false,
                                   InlineAreaEdge::bottom, ColorScheme::light);
    InlineAreaPropertiesBar highlight(state, AnnotateQuorPropertiesKind::highlight, 40, InlineAreaEdge::top,
                                      false, InlineAreaEdge::bottom, ColorScheme::light);
    InlineAreaPropertiesBar watermark(state, AnnotateQuorPropertiesKind::watermark, 40, InlineAreaEdge::top,
                                      false, InlineAreaEdge::bottom, ColorScheme::light);
    // Ten levels down from 10 would give 0, below the minimum of 1, and ten up gives exactly the
    // maximum of 20. For opacity a step takes 0.30 to 0.31, and ten steps take it to 0.40.
    for (const SliderKeyCase& c : {barCase(
                                       "blur intensity", mosaic, 10, 1, 1, 20,
                                       [&](double v) { state.setQuorMosaicIntensity(v, false); },
                                       [&] { return state.quorMosaicIntensity(); }),
                                   barCase(
                                       "highlight opacity", highlight, 0.3, 0.01, 0.1, 0.65,
                                       [&](double v) { state.setQuorHighlightOpacity(v, false); },
                                       [&] { return state.quorHighlightOpacity(); }),
                                   barCase(
                                       "watermark opacity", watermark, 0.3, 0.01, 0.1, 0.65,
                                       [&](double v) { state.setQuorWatermarkOpacity(v, false); },
                                       [&] { return state.quorWatermarkOpacity(); })})
        expectKeysStepOneShownUnit(c);
}
