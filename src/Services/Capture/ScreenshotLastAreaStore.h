#pragma once

#include "FrozenDisplaySnapshot.h"

#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

class UserDefaults;

// The last rectangle dragged in an area selection ("screenshot.lastAreaRect", global points, y up),
// handed back only while it still overlaps a connected screen.
namespace ScreenshotLastAreaStore {

inline const QString key = QStringLiteral("screenshot.lastAreaRect");

void save(const QRectF& rect, UserDefaults& defaults);
std::optional<QRectF> load(const UserDefaults& defaults, const std::vector<CaptureScreen>& screens);
// The rectangle kept, whatever screens are connected (none when none is kept or it is unreadable).
std::optional<QRectF> stored(const UserDefaults& defaults);

} // namespace ScreenshotLastAreaStore
