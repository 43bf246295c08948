#include "Features/VideoEditor/Models/ExportSettings.h"

#include "Features/VideoEditor/Models/VideoEditorExportLayout.h"

#include <algorithm>
#include <cmath>

namespace Layout = VideoEditorExportLayout;

QSizeF ExportSettings::exportSize(QSizeF source) const {
    if (dimensionPreset == ExportDimensionPreset::original) {
        const QSizeF fitted = Layout::fittedToEncoder(source);
        return fitted == source ? source : Layout::evenSize(fitted);
    }
    if (const auto ratio = aspectRatio(dimensionPreset))
        return Layout::aspectRatioCanvasSize(source, *ratio);
    if (const auto factor = scaleFactor(dimensionPreset))
        return Layout::evenSize(
            Layout::fittedToEncoder(QSizeF(*factor * source.width(), *factor * source.height())));
    return Layout::evenSize(QSizeF(std::min(customWidth, Layout::maximumEncodedDimension),
                                   std::min(customHeight, Layout::maximumEncodedDimension)));
}

QRectF ExportSettings::videoContentRect(QSizeF source) const {
    return Layout::aspectFitRect(source, exportSize(source));
}

std::optional<QString> ExportSettings::aspectRatioString(QSizeF source) const {
    return Layout::aspectRatioString(exportSize(source));
}

float ExportSettings::clampedAudioVolume(float volume) {
    if (std::isnan(volume) || volume <= 0)
        return 0;
    return volume > 2 ? 2 : volume;
}

float ExportSettings::audioVolumeFor(const VideoEditorAudioTrackRole& role) const {
    switch (role.kind()) {
    case VideoEditorAudioTrackRole::Kind::systemAudio:
        return clampedAudioVolume(systemAudioVolume);
    case VideoEditorAudioTrackRole::Kind::microphone:
        return clampedAudioVolume(microphoneAudioVolume);
    case VideoEditorAudioTrackRole::Kind::mixed:
    case VideoEditorAudioTrackRole::Kind::additional:
        break;
    }
    return clampedAudioVolume(audioVolume);
}

void ExportSettings::setAudioVolume(float volume, const VideoEditorAudioTrackRole& role) {
    const float clamped = clampedAudioVolume(volume);
    switch (role.kind()) {
    case VideoEditorAudioTrackRole::Kind::systemAudio:
        systemAudioVolume = clamped;
        return;
    case VideoEditorAudioTrackRole::Kind::microphone:
        microphoneAudioVolume = clamped;
        return;
    case VideoEditorAudioTrackRole::Kind::mixed:
    case VideoEditorAudioTrackRole::Kind::additional:
        break;
    }
    audioVolume = clamped;
}

float ExportSettings::effectiveVolume(const VideoEditorAudioTrackRole& role) const {
    switch (audioMode) {
    case AudioExportMode::keep:
        return 1.0f;
    case AudioExportMode::mute:
        return 0.0f;
    case AudioExportMode::custom:
        break;
    }
    return audioVolumeFor(role);
}

void ExportSettings::muteAllAudioVolumes() {
    audioVolume = systemAudioVolume = microphoneAudioVolume = 0;
}

void ExportSettings::resetMutedAudioVolumesToDefault() {
    for (float* volume : {&audioVolume, &systemAudioVolume, &microphoneAudioVolume})
        if (*volume == 0)
            *volume = 1.0f;
}
