#pragma once

#include "InlineAreaControlGeometry.h"
#include "InlineAreaToolbarItems.h"

#include "InlineAreaHoverButton.h"

class InlineAreaTooltip;

// A 32-point button of the compact toolbar and its properties bar: an icon on a rounded
// background that shows the selected and hovered states, with a delayed tooltip.
class InlineAreaToolbarButton : public InlineAreaHoverButton {
    Q_OBJECT
public:
    InlineAreaToolbarButton(InlineAreaToolbarIcon icon, const QString& tooltip, InlineAreaEdge tooltipEdge,
                            ColorScheme scheme, QWidget* parent = nullptr);

    void setTooltipEdge(InlineAreaEdge edge);
    InlineAreaTooltip& tooltip() const { return *m_tooltip; }
    QSize sizeHint() const override;

    // The colours a person sees for the current state.
    QColor iconColor() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void hoverChanged(bool hovering) override;
    void hideEvent(QHideEvent*) override;

private:
    InlineAreaToolbarIcon m_icon;
    InlineAreaTooltip* m_tooltip;
};
