#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

// What an export does with the sound.
enum class AudioExportMode { keep, mute, custom };

template <> struct EnumCases<AudioExportMode> {
    static constexpr std::array all{AudioExportMode::keep, AudioExportMode::mute, AudioExportMode::custom};
};

QString toRaw(AudioExportMode mode);
QString localizedLabel(AudioExportMode mode);
QString icon(AudioExportMode mode); // symbol name

inline size_t qHash(AudioExportMode mode, size_t seed = 0) {
    return ::qHash(toRaw(mode), seed);
}
