/*
 * Declares how a recording's container and quality become the values its movie writer is
 * configured with. For video, the codec from preferredCodec is an input of calculatedBitrate, and
 * make takes both the codec and the bitrate to fill a RecordingVideoSettings. The audio builders
 * take no arguments, so their results do not depend on the chosen format or quality.
 */
#pragma once

#include "Platform/Media/MovieWriter.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The recording's container, video quality and every encoder setting derived from them.
enum class VideoFormat { mov, mp4 };
enum class VideoQuality { high, medium, low };

namespace VideoFormats {
// Written by hand: a new enumerator must be added here and the array size raised, or loops over it
// pass the new format by.
inline constexpr std::array<VideoFormat, 2> allCases{VideoFormat::mov, VideoFormat::mp4};
QString rawValue(VideoFormat format);
// Absent for an unknown string, so a caller reading a stored choice needs a fallback.
std::optional<VideoFormat> fromRawValue(const QString& raw);
QString fileExtension(VideoFormat format);
MovieWriterSettings::Container fileType(VideoFormat format);
} // namespace VideoFormats

namespace VideoQualities {
inline constexpr std::array<VideoQuality, 3> allCases{VideoQuality::high, VideoQuality::medium,
                                                      VideoQuality::low};
QString rawValue(VideoQuality quality);
std::optional<VideoQuality> fromRawValue(const QString& raw);
// Multiplied by width, height and rate this gives bits per second: 0.1 at 1920 x 1080 and 60 fps
// would be 12,441,600.
double bitsPerPixelPerFrame(VideoQuality quality);
int64_t minBitrate(VideoQuality quality);
int64_t maxBitrate(VideoQuality quality);
MovieWriterSettings::Profile h264ProfileLevel(VideoQuality quality);
QString displayName(VideoQuality quality);
} // namespace VideoQualities

using VideoCodec = MovieWriterSettings::Codec;

// What the writer's video input is configured with.
struct RecordingVideoSettings {
    VideoCodec codec = VideoCodec::h264;
    // The zeros here and below are placeholders, not usable values.
    int width = 0;
    int height = 0;
    int64_t averageBitrate = 0;
    int expectedSourceFrameRate = 0;
    int maxKeyFrameInterval = 0;
    std::optional<MovieWriterSettings::Profile> profileLevel; // H.264 only
    // All three ITU-R BT.709.
    QString colorPrimaries = QStringLiteral("ITU_R_709_2");
    QString transferFunction = QStringLiteral("ITU_R_709_2");
    QString yCbCrMatrix = QStringLiteral("ITU_R_709_2");
};

namespace RecordingVideoEncodingSettings {
VideoCodec preferredCodec(VideoFormat format, VideoQuality quality);
int64_t calculatedBitrate(int width, int height, int fps, VideoQuality quality, VideoCodec codec);
RecordingVideoSettings make(int width, int height, int fps, VideoQuality quality, VideoCodec codec,
                            int64_t bitrate);
QString codecLabel(VideoCodec codec); // "hevc" or "h264"
} // namespace RecordingVideoEncodingSettings

struct RecordingAudioSettings {
    quint32 formatID = 0; // four-character code
    int sampleRate = 48000;
    int channels = 2;
    int bitrate = 0;
    QByteArray channelLayout;
};

struct RecordingCaptureLPCMSettings {
    quint32 formatID = 0x6c70636d; // 'lpcm'
    int sampleRate = 48000;
    // With the other defaults, one stereo frame takes 8 bytes, or 384,000 bytes a second.
    int bitDepth = 32;
    bool isFloat = true;
    bool isBigEndian = false;
    bool isNonInterleaved = false;
};

namespace RecordingAudioEncodingSettings {
RecordingAudioSettings makeSystemAudioSettings();
RecordingAudioSettings makeMicrophoneAudioSettings();
RecordingAudioSettings makeMixedAudioSettings();
RecordingCaptureLPCMSettings makeMicrophoneCaptureLPCMSettings();
// The 32-byte stereo channel layout record, native byte order.
QByteArray stereoChannelLayoutData();
} // namespace RecordingAudioEncodingSettings
