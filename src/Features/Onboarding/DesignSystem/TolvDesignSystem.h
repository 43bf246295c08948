#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QSize>

#include <vector>

// The onboarding surfaces' own design system: eleven adaptive colours, two text styles, the page
// dots' metrics, three capsule button styles and the surface background's noise.
namespace TolvDesignSystem {

enum class ColorToken {
    primary,
    secondary,
    tertiary,
    quaternary,
    cardFill,
    cardStroke,
    divider,
    buttonFill,
    buttonStroke,
    secondaryButtonFill,
    secondaryButtonStroke,
};

// Black in light appearances and white in dark ones, at the token's opacity.
QColor color(ColorToken token, ColorScheme scheme);

namespace Typography {
QFont heading(); // 24 px bold
QFont body();    // 13 px
inline QColor bodyColor(ColorScheme scheme) {
    return color(ColorToken::secondary, scheme);
}
} // namespace Typography

namespace Metrics {
inline constexpr double pageIndicatorDot = 7;
inline constexpr double pageIndicatorBottomPadding = 32;
inline constexpr double pageIndicatorContentGap = 16;
inline constexpr double pageIndicatorArea =
    pageIndicatorDot + pageIndicatorBottomPadding + pageIndicatorContentGap;
} // namespace Metrics

enum class ButtonStyle { primary, secondary, success };

struct ButtonLook {
    QFont font;
    QColor text;
    QColor fill;
    QColor stroke;
    double pressedOpacity = 1;
};
// `isDisabled` changes only the primary style's fill; it blocks nothing.
ButtonLook buttonLook(ButtonStyle style, ColorScheme scheme, bool isDisabled = false);

// A push button drawn as a capsule in one of the styles: padded 8 above and below and 20 at the
// sides, stroked 1 px, drawn at the style's pressed opacity while held down.
class CapsuleButton : public QPushButton {
    Q_OBJECT
public:
    CapsuleButton(const QString& text, ButtonStyle style, ColorScheme scheme, QWidget* parent = nullptr);
    void setColorScheme(ColorScheme scheme);
    void setStyleDisabled(bool disabled);
    ButtonStyle buttonStyle() const { return m_style; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ButtonStyle m_style;
    ColorScheme m_scheme;
    bool m_styleDisabled = false;
};

// The noise grain: one byte per 3 × 3 px cell, column by column from the top left, from an xorshift
// state that starts at 42. A cell's opacity is its byte / 255 × 0.03.
std::vector<quint8> noiseCellBytes(int width, int height);
// The grain drawn once for a canvas of `size`: white cells at their opacities on transparent.
QImage noiseTile(QSize size);

// A colour as a style sheet writes it, alpha included: "rgba(0, 0, 0, 0.5)".
QString cssColor(const QColor& color);

// The surface background's opaque base and the glow at the middle of its top edge.
QColor surfaceBase(ColorScheme scheme);
QColor surfaceGlow(ColorScheme scheme);

} // namespace TolvDesignSystem
