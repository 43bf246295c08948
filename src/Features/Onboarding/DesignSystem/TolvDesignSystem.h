#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <vector>

class QPainter;
class QRectF;

// The onboarding surfaces' own small design system: adaptive colours, text styles, page-dot metrics,
// capsule button looks and the noise-grained surface background. Values are fixed; pages name them.
namespace TolvDesignSystem {

// The scheme onboarding windows draw in now: the forced appearance, else the desktop's.
ColorScheme currentScheme();

namespace Colors {
QColor primary(ColorScheme scheme);
QColor secondary(ColorScheme scheme);
QColor tertiary(ColorScheme scheme);
QColor quaternary(ColorScheme scheme);
QColor cardFill(ColorScheme scheme);
QColor cardStroke(ColorScheme scheme);
QColor divider(ColorScheme scheme);
QColor buttonFill(ColorScheme scheme);
QColor buttonStroke(ColorScheme scheme);
QColor secondaryButtonFill(ColorScheme scheme);
QColor secondaryButtonStroke(ColorScheme scheme);
// The platform's standard accents the rows use.
QColor green();
QColor orange();
} // namespace Colors

namespace Typography {
QFont heading(); // 24 pt bold
QFont body();    // 13 pt
inline QColor bodyColor(ColorScheme scheme) {
    return Colors::secondary(scheme);
}
// The system font at `pointSize` and `weight`, for the sizes the views name directly.
QFont systemFont(double pointSize, QFont::Weight weight = QFont::Normal);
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
// `isDisabled` changes only the primary style's fill; it does not block the button.
ButtonLook buttonLook(ButtonStyle style, ColorScheme scheme, bool isDisabled = false);
// The label's padding inside the capsule: 8 above and below, 20 left and right.
inline constexpr double buttonVerticalPadding = 8;
inline constexpr double buttonHorizontalPadding = 20;
// Draws the capsule with its label in `rect`, at the pressed opacity while `pressed`.
void paintCapsuleButton(QPainter& painter, const QRectF& rect, const QString& label, const ButtonLook& look,
                        bool pressed);

// The surface background: base colour, a glow from the middle of the top edge, and the grain.
QColor surfaceBase(ColorScheme scheme);
QColor surfaceGlow(ColorScheme scheme);
// The grain's cell opacities for a canvas of `size`, column by column (x outer, y inner), one
// 3 × 3 cell each: xorshift from the seed 42, restarted for every canvas.
std::vector<double> noiseCellOpacities(QSize size);
// The grain drawn once into a transparent image of `size`, white cells at their opacities.
QImage noiseTile(QSize size);
// Paints the whole background into `rect`; the grain is composed with the overlay blend mode.
void paintSurfaceBackground(QPainter& painter, const QRectF& rect, ColorScheme scheme);

} // namespace TolvDesignSystem
