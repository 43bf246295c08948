#pragma once

#include "Features/Annotate/Components/QuickPropertiesColorPopover.h"
#include "Features/Annotate/Components/QuickPropertiesControls.h"
#include "Shared/Components/EditorKit/EditorPopover.h"
#include "Shared/Services/ColorDragPayload.h"
#include "Shared/Services/ColorPaletteRole.h"

#include <QAbstractButton>
#include <QPointer>

class ColorPaletteStore;

// The circular colour sample of the strip and its popover.
namespace QuickPropertiesColorSwatch {
void paint(QPainter& p, const QRectF& rect, const QColor& color, bool isSelected);
} // namespace QuickPropertiesColorSwatch

// One colour role of the strip: a button showing the role's colour that opens the colour popover,
// and the role's first favourites as one-click swatches, which can be dragged. Colours dropped on
// the group join the role's favourites as they would on the popover's drop slot: the popover
// closes when the pointer leaves it, so this is where a favourite of another role is dropped.
class QuickPropertiesColorPopoverControl : public QuickPropertiesGroup, public QuickPropertiesRefreshing {
    Q_OBJECT
public:
    QuickPropertiesColorPopoverControl(std::function<QString()> title, Binding<QColor> selectedColor,
                                       std::function<QList<QColor>()> colors, ColorPaletteRole role,
                                       int quickColorLimit, double groupSpacing, ColorPaletteStore& store,
                                       QWidget* parent = nullptr);
    ~QuickPropertiesColorPopoverControl() override;

    ColorPaletteRole role() const { return m_role; }
    QAbstractButton* popoverButton() const { return m_button; }
    QList<QAbstractButton*> quickSwatches() const { return m_swatches; }
    bool showsPopover() const { return m_popover != nullptr; }
    QuickPropertiesColorPopover* popover() const { return m_content; }
    EditorPopover* popoverWindow() const { return m_popover; }
    QColor selectedColor() const { return m_selectedColor(); }

    void togglePopover();
    void refresh() override;

private:
    void rebuildSwatches();
    void dropped(const ColorDragPayload& payload);

    std::function<QString()> m_title;
    Binding<QColor> m_selectedColor;
    std::function<QList<QColor>()> m_colors;
    ColorPaletteRole m_role;
    int m_quickColorLimit;
    ColorPaletteStore& m_store;
    QAbstractButton* m_button;
    QWidget* m_swatchRow;
    QList<QAbstractButton*> m_swatches;
    QPointer<EditorPopover> m_popover;
    QPointer<QuickPropertiesColorPopover> m_content;
};
