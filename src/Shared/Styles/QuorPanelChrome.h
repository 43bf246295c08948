#pragma once

#include "Platform/Appearance/ColorScheme.h"
#include "Shared/Styles/WidgetStyleEffect.h"

#include <QImage>

// The chrome of a floating capture panel: a rounded background in the scheme's panel colour, a
// 1 point border inside its edge and a soft shadow below. The shadow reaches past the widget, so a
// panel that is a window of its own keeps a transparent margin of `kShadowReach` around it.
class QuorPanelChrome final : public WidgetStyleEffect {
    Q_OBJECT
public:
    static constexpr double kShadowOpacity = 0.18;
    static constexpr double kShadowBlurRadius = 10;
    static constexpr double kShadowOffsetY = 4;
    static constexpr double kShadowReach = kShadowBlurRadius + kShadowOffsetY;

    double cornerRadius() const { return m_cornerRadius; }
    ColorScheme colorScheme() const { return m_scheme; }
    void setCornerRadius(double radius);
    void setColorScheme(ColorScheme scheme);

protected:
    void draw(QPainter* painter) override;
    QRectF boundingRectFor(const QRectF& sourceRect) const override;

private:
    QuorPanelChrome(QWidget* target, double cornerRadius, ColorScheme scheme);
    friend QuorPanelChrome* quorPanelChrome(QWidget*, double, ColorScheme);

    const QImage& shadow(const QSizeF& size, qreal devicePixelRatio);

    double m_cornerRadius;
    ColorScheme m_scheme;
    QImage m_shadow;
    QSizeF m_shadowSize;
    double m_shadowRadius = -1;
};

// Gives `view` the panel chrome for `colorScheme` (or updates the one it has). Callers pass the
// colour scheme their view is drawn for.
QuorPanelChrome* quorPanelChrome(QWidget* view, double cornerRadius, ColorScheme colorScheme);
