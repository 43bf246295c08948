#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

// The user's choice of window appearance: follow the system, or force light or dark.
// Stored by its raw value ("System", "Light", "Dark").
enum class AppearanceMode { system, light, dark };

template <> struct EnumCases<AppearanceMode> {
    static constexpr std::array all{AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark};
};

QString toRaw(AppearanceMode mode);
// The localized label of the settings picker.
QString displayName(AppearanceMode mode);

inline size_t qHash(AppearanceMode mode, size_t seed = 0) {
    return qHash(toRaw(mode), seed);
}
