/*
 * Works out the audio tab's values without touching the document: the settings come in by value
 * and a changed copy goes back, which the caller has to store for it to take effect.
 */
#include "VideoExportAudioRules.h"

#include "Shared/Extensions/SteppedBinding.h"

#include <cmath>

namespace VideoExportAudioRules {

std::vector<VideoEditorAudioTrackRole>
customAudioVolumeRoles(const std::vector<VideoEditorAudioTrackRole>& roles) {
    if (roles.empty())
        return {VideoEditorAudioTrackRole::mixed()};
    return roles;
}

ExportSettings choosingMode(ExportSettings settings, AudioExportMode mode) {
    switch (mode) {
    case AudioExportMode::mute:
        settings.muteAllAudioVolumes();
        break;
    case AudioExportMode::keep:
        settings.resetMutedAudioVolumesToDefault();
        break;
    case AudioExportMode::custom:
        break;
    }
    settings.audioMode = mode;
    return settings;
}

// The stepping works on a binding, so a local copy of the volume serves as its field; the stepped
// result is then read back from that copy.
ExportSettings settingVolume(ExportSettings settings, const VideoEditorAudioTrackRole& role, float value) {
    float stored = settings.audioVolumeFor(role);
    const Binding<float> field{[&] { return stored; }, [&](float v) { stored = v; }};
    stepped(field, volumeStep, 0.0f, 2.0f)(value);
    settings.setAudioVolume(stored, role);
    return settings;
}

// Turning an infinite or NaN float into an int is undefined, so such a volume reads as 0. A volume
// of 0.999 gives 99, not 100.
int percentage(float volume) {
    const float scaled = volume * 100.0f;
    return std::isfinite(scaled) ? int(std::trunc(scaled)) : 0;
}

QString summary(const ExportSettings& settings, const std::vector<VideoEditorAudioTrackRole>& roles) {
    if (settings.audioMode != AudioExportMode::custom)
        return localizedLabel(settings.audioMode);
    const auto rows = customAudioVolumeRoles(roles);
    if (rows.size() == 1)
        return QStringLiteral("%1%").arg(percentage(settings.audioVolumeFor(rows.front())));
    QStringList parts;
    // Indexing two rows is within bounds: customAudioVolumeRoles() never returns an empty list and
    // the single row has returned above. Further roles are left out of the summary.
    for (size_t i = 0; i < 2; ++i)
        parts << QStringLiteral("%1 %2%")
                     .arg(rows[i].compactLabel())
                     .arg(percentage(settings.audioVolumeFor(rows[i])));
    return parts.join(QStringLiteral(" · "));
}

} // namespace VideoExportAudioRules
