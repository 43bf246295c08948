#pragma once

#include "Shared/Styles/WidgetStyleEffect.h"

class QVariantAnimation;

// The look of the round colour swatches: the content clipped to a circle with an outline (accent
// and 2 points when selected, secondary while hovered, faint otherwise); a swatch that is hovered
// and not selected grows to 1.1 times its size, easing in and out over 0.15 seconds.
class ColorSwatchStyle final : public WidgetStyleEffect {
    Q_OBJECT
public:
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);

    // The scale drawn now (it moves while the hover animation runs).
    double currentScale() const { return m_scale; }
    double targetScale() const { return isHovering() && !m_isSelected ? 1.1 : 1.0; }

    static constexpr int kAnimationMs = 150;

protected:
    void draw(QPainter* painter) override;
    QRectF boundingRectFor(const QRectF& sourceRect) const override;
    void hoverChanged() override;

private:
    ColorSwatchStyle(QWidget* target, bool isSelected);
    friend ColorSwatchStyle* colorSwatchStyle(QWidget*, bool);

    bool m_isSelected;
    double m_scale = 1.0;
    QVariantAnimation* m_animation;
};

// Applies the swatch look to `view` (or updates the one it has, keeping its hover state).
ColorSwatchStyle* colorSwatchStyle(QWidget* view, bool isSelected);
