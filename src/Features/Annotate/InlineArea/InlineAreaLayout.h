#pragma once

#include "Shared/Styles/QuorScreenshotTheme.h"

// Measures of the compact toolbar, its properties bar and their placement, in points.
namespace InlineAreaLayout {
inline constexpr double screenPadding = 16;
inline constexpr double selectionGap = 8;
inline constexpr double toolbarHeight = QuorScreenshotTheme::toolbarHeight;
inline constexpr double propertiesGap = 10;
inline constexpr double propertiesHeight = QuorScreenshotTheme::toolbarHeight;
inline constexpr double defaultToolbarWidth = 738;
inline constexpr double defaultPropertiesWidth = 320;
inline constexpr double caretWidth = 12;
inline constexpr double tooltipClearance = 34;
inline constexpr double fontMenuHeight = 240;
} // namespace InlineAreaLayout
