/*
 * Checks three value computations of the video editor: the estimated export size, the cache of
 * camera paths that follow the mouse, and the comparison that decides whether a document has
 * unsaved changes. The tests call them directly, with no window and no real media file. The size
 * and snapshot cases change one input at a time against a base value. The cache test is instead
 * one continuous story, where each rebuild starts from the paths the previous one left behind.
 */
#include "Features/VideoEditor/AutoFocusPathCache.h"
#include "Features/VideoEditor/VideoEditorSizeEstimate.h"
#include "Features/VideoEditor/VideoEditorSnapshot.h"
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

// The expected numbers show how the factors multiply. Trimming 60 s to 30 s halves 100,000,000
// bytes, and medium quality takes six tenths of that, about 30,000,000. With percent50 a quarter
// of the pixels remains, 7,500,000, and muting takes off another tenth, which gives 6,750,000.
TEST(VideoEditorEstimate, ProportionalToTrimSizeQualityAndAudio) {
    using E = ExportDimensionPreset;
    VideoEditorSizeEstimate::Inputs video{
        100'000'000,           false,
        MediaTime(36000, 600), MediaTime(18000, 600),
        {1920, 1080},          settingsWith(ExportQuality::medium, E::original, AudioExportMode::keep)};
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(video), 30'000'001);
    video.settings = settingsWith(ExportQuality::medium, E::percent50, AudioExportMode::mute);
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(video), 6'750'000);

    // Padding 40 counts a 2000 × 1160 canvas, but only with a background.
    video.settings = settingsWith(ExportQuality::high, E::original, AudioExportMode::keep);
    // The full duration, high quality and original size leave every factor at one, so the next
    // results show the effect of padding alone.
    video.trimmedDuration = video.duration;
    video.backgroundPadding = 40;
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(video), 100'000'000);
    video.hasBackground = true;
    // Padding is added on both sides: 1920 + 2 × 40 = 2000 and 1080 + 2 × 40 = 1160. The area
    // ratio of about 1.1188 raises the estimate to 111,882,716 bytes, with the fraction cut off.
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(video),
              int64_t(std::trunc(100'000'000.0 * 2000 * 1160 / (1920 * 1080))));

    auto unreadable = video;
    unreadable.sourceFileSize.reset();
    // An unknown file size and a zero duration both give 0, meaning no estimate, which differs
    // from the 1024-byte floor that a known but tiny file gets.
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(unreadable), 0);
    auto unloaded = video;
    unloaded.duration = MediaTime::zero();
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(unloaded), 0);
    auto tiny = video;
    tiny.sourceFileSize = 10;
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(tiny), 1024);

    const VideoEditorSizeEstimate::Inputs gif{
        1'000'000,         true,       MediaTime::zero(),
        MediaTime::zero(), {800, 600}, settingsWith(ExportQuality::low, E::percent50, AudioExportMode::mute)};
    // A GIF is scaled by area alone: 1,000,000 / 4 = 250,000. Low quality and mute change nothing
    // here, and the zero duration that stops a movie's estimate does not stop this one.
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(gif), 250'000);
}

// rebuild() returns the ids of the paths it computed anew and writes a log entry for each. The
// test reads both, so a path that is recomputed needlessly shows up even if its value comes out
// the same.
TEST(VideoEditorState, CameraPathsAreRebuiltOnlyForChangedInputs) {
    RecordingLogger log;
    RecordingMetadata metadata;
    metadata.samplesPerSecond = 60;
    // 60 × 120 = 7200 samples make two minutes of recording, so the segments at 10, 40, 70 and
    // later 90 seconds all lie over mouse data.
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
    // The zoom level is an input of the path, so this one segment is rebuilt and the log count
    // goes from 2 to 3.
    EXPECT_EQ(cache.rebuild(segments, &metadata), std::vector{segments[0].id});
    EXPECT_EQ(rebuilt(), 3u);
    EXPECT_EQ(cache.paths().value(segments[1].id), second) << "the other path is kept as it was";

    segments[1].startTime += 2; // within the range its path covers
    segments[1].isEnabled = false;
    EXPECT_TRUE(cache.rebuild(segments, &metadata).empty());
    segments[1].startTime = 90; // far away: the old path does not cover it
    // The segment is still disabled and yet is rebuilt: being enabled plays no part in whether a
    // path is kept current.
    EXPECT_EQ(cache.rebuild(segments, &metadata), std::vector{segments[1].id});

    // Turning manual drops the path at once. Going back to automatic therefore has to compute it
    // again, although the other inputs are unchanged.
    segments[0].zoomType = ZoomType::manual;
    cache.rebuild(segments, &metadata);
    EXPECT_FALSE(cache.paths().contains(segments[0].id));
    segments[0].zoomType = ZoomType::auto_;
    EXPECT_EQ(cache.rebuild(segments, &metadata), std::vector{segments[0].id});

    RecordingMetadata silent;
    // Metadata without mouse samples empties the cache, including paths built earlier from good
    // data.
    EXPECT_TRUE(cache.rebuild(segments, &silent).empty());
    EXPECT_TRUE(cache.paths().isEmpty());
    EXPECT_TRUE(cache.rebuild(segments, nullptr).empty());
}

TEST(VideoEditorState, UnsavedChangesAreJudgedByValue) {
    VideoEditorSnapshot saved;
    // 6000/600 and the 600000/60000 used below are both 10 s, so a comparison of raw numerators
    // would wrongly report a change.
    saved.trimEnd = MediaTime(6000, 600);
    struct Case {
        const char* what;
        std::function<void(VideoEditorSnapshot&)> change;
        // The expected answers of differsFrom() when its second argument is false or true. For a
        // GIF, just the output dimensions count, so trim, sound, background, zoom, speed and
        // quality leave it unchanged.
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
        // A fresh copy for each case keeps the changes from adding up.
        VideoEditorSnapshot now = saved;
        c.change(now);
        EXPECT_EQ(now.differsFrom(saved, false), c.movie) << c.what;
        EXPECT_EQ(now.differsFrom(saved, true), c.gif) << c.what;
    }
}
