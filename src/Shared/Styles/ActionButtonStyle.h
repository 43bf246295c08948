#pragma once

#include "Shared/Styles/WidgetStyleEffect.h"

// The look of the sidebars' square add tiles: a faint rounded square that darkens while hovered,
// with a dashed outline inside its edge. The tile fills the space it is offered.
class ActionButtonStyle final : public WidgetStyleEffect {
    Q_OBJECT
public:
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

protected:
    void draw(QPainter* painter) override;

private:
    ActionButtonStyle(QWidget* target, double cornerRadius);
    friend ActionButtonStyle* actionButtonStyle(QWidget*, double);

    double m_cornerRadius;
};

// Applies the add-tile look to `view` (or updates the one it has, keeping its hover state).
ActionButtonStyle* actionButtonStyle(QWidget* view, double cornerRadius);
