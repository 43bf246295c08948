/*
 * Pins the values the recording settings produce, using direct calls that share no state between
 * tests. A table feeds calculatedBitrate, the next test follows format and quality to a codec and
 * then through make to profile and key frame interval, and the last covers raw-value parsing and
 * the audio settings. Expected results are literals, so a changed factor or limit fails here.
 */
#include "Services/Capture/Recording/RecordingEncodingSettings.h"

#include <gtest/gtest.h>

namespace {

using Codec = MovieWriterSettings::Codec;
using Profile = MovieWriterSettings::Profile;

TEST(RecordingEncodingSettings, BitrateCases) {
    struct Case {
        int w, h, fps;
        VideoQuality quality;
        Codec codec;
        int64_t expected;
    };
    // Between floor and ceiling the bitrate is width x height x fps times a factor set by quality
    // and codec: 1920 x 1080 x 60 = 124,416,000, times 0.2 for high H.264 or 0.18 for high HEVC.
    // The 3840 x 2160 row would reach 89,579,520 without its ceiling.
    const Case cases[] = {
        {1920, 1080, 60, VideoQuality::high, Codec::h264, 24'883'200},
        {1920, 1080, 60, VideoQuality::high, Codec::hevc, 22'394'880},
        {3840, 2160, 60, VideoQuality::high, Codec::hevc, 60'000'000}, // ceiling
        {640, 360, 30, VideoQuality::low, Codec::h264, 1'000'000},     // floor
        {1512, 982, 30, VideoQuality::high, Codec::hevc, 8'017'834},   // 8,017,833.6 rounded
        {1280, 720, 30, VideoQuality::medium, Codec::h264, 3'594'240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordingVideoEncodingSettings::calculatedBitrate(c.w, c.h, c.fps, c.quality, c.codec),
                  c.expected)
            << c.w << "x" << c.h << "@" << c.fps;
}

TEST(RecordingEncodingSettings, CodecAndProfileFollowFormatAndQuality) {
    using namespace RecordingVideoEncodingSettings;
    EXPECT_EQ(preferredCodec(VideoFormat::mp4, VideoQuality::high), Codec::h264);
    EXPECT_EQ(preferredCodec(VideoFormat::mov, VideoQuality::high), Codec::hevc);
    EXPECT_EQ(preferredCodec(VideoFormat::mov, VideoQuality::medium), Codec::h264);
    EXPECT_EQ(preferredCodec(VideoFormat::mov, VideoQuality::low), Codec::h264);

    const auto high = make(1920, 1080, 30, VideoQuality::high, Codec::h264, 1);
    EXPECT_EQ(high.profileLevel, Profile::high);
    // The interval follows the frame rate, 30 here and 60 below, which is one second of frames.
    EXPECT_EQ(high.maxKeyFrameInterval, 30);
    EXPECT_EQ(make(1920, 1080, 60, VideoQuality::medium, Codec::h264, 1).profileLevel, Profile::main);
    EXPECT_EQ(make(1920, 1080, 60, VideoQuality::medium, Codec::h264, 1).maxKeyFrameInterval, 60);
    EXPECT_EQ(make(1920, 1080, 60, VideoQuality::low, Codec::h264, 1).profileLevel, Profile::baseline);
    // The profile is optional, and HEVC leaves it unset even at high quality.
    EXPECT_FALSE(make(1920, 1080, 60, VideoQuality::high, Codec::hevc, 1).profileLevel);
    EXPECT_EQ(high.colorPrimaries, QStringLiteral("ITU_R_709_2"));
}

TEST(RecordingEncodingSettings, RawValuesAndAudio) {
    EXPECT_EQ(VideoQualities::fromRawValue(QStringLiteral("medium")), VideoQuality::medium);
    // Matching is case-sensitive, and neither an unknown nor an empty string falls back to a
    // default.
    EXPECT_FALSE(VideoQualities::fromRawValue(QStringLiteral("High")));
    EXPECT_FALSE(VideoQualities::fromRawValue(QString()));
    EXPECT_EQ(VideoFormats::fromRawValue(QStringLiteral("mov")), VideoFormat::mov);
    EXPECT_FALSE(VideoFormats::fromRawValue(QStringLiteral("mkv")));
    EXPECT_EQ(VideoFormats::fileExtension(VideoFormat::mp4), QStringLiteral("mp4"));

    const auto system = RecordingAudioEncodingSettings::makeSystemAudioSettings();
    EXPECT_EQ(system.bitrate, 128'000);
    EXPECT_EQ(system.formatID, 0x61616320u);
    EXPECT_EQ(RecordingAudioEncodingSettings::makeMixedAudioSettings().bitrate, 192'000);
    const QByteArray layout = RecordingAudioEncodingSettings::stereoChannelLayoutData();
    ASSERT_EQ(layout.size(), 32);
    quint32 tag = 0;
    std::memcpy(&tag, layout.constData(), 4);
    EXPECT_EQ(tag, 6'619'138u);
    // 6,619,138 is 0x00650002, which leaves 30 of the 32 bytes zero.
    EXPECT_EQ(layout.count('\0'), 32 - 2); // only the tag's two non-zero bytes
}

} // namespace
