/*
 * Draws the quick properties strip, the colour popover, loose swatches and the picker panel once
 * in a light and once in a dark palette. render() shows a widget, grabs its picture and saves it
 * if the environment names a folder; inkedPixels() then counts what stands out from the window
 * colour. The palette belongs to the whole application, so it is set before the widgets of a pass
 * are built and put back at the end. Surfaces without a count are drawn just for the saved
 * picture.
 */
#include "QuickPropertiesFixture.h"

#include "Features/Annotate/Components/QuickPropertiesColorControl.h"
#include "Features/Annotate/Components/QuickPropertiesColorPopover.h"
#include "Shared/Components/EditorKit/ColorSwatches.h"
#include "Shared/Components/EditorKit/CustomColorPickerPanel.h"
#include "Shared/Models/SystemColors.h"
#include "support/ViewRendering.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>

namespace {

// Saves the widget's drawing under $ZR_RENDER_DIR (when set) and returns it.
QImage render(QWidget& w, const QString& name) {
    // Makes the widget paint its palette's window colour, the background that inkedPixels()
    // compares with.
    w.setAutoFillBackground(true);
    w.show();
    // Layout and polishing run in the event loop; a grab before that could catch the widget
    // unfinished.
    QApplication::processEvents();
    const QImage image = ViewRendering::grab(w);
    if (const QByteArray out = qgetenv("ZR_RENDER_DIR"); !out.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(out)).filePath(name + QStringLiteral(".png")));
    return image;
}

// How many pixels differ clearly from the background colour.
int inkedPixels(const QImage& image, QColor background) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds up the differences of the three channels. A grey that is 20 off in each channel
            // sums to 60 and is not counted, one that is 21 off sums to 63 and is, so faint
            // shading does not pass for content.
            n += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                     std::abs(c.blue() - background.blue()) >
                 60;
        }
    return n;
}

} // namespace

// The strip in both densities, the popover with a draft and the panel, light and dark: written
// out for a person to look at, and checked to show something on every surface.
TEST_F(QuickPropertiesTest, RendersTheStripThePopoverAndThePanelInLightAndDark) {
    store.addFavorite(SystemColors::red(), ColorPaletteRole::annotationStroke);
    store.addFavorite(SystemColors::green(), ColorPaletteRole::annotationStroke);
    store.addFavorite(QColor(Qt::white), ColorPaletteRole::annotationStroke);
    // A colour of no preset, so the popover's palette has a custom entry to draw.
    store.addColor(QColor(120, 60, 200));
    for (const auto& [name, palette] :
         {std::pair{QStringLiteral("light"), ViewRendering::lightTestPalette()},
          std::pair{QStringLiteral("dark"), ViewRendering::darkTestPalette()}}) {
        SCOPED_TRACE(name.toStdString());
        QApplication::setPalette(palette);
        const QColor window = palette.color(QPalette::Window);
        // The dark pass starts with the selection and tool that the light pass left behind, so
        // both are set back here.
        state->document().setSelectedAnnotationIds({});
        state->toolStyle().setSelectedTool(AnnotationToolType::rectangle);
        {
            AnnotateQuickPropertiesBar bar(*state, store);
            bar.resize(900, 48);
            // Brings the strip up to date at once, without waiting for the event loop.
            bar.refreshNow();
            EXPECT_EQ(bar.density(), QuickPropertiesDensity::regular);
            EXPECT_GT(inkedPixels(render(bar, "quick-properties-regular-" + name), window), 500);
            state->toolStyle().setSelectedTool(AnnotationToolType::text);
            // The refresh comes before the resize, because the ideal width depends on the controls
            // that the text tool shows. At exactly its compact ideal width the strip has to choose
            // the compact density.
            bar.refreshNow();
            bar.resize(bar.idealWidth(QuickPropertiesDensity::compact), 48);
            EXPECT_EQ(bar.density(), QuickPropertiesDensity::compact);
            EXPECT_GT(inkedPixels(render(bar, "quick-properties-compact-" + name), window), 500);
            // With an item selected the strip shows that item's properties and not the tool's. The
            // arrow stays in the document, so the dark pass adds a second one.
            select({quickItem(AnnotationType::Arrow{
                ArrowGeometry({10, 10}, {200, 60}, ArrowStyle::curvedRight, ArrowBendDirection::primary,
                              std::nullopt, ArrowType::classic)})});
            bar.resize(1200, 48);
            bar.refreshNow();
            render(bar, "quick-properties-arrow-" + name);
            // Without clearing the selection, the arrow would still decide what the strip shows
            // for the selection tool.
            state->document().setSelectedAnnotationIds({});
            state->toolStyle().setSelectedTool(AnnotationToolType::selection);
            bar.refreshNow();
            render(bar, "quick-properties-selection-" + name);
        }
        QColor selected = SystemColors::green();
        QuickPropertiesColorPopover popover(QStringLiteral("Color"), bindingTo(selected),
                                            AnnotateQuickPropertiesBar::strokeColors(),
                                            ColorPaletteRole::annotationStroke, store, [] {});
        EXPECT_GT(inkedPixels(render(popover, "quick-properties-popover-" + name), window), 500);
        // The same popover is drawn a second time, now with the picker panel open in it.
        popover.beginCustomColorDraft();
        render(popover, "quick-properties-popover-draft-" + name);
        // Covers the clear colour as the current selection, which the stroke popover above does
        // not have.
        QColor fill = Qt::transparent;
        QuickPropertiesColorPopover empty(QStringLiteral("Fill"), bindingTo(fill),
                                          AnnotateQuickPropertiesBar::fillColors(),
                                          ColorPaletteRole::annotationFill, store, [] {});
        render(empty, "quick-properties-popover-fill-" + name);
        QWidget grid;
        auto* cells = new QHBoxLayout(&grid);
        cells->addWidget(new ColorSwatchButton(SystemColors::red(), true, 24, {}, {}));
        cells->addWidget(new ColorSwatchButton(SystemColors::green(), false, 24, [] {}, {}));
        cells->addWidget(new ColorSwatchButton(Qt::transparent, false, 24, {}, {}));
        // With nullopt in place of a size the swatch has none of its own, so the test fixes it at
        // 34 pixels, larger than its 24 pixel neighbours.
        auto* flexible = new ColorSwatchButton(SystemColors::purple(), false, std::nullopt, [] {}, {});
        flexible->setFixedSize(34, 34);
        cells->addWidget(flexible);
        QColor gridSelected = SystemColors::red(), gridDraft = SystemColors::red();
        cells->addWidget(
            new CustomColorPickerControl(bindingTo(gridSelected), bindingTo(gridDraft), 24, store));
        render(grid, "quick-properties-swatches-" + name);
        QColor draft = SystemColors::blue();
        CustomColorPickerPanel panel(
            bindingTo(selected), bindingTo(draft), [] {}, [] {});
        panel.resize(176, 190);
        // The threshold is higher than the 500 used above, since the panel's colour field covers
        // much of its 176 by 190 pixels.
        EXPECT_GT(inkedPixels(render(panel, "quick-properties-picker-" + name), window), 2000);
    }
    // A default-constructed palette removes the override, so later tests in the same process do
    // not inherit the dark look.
    QApplication::setPalette(QPalette());
}
