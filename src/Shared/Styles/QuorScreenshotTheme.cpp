/*
 * Picks the capture interface's colours by scheme and formats its size badge. The colour functions
 * test for dark and give the light value otherwise. They read no palette, so the desktop's own
 * colours do not affect them.
 */
#include "Shared/Styles/QuorScreenshotTheme.h"

#include "Shared/Styles/DesignTokens.h"

#include <cmath>
#include <limits>

namespace QuorScreenshotTheme {
namespace {

bool isDark(ColorScheme scheme) {
    return scheme == ColorScheme::dark;
}

QColor grey(float level) {
    return QColor::fromRgbF(level, level, level);
}

// The channels run from 0 to 255, but the opacity from 0 to 1.
QColor rgb(int r, int g, int b, float opacity = 1.0f) {
    QColor c(r, g, b);
    c.setAlphaF(opacity);
    return c;
}

QColor white(float opacity) {
    return QColor::fromRgbF(1, 1, 1, opacity);
}

// Casting a NaN or an out-of-range double to an integer is undefined behaviour, so those values
// are settled before the cast.
qint64 roundedSide(double value) {
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double outside the range; anything at or past it takes the limit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    // Doubles close to the limits are already whole, so rounding cannot carry a value past the
    // range checked above.
    return static_cast<qint64>(std::round(value));
}

} // namespace

QFont badgeFont() {
    return Typography::systemFont(12, QFont::Normal);
}

QColor icon(ColorScheme scheme) {
    return isDark(scheme) ? grey(0.92f) : rgb(31, 35, 41);
}
QColor iconDisabled(ColorScheme scheme) {
    return withOpacity(icon(scheme), 0.3);
}
QColor selectedIcon(ColorScheme scheme) {
    return isDark(scheme) ? rgb(76, 136, 255) : brandBlue;
}
QColor selectedBackground(ColorScheme scheme) {
    // The dark value is a translucent tint that lets the panel show through; the light one is
    // opaque and covers what lies beneath.
    return isDark(scheme) ? withOpacity(brandBlue, 0.24) : brandBlueSoft;
}
QColor hoverBackground(ColorScheme scheme) {
    return isDark(scheme) ? white(0.1f) : rgb(31, 35, 41, 0.08f);
}
QColor secondaryText(ColorScheme scheme) {
    return isDark(scheme) ? grey(0.72f) : rgb(100, 106, 115);
}
QColor divider(ColorScheme scheme) {
    return isDark(scheme) ? white(0.14f) : rgb(31, 35, 41, 0.12f);
}
QColor panelBackground(ColorScheme scheme) {
    return isDark(scheme) ? rgb(43, 45, 49) : rgb(252, 252, 252);
}
QColor panelBorder(ColorScheme scheme) {
    return isDark(scheme) ? white(0.1f) : rgb(31, 35, 41, 0.08f);
}

QString badgeText(double width, double height) {
    return QStringLiteral("%1 * %2").arg(roundedSide(width)).arg(roundedSide(height));
}

} // namespace QuorScreenshotTheme
