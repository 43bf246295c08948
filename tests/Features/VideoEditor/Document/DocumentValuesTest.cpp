#include "Features/VideoEditor/Document/AutoFocusPathCache.h"
#include "Features/VideoEditor/Document/VideoEditorSizeEstimate.h"
#include "Features/VideoEditor/Document/VideoEditorSnapshot.h"
#include "support/RecordingLogger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

ExportSettings settingsWith(ExportQuality quality, ExportDimensionPreset preset, AudioExportMode mode) {
    ExportSettings s;
    s.quality = quality;
    s.dimensionPreset = preset;
    s.audioMode = mode;
    return s;
}

} // namespace

TEST(VideoEditorEstimate, FollowsThePicturesSideTheLengthTheQualityAndTheSound) {
    using E = ExportDimensionPreset;
    // The export benchmark's movie: 60 s of a 1080p screen with two sound tracks, 22 288 469
    // bytes. Its export at half size, kept 5…55 s, wrote 9 454 671 bytes.
    VideoEditorSizeEstimate::Inputs video{
        22'288'469,
        false,
        MediaTime::fromSeconds(60),
        MediaTime::fromSeconds(50),
        {1920, 1080},
        settingsWith(ExportQuality::high, E::percent50, AudioExportMode::keep),
        false,
        0,
        2,
        {}};
    const int64_t bench = VideoEditorSizeEstimate::estimate(video);
    EXPECT_NEAR(double(bench), 9'454'671.0, 0.25 * 9'454'671);

    // Muted, the export's one track goes: 192 kbit/s for 50 s. Twice as fast, half the bytes.
    auto muted = video;
    muted.settings.audioMode = AudioExportMode::mute;
    EXPECT_NEAR(double(bench - VideoEditorSizeEstimate::estimate(muted)), 192000.0 / 8 * 50, 2);
    auto fast = video;
    fast.outputDuration = MediaTime::fromSeconds(25);
    EXPECT_NEAR(double(VideoEditorSizeEstimate::estimate(fast)), bench / 2.0, 2);
    // Low quality's factor lies 6 above: half the picture's bytes.
    auto low = muted;
    low.settings.quality = ExportQuality::low;
    EXPECT_NEAR(double(VideoEditorSizeEstimate::estimate(low)),
                VideoEditorSizeEstimate::estimate(muted) / 2.0, 2);
    // Padding counts only with a background, by the side it makes: 2000 × 1160 around 1920 × 1080.
    auto padded = muted;
    padded.settings.dimensionPreset = E::original;
    padded.backgroundPadding = 40;
    const int64_t plain = VideoEditorSizeEstimate::estimate(padded);
    padded.hasBackground = true;
    EXPECT_NEAR(double(VideoEditorSizeEstimate::estimate(padded)),
                plain * std::sqrt(2000.0 * 1160 / (1920 * 1080)), 2);

    auto unreadable = video;
    unreadable.sourceFileSize.reset();
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(unreadable), 0);
    auto unloaded = video;
    unloaded.duration = MediaTime::zero();
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(unloaded), 0);
    auto tiny = muted; // nothing but a few bytes of picture
    tiny.sourceFileSize = 10;
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(tiny), 1024);

    // The hint's baseline: the same export at the movie's own size.
    auto whole = video;
    whole.settings.dimensionPreset = E::original;
    EXPECT_EQ(VideoEditorSizeEstimate::baseline(video), VideoEditorSizeEstimate::estimate(whole));

    // A GIF takes its sampled resize whatever the quality and audio mode, and none without one;
    // at its own size it stays its file; its baseline is its file.
    VideoEditorSizeEstimate::Inputs gif{
        1'000'000,         true,       MediaTime::zero(),
        MediaTime::zero(), {800, 600}, settingsWith(ExportQuality::low, E::percent50, AudioExportMode::mute)};
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(gif), 0);
    gif.resizedGIFSize = 780'000;
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(gif), 780'000);
    EXPECT_EQ(VideoEditorSizeEstimate::baseline(gif), 1'000'000);
    gif.settings.dimensionPreset = E::original;
    EXPECT_FALSE(VideoEditorSizeEstimate::resizesGIF(gif));
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(gif), 1'000'000);
}

