#pragma once

#include "Shared/Extensions/Binding.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class ColorPaletteStore;
class ColorSwatchButton;
class CustomColorPickerControl;
class SidebarTileGrid;

// Eight columns of colours: the standard ones, the user's custom colours (deletable) and the
// custom colour control. `selectedColor` absent marks no swatch.
class CompactColorSwatchGrid : public QWidget {
    Q_OBJECT
public:
    CompactColorSwatchGrid(Binding<std::optional<QColor>> selectedColor, ColorPaletteStore& paletteStore,
                           QWidget* parent = nullptr);

    static QList<QColor> standardColors();
    // Their names, in the same order.
    static QStringList standardColorNames();
    // The selection changed elsewhere: the marks and the custom control's draft follow.
    void refresh();

    QList<ColorSwatchButton*> swatches() const;
    CustomColorPickerControl* customControl() const { return m_custom; }
    QColor draftCustomColor() const { return m_draft; }

private:
    void rebuild();

    Binding<std::optional<QColor>> m_selected;
    ColorPaletteStore& m_store;
    QColor m_draft = QColor(255, 59, 48);
    SidebarTileGrid* m_grid;
    CustomColorPickerControl* m_custom = nullptr;
};
