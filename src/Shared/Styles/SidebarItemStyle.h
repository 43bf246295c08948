#pragma once

#include "Shared/Styles/WidgetStyleEffect.h"

// The look of the sidebars' square tiles (gradients, wallpapers, effects): the content clipped to
// a rounded square, a faint fill while hovered, and a border inside the edge (accent when
// selected, secondary while hovered, none otherwise).
class SidebarItemStyle final : public WidgetStyleEffect {
    Q_OBJECT
public:
    bool isSelected() const { return m_isSelected; }
    double cornerRadius() const { return m_cornerRadius; }
    void setSelected(bool selected);
    void setCornerRadius(double radius);

protected:
    void draw(QPainter* painter) override;

private:
    SidebarItemStyle(QWidget* target, bool isSelected, double cornerRadius);
    friend SidebarItemStyle* sidebarItemStyle(QWidget*, bool, double);

    bool m_isSelected;
    double m_cornerRadius;
};

// Applies the tile look to `view` (or updates the one it has, keeping its hover state).
SidebarItemStyle* sidebarItemStyle(QWidget* view, bool isSelected, double cornerRadius);
