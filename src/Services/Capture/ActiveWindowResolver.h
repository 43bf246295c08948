#pragma once

#include "WindowSelectionQueryService.h"

// The window an active-window capture takes: the focused window (_NET_ACTIVE_WINDOW), matched to
// the closest candidate of its application; without one, the frontmost window.
namespace ActiveWindowResolver {

QCoro::Task<std::optional<WindowCaptureTarget>> resolveActiveWindowTarget(ScreenCaptureManager& manager);

std::optional<WindowCaptureTarget> focusedWindowTarget(ScreenCaptureManager& manager,
                                                       const WindowSelectionSnapshot& snapshot);
// Distance of the centres plus the differences of width and height, in points.
double frameDistance(const QRectF& a, const QRectF& b);

} // namespace ActiveWindowResolver
