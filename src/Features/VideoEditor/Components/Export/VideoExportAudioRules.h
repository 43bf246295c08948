#pragma once

#include "Features/VideoEditor/Models/ExportSettings.h"

#include <QString>
#include <vector>

// The audio tab's choices over the export settings, as plain functions of the document's values.
namespace VideoExportAudioRules {

inline constexpr float volumeStep = 0.05f;

// One row per track role; a movie with no known roles gets the one mixed row.
std::vector<VideoEditorAudioTrackRole>
customAudioVolumeRoles(const std::vector<VideoEditorAudioTrackRole>& roles);
// Mute silences every volume; Keep raises silenced ones to 1; Custom keeps them.
ExportSettings choosingMode(ExportSettings settings, AudioExportMode mode);
// A slider value, stepped by 0.05 within 0...2 in single precision, stored in the role's field.
ExportSettings settingVolume(ExportSettings settings, const VideoEditorAudioTrackRole& role, float value);
// The integer part of volume × 100, in single precision.
int percentage(float volume);
// The tab's summary: the mode's label, or the first two roles' volumes for Custom.
QString summary(const ExportSettings& settings, const std::vector<VideoEditorAudioTrackRole>& roles);

} // namespace VideoExportAudioRules