TEST(VideoEditorState, CameraPathsAreRebuiltOnlyForChangedInputs) {
    RecordingLogger log;
    RecordingMetadata metadata;
    metadata.samplesPerSecond = 60;
    for (int i = 0; i < 60 * 120; ++i)
        metadata.mouseSamples.push_back({i / 60.0, 0.5 + 0.3 * std::sin(i / 90.0), 0.5, true});
    const auto segment = [](double start, ZoomType type) {
        return ZoomSegment(QUuid::createUuid(), start, 5, 2, {0.5, 0.5}, type, 0.55, 0.45, true);
    };
    std::vector<ZoomSegment> segments{segment(10, ZoomType::auto_), segment(40, ZoomType::auto_),
                                      segment(70, ZoomType::manual)};
    AutoFocusPathCache cache;
    const auto rebuilt = [&] { return log.entries(QStringLiteral("Auto-focus path rebuilt")).size(); };

    EXPECT_EQ(cache.rebuild(segments, &metadata).size(), 2u);
    EXPECT_EQ(rebuilt(), 2u);
    EXPECT_FALSE(cache.paths().contains(segments[2].id));
    const AutoFocusCameraPath second = cache.paths().value(segments[1].id);

    segments[0].zoomLevel = 3;
    EXPECT_EQ(cache.rebuild(segments, &metadata), std::vector{segments[0].id});
    EXPECT_EQ(rebuilt(), 3u);
    EXPECT_EQ(cache.paths().value(segments[1].id), second) << "the other path is kept as it was";

    segments[1].startTime += 2; // within the range its path covers
    segments[1].isEnabled = false;
    EXPECT_TRUE(cache.rebuild(segments, &metadata).empty());
    segments[1].startTime = 90; // far away: the old path does not cover it
    EXPECT_EQ(cache.rebuild(segments, &metadata), std::vector{segments[1].id});

    segments[0].zoomType = ZoomType::manual;
    cache.rebuild(segments, &metadata);
    EXPECT_FALSE(cache.paths().contains(segments[0].id));
    segments[0].zoomType = ZoomType::auto_;
    EXPECT_EQ(cache.rebuild(segments, &metadata), std::vector{segments[0].id});

    RecordingMetadata silent;
    EXPECT_TRUE(cache.rebuild(segments, &silent).empty());
    EXPECT_TRUE(cache.paths().isEmpty());
    EXPECT_TRUE(cache.rebuild(segments, nullptr).empty());
}

TEST(VideoEditorState, UnsavedChangesAreJudgedByValue) {
    VideoEditorSnapshot saved;
    saved.trimEnd = MediaTime(6000, 600);
    struct Case {
        const char* what;
        std::function<void(VideoEditorSnapshot&)> change;
        bool movie, gif;
    } cases[] = {
        {"nothing", [](auto&) {}, false, false},
        {"end on another timescale", [](auto& s) { s.trimEnd = MediaTime(600000, 60000); }, false, false},
        {"trim", [](auto& s) { s.trimStart = MediaTime(1, 600); }, true, false},
        {"mute", [](auto& s) { s.isMuted = true; }, true, false},
        {"padding", [](auto& s) { s.backgroundPadding = 0.000001; }, true, false},
        {"style", [](auto& s) { s.backgroundStyle = BackgroundStyle::SolidColor{Qt::blue}; }, true, false},
        {"zoom",
         [](auto& s) {
             s.zoomSegments.push_back({QUuid(), 0, 1, 2, {}, ZoomType::manual, 0.5, 0.5, true});
         },
         true, false},
        {"speed",
         [](auto& s) {
             s.speedSegments.push_back({QUuid(), 0, 1, 2, true});
         },
         true, false},
        {"quality", [](auto& s) { s.exportSettings.quality = ExportQuality::low; }, true, false},
        {"preset", [](auto& s) { s.exportSettings.dimensionPreset = ExportDimensionPreset::percent50; }, true,
         true},
        {"custom width", [](auto& s) { s.exportSettings.customWidth = 640; }, true, true},
    };
    for (const auto& c : cases) {
        VideoEditorSnapshot now = saved;
        c.change(now);
        EXPECT_EQ(now.differsFrom(saved, false), c.movie) << c.what;
        EXPECT_EQ(now.differsFrom(saved, true), c.gif) << c.what;
    }
}
