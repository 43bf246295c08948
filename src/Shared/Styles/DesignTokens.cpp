/*
 * Derives the fonts from the application font and the colours from a palette. The sidebar colours
 * are built on the platform colours, several of them through withOpacity. Nothing is cached, so a
 * new palette takes effect the next time a colour is asked for. The neutral grey alone has fixed
 * values, and the palette only picks between them.
 */
#include "Shared/Styles/DesignTokens.h"

#include <cmath>

namespace Typography {

QFont systemFont(double size, std::optional<QFont::Weight> weight) {
    QFont font = QGuiApplication::font();
    // A pixel size does not depend on the screen's DPI, as a point size would. It must be a whole
    // number above 0, hence the rounding and the floor: 10.5 becomes 11 and 0.3 becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(weight.value_or(QFont::Normal));
    return font;
}

QFont labelSmall() {
    return systemFont(10);
}
QFont labelMedium() {
    return systemFont(11, QFont::Medium);
}
QFont sectionHeader() {
    return systemFont(11, QFont::DemiBold);
}

} // namespace Typography

namespace PlatformColors {

QColor primary(const QPalette& palette) {
    return palette.color(QPalette::WindowText);
}
// Most palettes give placeholder text as the text colour at half opacity, which is what a
// secondary label looks like.
QColor secondary(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}
QColor accent(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}
QColor separator(const QPalette& palette) {
    return withOpacity(primary(palette), 0.1);
}
QColor gray(const QPalette& palette) {
    // Lightness runs from 0 to 255; a window colour below 128 counts as dark.
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(152, 152, 157) : QColor(142, 142, 147);
}
QColor disabledControlText(const QPalette& palette) {
    return palette.color(QPalette::Disabled, QPalette::WindowText);
}

} // namespace PlatformColors

QColor withOpacity(QColor color, double opacity) {
    // Multiplying makes an already translucent colour fainter still: a secondary colour with alpha
    // 0.5 gives borderHover 0.5 * 0.5 = 0.25. The clamp keeps the alpha valid when the opacity is
    // negative or above 1.
    color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

namespace SidebarColors {

QColor itemDefault(const QPalette& p) {
    return withOpacity(PlatformColors::primary(p), 0.05);
}
QColor itemHover(const QPalette& p) {
    return withOpacity(PlatformColors::primary(p), 0.1);
}
QColor itemSelected(const QPalette& p) {
    return withOpacity(PlatformColors::accent(p), 0.15);
}
QColor borderHover(const QPalette& p) {
    return withOpacity(PlatformColors::secondary(p), 0.5);
}
QColor borderSelected(const QPalette& p) {
    return PlatformColors::accent(p);
}
QColor labelPrimary(const QPalette& p) {
    return PlatformColors::primary(p);
}
QColor labelSecondary(const QPalette& p) {
    return PlatformColors::secondary(p);
}
QColor actionButton(const QPalette& p) {
    return withOpacity(PlatformColors::primary(p), 0.08);
}
QColor actionButtonHover(const QPalette& p) {
    return withOpacity(PlatformColors::primary(p), 0.15);
}

} // namespace SidebarColors
