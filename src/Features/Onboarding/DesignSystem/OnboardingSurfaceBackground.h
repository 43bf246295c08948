#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QImage>
#include <QWidget>

// Fills its frame with the opaque base colour, a glow at the middle of the top edge, and the fine
// noise grain blended over both; it lets every mouse event through.
class OnboardingSurfaceBackground : public QWidget {
public:
    explicit OnboardingSurfaceBackground(ColorScheme scheme, QWidget* parent = nullptr);
    void setColorScheme(ColorScheme scheme);

    // Draws the background into `painter` over `rect`, for views that paint it themselves.
    static void paint(QPainter& painter, const QRect& rect, ColorScheme scheme, QImage& noiseCache);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ColorScheme m_scheme;
    QImage m_noise;
};
