#pragma once

#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <expected>
#include <optional>
#include <vector>

enum class RecordingCoordinateSpace { bottomLeftNormalized, topLeftNormalized };
enum class RecordingAudioSourceTrackRole { systemAudio, microphone };

// "bottomLeftNormalized" or "topLeftNormalized", as stored.
QString rawValue(RecordingCoordinateSpace space);

namespace RecordingAudioSourceTrackRoles {
QString rawValue(RecordingAudioSourceTrackRole role);
std::optional<RecordingAudioSourceTrackRole> fromRawValue(const QString& raw);
std::vector<RecordingAudioSourceTrackRole> roles(bool capturesSystemAudio, bool capturesMicrophone);
} // namespace RecordingAudioSourceTrackRoles

struct RecordedMouseSample {
    double time = 0; // seconds since the recording started, pauses left out
    double normalizedX = 0;
    double normalizedY = 0;
    bool isInsideCapture = false;

    QPointF normalizedPoint() const { return {normalizedX, normalizedY}; }
    bool operator==(const RecordedMouseSample&) const = default;
};

struct RecordingAudioSourceTrack {
    int trackID = 0;
    RecordingAudioSourceTrackRole role = RecordingAudioSourceTrackRole::systemAudio;
    bool operator==(const RecordingAudioSourceTrack&) const = default;
};

// The cursor samples and audio-source facts of one recording, for the video editor; stored as one
// JSON file per recording.
struct RecordingMetadata {
    static constexpr int currentVersion = 5;

    int version = currentVersion;
    RecordingCoordinateSpace coordinateSpace = RecordingCoordinateSpace::topLeftNormalized;
    QSizeF captureSize;
    int samplesPerSecond = 0;
    std::vector<RecordedMouseSample> mouseSamples;
    std::optional<QUrl> audioSourceURL;
    std::vector<RecordingAudioSourceTrackRole> audioSourceTrackRoles;
    std::vector<RecordingAudioSourceTrack> audioSourceTracks;
    // The rate the screen was captured at; 0 where the record does not say (older records). A
    // still screen's frames come seconds apart, so the movie's own rate does not tell it.
    int framesPerSecond = 0;

    bool operator==(const RecordingMetadata&) const = default;

    // Pretty-printed JSON with sorted keys; the audio fields only when set.
    QByteArray encoded() const;
    // The record as stored, older versions with their defaults; an error text when a required key
    // is missing or a value is of the wrong type or not one of the listed strings.
    static std::expected<RecordingMetadata, QString> decode(const QByteArray& json);
    // Version 5 with a top-left origin: bottom-left samples are mirrored and clamped to 0...1.
    RecordingMetadata canonicalizedForCurrentVersion() const;
};
