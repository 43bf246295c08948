/*
 * Maps a container format and a quality to the codec, bitrate, profile and audio settings for a
 * recording. preferredCodec() chooses the codec, calculatedBitrate() derives a rate from the frame
 * size and the quality tables, and make() copies such values into one settings object without
 * checking them. The functions keep no state, so the caller has to pass the same codec and quality
 * through each step.
 */
#include "RecordingEncodingSettings.h"

#include "Shared/Localization/Texts/RecordingToolbar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VideoFormats {

QString rawValue(VideoFormat format) {
    return format == VideoFormat::mov ? QStringLiteral("mov") : QStringLiteral("mp4");
}

std::optional<VideoFormat> fromRawValue(const QString& raw) {
    // The match is exact and case-sensitive: "mp4" is found, while "MP4" gives none.
    for (VideoFormat f : allCases)
        if (rawValue(f) == raw)
            return f;
    return std::nullopt;
}

QString fileExtension(VideoFormat format) {
    // The raw value doubles as the extension, so changing it alters both the file names and what
    // fromRawValue() accepts.
    return rawValue(format);
}

MovieWriterSettings::Container fileType(VideoFormat format) {
    return format == VideoFormat::mov ? MovieWriterSettings::Container::mov
                                      : MovieWriterSettings::Container::mp4;
}

} // namespace VideoFormats

namespace VideoQualities {

QString rawValue(VideoQuality quality) {
    switch (quality) {
    case VideoQuality::high:
        return QStringLiteral("high");
    case VideoQuality::medium:
        return QStringLiteral("medium");
    case VideoQuality::low:
        break;
    }
    return QStringLiteral("low");
}

std::optional<VideoQuality> fromRawValue(const QString& raw) {
    for (VideoQuality q : allCases)
        if (rawValue(q) == raw)
            return q;
    return std::nullopt;
}

double bitsPerPixelPerFrame(VideoQuality quality) {
    return quality == VideoQuality::high ? 0.2 : quality == VideoQuality::medium ? 0.13 : 0.08;
}

int64_t minBitrate(VideoQuality quality) {
    return quality == VideoQuality::high     ? 2'500'000
           : quality == VideoQuality::medium ? 1'600'000
                                             : 1'000'000;
}

int64_t maxBitrate(VideoQuality quality) {
    return quality == VideoQuality::high     ? 60'000'000
           : quality == VideoQuality::medium ? 35'000'000
                                             : 20'000'000;
}

MovieWriterSettings::Profile h264ProfileLevel(VideoQuality quality) {
    return quality == VideoQuality::high     ? MovieWriterSettings::Profile::high
           : quality == VideoQuality::medium ? MovieWriterSettings::Profile::main
                                             : MovieWriterSettings::Profile::baseline;
}

QString displayName(VideoQuality quality) {
    return quality == VideoQuality::high     ? L10n::RecordingToolbar::qualityHigh()
           : quality == VideoQuality::medium ? L10n::RecordingToolbar::qualityMedium()
                                             : L10n::RecordingToolbar::qualityLow();
}

} // namespace VideoQualities

namespace RecordingVideoEncodingSettings {

VideoCodec preferredCodec(VideoFormat format, VideoQuality quality) {
    // HEVC needs both the mov container and high quality; every other pair gets H.264.
    return format == VideoFormat::mov && quality == VideoQuality::high ? VideoCodec::hevc : VideoCodec::h264;
}

int64_t calculatedBitrate(int width, int height, int fps, VideoQuality quality, VideoCodec codec) {
    // 1920 x 1080 at 60 fps in high quality gives 124,416,000 x 0.2 = 24,883,200, or 22,394,880
    // for HEVC. Converting each factor first avoids int overflow: 7680 x 4320 at 120 fps is
    // already 3,981,312,000.
    double raw = double(width) * double(height) * double(fps) * VideoQualities::bitsPerPixelPerFrame(quality);
    if (codec == VideoCodec::hevc)
        raw *= 0.9;
    // Clamped after the HEVC reduction, so both codecs share the same limits. 640 x 360 at 30 fps
    // in low quality gives 552,960 and is raised to 1,000,000; a zero size also ends at the
    // minimum.
    const double clamped = std::min(std::max(raw, double(VideoQualities::minBitrate(quality))),
                                    double(VideoQualities::maxBitrate(quality)));
    return int64_t(std::llround(clamped));
}

RecordingVideoSettings make(int width, int height, int fps, VideoQuality quality, VideoCodec codec,
                            int64_t bitrate) {
    RecordingVideoSettings s;
    s.codec = codec;
    s.width = width;
    s.height = height;
    s.averageBitrate = bitrate;
    s.expectedSourceFrameRate = fps;
    // Equal to the frame rate, so counted in frames this is one second at the expected rate.
    s.maxKeyFrameInterval = fps;
    // The quality's profile applies to H.264 only; for HEVC the field keeps its default.
    if (codec == VideoCodec::h264)
        s.profileLevel = VideoQualities::h264ProfileLevel(quality);
    return s;
}

QString codecLabel(VideoCodec codec) {
    return codec == VideoCodec::hevc ? QStringLiteral("hevc") : QStringLiteral("h264");
}

} // namespace RecordingVideoEncodingSettings

namespace RecordingAudioEncodingSettings {

namespace {
RecordingAudioSettings makeStereoAACSettings(int bitrate) {
    RecordingAudioSettings s;
    s.formatID = 0x61616320; // 'aac '
    s.bitrate = bitrate;
    s.channelLayout = stereoChannelLayoutData();
    return s;
}
} // namespace

RecordingAudioSettings makeSystemAudioSettings() {
    return makeStereoAACSettings(128'000);
}
RecordingAudioSettings makeMicrophoneAudioSettings() {
    return makeStereoAACSettings(128'000);
}
// The same rate as kMixedAudioBitrate in the compatibility exporter. They are separate constants,
// so changing one does not change the other.
RecordingAudioSettings makeMixedAudioSettings() {
    return makeStereoAACSettings(192'000);
}
RecordingCaptureLPCMSettings makeMicrophoneCaptureLPCMSettings() {
    return {};
}

// The result is 32 bytes, all zero but the first four, which hold (101 << 16) | 2 = 6,619,138 in
// the machine's own byte order. memcpy writes them without assuming that the array is aligned for
// a quint32.
QByteArray stereoChannelLayoutData() {
    QByteArray bytes(32, '\0');
    const quint32 stereoTag = (101u << 16) | 2u;
    std::memcpy(bytes.data(), &stereoTag, sizeof stereoTag);
    return bytes;
}

} // namespace RecordingAudioEncodingSettings
