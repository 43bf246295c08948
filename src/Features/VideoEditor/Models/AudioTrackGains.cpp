#include "Features/VideoEditor/Models/AudioTrackGains.h"

std::optional<AudioTrackGains> AudioTrackGains::make(int audioTrackCount, const ExportSettings& settings,
                                                     std::span<const VideoEditorAudioTrackRole> roles) {
    if (settings.audioMode != AudioExportMode::custom || audioTrackCount <= 0)
        return std::nullopt;
    std::vector<VideoEditorAudioTrackRole> assumed;
    if (roles.size() != size_t(audioTrackCount)) {
        assumed = VideoEditorAudioTrackRole::roles(audioTrackCount);
        roles = assumed;
    }
    AudioTrackGains result;
    result.gains.reserve(roles.size());
    for (int i = 0; i < audioTrackCount; ++i)
        result.gains.push_back({i, settings.effectiveVolume(roles[size_t(i)])});
    return result;
}
