#pragma once

#include <QString>
#include <array>
#include <optional>

// What a recording produces, and which view the toolbar window hosts.
enum class RecordingOutputMode { video, gif };
enum class RecordingToolbarMode { preRecord, recording };

namespace RecordingOutputModes {
inline constexpr std::array<RecordingOutputMode, 2> allCases{RecordingOutputMode::video,
                                                             RecordingOutputMode::gif};
QString rawValue(RecordingOutputMode mode);
std::optional<RecordingOutputMode> fromRawValue(const QString& raw);
// A GIF never carries sound.
inline bool recordsAudio(RecordingOutputMode mode) {
    return mode == RecordingOutputMode::video;
}
QString displayName(RecordingOutputMode mode);
} // namespace RecordingOutputModes
