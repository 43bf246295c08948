#pragma once

#include "Features/Recording/Components/RecordingScreens.h"

#include <QRectF>
#include <optional>
#include <vector>

class UserDefaults;

// The area last recorded, kept in the settings so the next area recording can start from it.
class RecordingLastArea {
public:
    static void save(UserDefaults& defaults, const QRectF& rect);
    // None when the stored value is not four finite numbers or lies on none of `screens`.
    static std::optional<QRectF> load(const UserDefaults& defaults,
                                      const std::vector<RecordingScreen>& screens);
};
