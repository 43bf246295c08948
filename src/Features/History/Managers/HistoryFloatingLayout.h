#pragma once

#include <QRectF>
#include <QSizeF>

// The floating history panel's presentations.
enum class HistoryFloatingPresentationMode { compact, expanded };

// The panel's base sizes, corner radii and the scale rule, in points.
namespace HistoryFloatingLayout {

inline constexpr QSizeF compactBasePanelSize{920, 316};
inline constexpr QSizeF expandedBasePanelSize{1040, 680};
inline constexpr double compactBaseCornerRadius = 30;
inline constexpr double expandedBaseCornerRadius = 32;
inline constexpr double minimumScale = 0.8;
inline constexpr double maximumScale = 1.4;
inline constexpr double smallestEffectiveScale = 0.58;

double clampedScale(double scale);
QSizeF basePanelSize(HistoryFloatingPresentationMode mode);
double baseCornerRadius(HistoryFloatingPresentationMode mode);
// The user's scale, reduced so that the panel fits the screen's visible frame inset by 24 (compact)
// or 42 (expanded) points on every side, and never below 0.58.
double effectiveScale(double scale, HistoryFloatingPresentationMode mode, const QRectF& visibleFrame);
QSizeF panelSize(double scale, HistoryFloatingPresentationMode mode, const QRectF& visibleFrame);
double cornerRadius(double scale, HistoryFloatingPresentationMode mode, const QRectF& visibleFrame);

} // namespace HistoryFloatingLayout
