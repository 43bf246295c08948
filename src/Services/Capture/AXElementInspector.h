#pragma once

#include "AXElementSnapshot.h"
#include "Platform/ScreenCapture/ScreenCaptureTypes.h"

#include <QSet>
#include <vector>

// Whether an element is worth highlighting, the walk up to the first one that is, and the
// conversion of its rectangle into the screens' bottom-left space.
namespace AXElementInspector {

// AT-SPI roles of the controls, texts and panels a user picks (buttons, links, fields, cells,
// groups, lists, tables, documents...). Windows ("frame", "window", "dialog") are not among them.
const QSet<QString>& acceptableRoles();
// The application, the desktop and roles that say nothing.
const QSet<QString>& rejectedRoles();
inline constexpr double minSide = 12;
inline constexpr int maxParentDepth = 24;

bool isMeaningful(const AXElementSnapshot& snapshot, int depth);
std::optional<AXElementSnapshot> findMeaningful(const AXElementSnapshot& snapshot);
// Absent when the rectangle lies on no display. `displays` is the monitor list, primary first.
std::optional<QRectF> screenRect(const QRectF& topLeftRect, const std::vector<CaptureDisplay>& displays);

} // namespace AXElementInspector
