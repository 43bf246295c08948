#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QColor>
#include <QFont>
#include <QString>

// Palette and metrics of the capture interface (selection chrome, capture toolbars, record panel,
// recording overlays, floating output panels). Its colours are fixed sRGB values per colour
// scheme; every scheme other than dark takes the light values.
namespace QuorScreenshotTheme {

inline const QColor brandBlue{51, 112, 255};
inline const QColor brandBlueNS{51, 112, 255};
inline const QColor brandBlueSoft{225, 234, 255};
inline const QColor recordAccentNS{203, 56, 139};
inline const QColor danger{245, 74, 69};
inline const QColor tooltipBackground = QColor::fromRgbF(31 / 255.f, 35 / 255.f, 41 / 255.f, 0.92f);

inline constexpr double selectionBorderWidth = 1;
inline constexpr double handleDiameter = 7;
inline constexpr double handleHitSize = 24;
inline constexpr double panelCornerRadius = 8;
inline constexpr double buttonCornerRadius = 6;
inline constexpr double toolbarHeight = 40;
inline constexpr double buttonSize = 32;
inline constexpr double iconSize = 17;
inline constexpr double badgeCornerRadius = 4;
inline constexpr double badgeHeight = 24;
inline constexpr double badgeGap = 6;

// The system font at 12 points, regular. Qt 6.4 cannot ask for tabular figures; the system sans
// fonts of Linux desktops (DejaVu, Noto, Cantarell) draw their digits at one width already.
QFont badgeFont();

QColor icon(ColorScheme scheme);
QColor iconDisabled(ColorScheme scheme);
QColor selectedIcon(ColorScheme scheme);
QColor selectedBackground(ColorScheme scheme);
QColor hoverBackground(ColorScheme scheme);
QColor secondaryText(ColorScheme scheme);
QColor divider(ColorScheme scheme);
QColor panelBackground(ColorScheme scheme);
QColor panelBorder(ColorScheme scheme);

// "1280 * 720" for a selection of 1280.4 by 719.5 points: each side rounded half away from zero.
// A side that is not a number counts as 0; one beyond the 64-bit range takes the nearest limit.
QString badgeText(double width, double height);

} // namespace QuorScreenshotTheme
