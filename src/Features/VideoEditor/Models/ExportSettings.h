#pragma once

#include "Features/VideoEditor/Models/AudioExportMode.h"
#include "Features/VideoEditor/Models/ExportDimensionPreset.h"
#include "Features/VideoEditor/Models/ExportQuality.h"
#include "Features/VideoEditor/Models/VideoEditorAudioTrackRole.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

// The export choices of one editor window; not persisted.
struct ExportSettings {
    ExportQuality quality = ExportQuality::high;
    ExportDimensionPreset dimensionPreset = ExportDimensionPreset::original;
    int customWidth = 1920;
    int customHeight = 1080;
    bool aspectRatioLocked = true;
    AudioExportMode audioMode = AudioExportMode::keep;
    // Linear gains, meaningful within 0...2; readers clamp.
    float audioVolume = 1.0f;
    float systemAudioVolume = 1.0f;
    float microphoneAudioVolume = 1.0f;

    // The output pixel size. Original passes the source through; every other preset gives even
    // sides of at least 2 (ratio presets 0 × 0 for an empty source). No side exceeds the
    // encoder's largest: a larger result is scaled down keeping its shape (custom sides are each capped).
    QSizeF exportSize(QSizeF source) const;
    QRectF videoContentRect(QSizeF source) const;
    std::optional<QString> aspectRatioString(QSizeF source) const;

    // audioVolume(for:) in the original; a C++ member cannot share the field's name.
    float audioVolumeFor(const VideoEditorAudioTrackRole& role) const;
    void setAudioVolume(float volume, const VideoEditorAudioTrackRole& role);
    // The gain the export and the preview apply to the role's track.
    float effectiveVolume(const VideoEditorAudioTrackRole& role) const;
    bool shouldIncludeAudio() const { return audioMode != AudioExportMode::mute; }
    void muteAllAudioVolumes();
    void resetMutedAudioVolumesToDefault();

    // 0...2; not a number gives 0.
    static float clampedAudioVolume(float volume);

    bool operator==(const ExportSettings&) const = default;
};
