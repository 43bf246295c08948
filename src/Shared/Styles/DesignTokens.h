#pragma once

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include <optional>

// The shared lengths, fonts and colours of the editor chrome. Lengths are points: one point is one
// device-independent pixel. Colours follow the palette, and with it the light or dark look.

namespace Spacing {
inline constexpr double xs = 4;
inline constexpr double sm = 8;
inline constexpr double md = 16;
inline constexpr double lg = 24;
} // namespace Spacing

namespace Size {
inline constexpr double radiusXs = 4;
inline constexpr double radiusSm = 6;
inline constexpr double radiusMd = 8;
inline constexpr double radiusLg = 12;
inline constexpr double strokeDefault = 1;
inline constexpr double strokeSelected = 2;
} // namespace Size

namespace Typography {
// The system font at `size` points; without a weight the font keeps its regular weight.
QFont systemFont(double size, std::optional<QFont::Weight> weight = std::nullopt);
QFont labelSmall();    // 10, regular
QFont labelMedium();   // 11, medium
QFont sectionHeader(); // 11, semibold
} // namespace Typography

// The desktop's semantic colours, read from a palette (the application's by default).
namespace PlatformColors {
QColor primary(const QPalette& palette = QGuiApplication::palette());   // label text
QColor secondary(const QPalette& palette = QGuiApplication::palette()); // secondary label text
QColor accent(const QPalette& palette = QGuiApplication::palette());
QColor separator(const QPalette& palette = QGuiApplication::palette());
// The neutral system grey, a little lighter on a dark palette.
QColor gray(const QPalette& palette = QGuiApplication::palette());
// Text of a disabled control.
QColor disabledControlText(const QPalette& palette = QGuiApplication::palette());
} // namespace PlatformColors

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

namespace SidebarColors {
QColor itemDefault(const QPalette& palette = QGuiApplication::palette());       // primary at 0.05
QColor itemHover(const QPalette& palette = QGuiApplication::palette());         // primary at 0.1
QColor itemSelected(const QPalette& palette = QGuiApplication::palette());      // accent at 0.15
QColor borderHover(const QPalette& palette = QGuiApplication::palette());       // secondary at 0.5
QColor borderSelected(const QPalette& palette = QGuiApplication::palette());    // accent
QColor labelPrimary(const QPalette& palette = QGuiApplication::palette());      // primary
QColor labelSecondary(const QPalette& palette = QGuiApplication::palette());    // secondary
QColor actionButton(const QPalette& palette = QGuiApplication::palette());      // primary at 0.08
QColor actionButtonHover(const QPalette& palette = QGuiApplication::palette()); // primary at 0.15
} // namespace SidebarColors

namespace GridConfig {
inline constexpr double gap = Spacing::sm;
} // namespace GridConfig
