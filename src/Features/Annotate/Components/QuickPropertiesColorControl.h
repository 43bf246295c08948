#pragma once

#include "Features/Annotate/Components/AnnotatePopover.h"
#include "Features/Annotate/Components/QuickPropertiesColorPopover.h"
#include "Features/Annotate/Components/QuickPropertiesControls.h"
#include "Features/Annotate/Services/AnnotateColorDragPayload.h"
#include "Features/Annotate/Services/AnnotateColorPaletteRole.h"

#include <QAbstractButton>
#include <QPointer>

class AnnotateColorPaletteStore;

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
                                       std::function<QList<QColor>()> colors, AnnotateColorPaletteRole role,
                                       int quickColorLimit, double groupSpacing,
                                       AnnotateColorPaletteStore& store, QWidget* parent = nullptr);
    ~QuickPropertiesColorPopoverControl() override;

    AnnotateColorPaletteRole role() const { return m_role; }
    QAbstractButton* popoverButton() const { return m_button; }
    QList<QAbstractButton*> quickSwatches() const { return m_swatches; }
    bool showsPopover() const { return m_popover != nullptr; }
    QuickPropertiesColorPopover* popover() const { return m_content; }
    AnnotatePopover* popoverWindow() const { return m_popover; }
    QColor selectedColor() const { return m_selectedColor(); }

    void togglePopover();
    void refresh() override;

private:
    void rebuildSwatches();
    void dropped(const AnnotateColorDragPayload& payload);

    std::function<QString()> m_title;
    Binding<QColor> m_selectedColor;
    std::function<QList<QColor>()> m_colors;
    AnnotateColorPaletteRole m_role;
    int m_quickColorLimit;
    AnnotateColorPaletteStore& m_store;
    QAbstractButton* m_button;
    QWidget* m_swatchRow;
    QList<QAbstractButton*> m_swatches;
    QPointer<AnnotatePopover> m_popover;
    QPointer<QuickPropertiesColorPopover> m_content;
};
