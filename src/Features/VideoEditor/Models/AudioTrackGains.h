#pragma once

#include "Features/VideoEditor/Models/ExportSettings.h"
#include "Features/VideoEditor/Models/VideoEditorAudioTrackRole.h"

#include <optional>
#include <span>
#include <vector>

// The per-track gains an export or the preview applies: one constant gain per audio track, the
// track given by its index among the source's audio tracks in file order.
struct AudioTrackGain {
    int trackIndex = 0;
    float gain = 1.0f;
    bool operator==(const AudioTrackGain&) const = default;
};

struct AudioTrackGains {
    std::vector<AudioTrackGain> gains; // in track order

    // None unless the mode is custom and there are tracks (the tracks then play at their own
    // level). Roles that do not account for every track are replaced by the assumed ones.
    static std::optional<AudioTrackGains> make(int audioTrackCount, const ExportSettings& settings,
                                               std::span<const VideoEditorAudioTrackRole> roles);

    bool operator==(const AudioTrackGains&) const = default;
};
