/*
 * Fills a tile grid with colour swatches and keeps their selection marks in step with a bound
 * optional colour. rebuild() makes the swatches anew, at construction and whenever the store
 * reports changed custom colours, while refresh() only re-marks those already there. A click
 * writes the binding and then refreshes; the custom control writes through a binding of its own,
 * which also updates m_draft. That control is made once and stays the last tile.
 */
#include "CompactColorSwatchGrid.h"

#include "ColorSwatches.h"
#include "Shared/Localization/Texts/AnnotateQuor.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Models/SystemColors.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "Shared/Styles/DesignTokens.h"
#include "SidebarTileGrid.h"

#include <QVBoxLayout>

CompactColorSwatchGrid::CompactColorSwatchGrid(Binding<std::optional<QColor>> selectedColor,
                                               ColorPaletteStore& paletteStore, QWidget* parent)
    : QWidget(parent), m_selected(std::move(selectedColor)), m_store(paletteStore) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Spacing::sm));
    m_grid = new SidebarTileGrid(8, GridConfig::gap, 0, this);
    column->addWidget(m_grid);
    connect(&m_store, &ColorPaletteStore::customColorsChanged, this, &CompactColorSwatchGrid::rebuild);
    rebuild();
}

QList<QColor> CompactColorSwatchGrid::standardColors() {
    return {SystemColors::red(),   SystemColors::orange(), SystemColors::yellow(), SystemColors::green(),
            SystemColors::blue(),  SystemColors::purple(), SystemColors::pink(),   QColor(142, 142, 147),
            QColor(255, 255, 255), QColor(0, 0, 0)};
}

// rebuild() pairs names with colours by index alone, so an entry added to or moved in
// standardColors() needs the same change here.
QStringList CompactColorSwatchGrid::standardColorNames() {
    namespace C = L10n::AnnotateQuor;
    return {C::colorRed(),    C::colorOrange(), C::colorYellow(), C::colorGreen(), C::colorBlue(),
            C::colorPurple(), C::colorPink(),   C::colorGrey(),   C::colorWhite(), C::colorBlack()};
}

// The custom control is a tile as well, but the cast drops it.
QList<ColorSwatchButton*> CompactColorSwatchGrid::swatches() const {
    QList<ColorSwatchButton*> out;
    for (QWidget* tile : m_grid->tiles())
        if (auto* b = qobject_cast<ColorSwatchButton*>(tile))
            out << b;
    return out;
}

void CompactColorSwatchGrid::rebuild() {
    // The control keeps its popover and draft; only the swatches are made anew.
    m_grid->removeTiles([this](QWidget* tile) { return tile != m_custom; });
    // Read once, so the swatches are all marked against the same selection.
    const std::optional<QColor> selected = m_selected();
    // Each swatch gets its own copy of the colour, since the action runs long after the loop
    // variable is gone.
    const auto choose = [this](QColor c) {
        return [this, c] {
            m_selected(c);
            refresh();
        };
    };
    // Explicit positions put the swatches ahead of the kept control: the ten standard colours take
    // 0 to 9, the first custom colour 10.
    qsizetype at = 0;
    const QStringList names = standardColorNames();
    for (const QColor& c : standardColors()) {
        auto* swatch = new ColorSwatchButton(c, ColorPaletteStore::colorsMatch(selected, c), std::nullopt, {},
                                             choose(c));
        swatch->setAccessibleName(names.value(int(at)));
        m_grid->addTile(swatch, at++);
    }
    // The user's own colours have no name: the screen reader hears "Custom" and the colour's code.
    for (const QColor& c : m_store.customColors()) {
        auto* swatch = new ColorSwatchButton(
            c, ColorPaletteStore::colorsMatch(selected, c), std::nullopt,
            [this, c] { m_store.removeColor(c); }, choose(c));
        swatch->setAccessibleName(L10n::Common::custom());
        swatch->setAccessibleDescription(c.name(QColor::HexRgb).toUpper());
        m_grid->addTile(swatch, at++);
    }
    if (m_custom)
        return;
    // Reads the selection, else the draft; a write moves both.
    Binding<QColor> custom{[this] { return m_selected().value_or(m_draft); },
                           [this](QColor c) {
                               m_draft = c;
                               m_selected(c);
                               // The marks are updated directly because refresh() would call
                               // selectedColorChanged() on the very control that is writing.
                               for (ColorSwatchButton* b : swatches())
                                   b->swatch()->set(b->color(),
                                                    ColorPaletteStore::colorsMatch(m_selected(), b->color()));
                           }};
    // Made after the swatches on the first run, so appending puts it last; later runs return
    // above.
    m_custom = new CustomColorPickerControl(custom, bindingTo(m_draft), std::nullopt, m_store);
    m_grid->addTile(m_custom);
}

void CompactColorSwatchGrid::refresh() {
    const std::optional<QColor> selected = m_selected();
    for (ColorSwatchButton* b : swatches())
        b->swatch()->set(b->color(), ColorPaletteStore::colorsMatch(selected, b->color()));
    if (m_custom)
        m_custom->selectedColorChanged();
}
