/*
 * Checks the document's calculations on plain values, with no player or view: the export size
 * estimate and its sample bands, the cache of camera paths, and the comparison behind unsaved
 * changes. Most tests start from one valid value, change a single input and compare with a result
 * worked out by hand. The cache test is the exception: its steps build on each other, because what
 * a rebuild does depends on the paths left by the one before.
 */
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

TEST(VideoEditorEstimate, CountsTheSampledPicturesKeyFramesAndTheSoundOverTheOutputsLength) {
    using E = ExportDimensionPreset;
    // 50 s at 30 fps: 1500 pictures, of which 6 start a run of at most 250; one AAC track.
    VideoEditorSizeEstimate::Inputs video{
        22'288'469,
        false,
        MediaTime::fromSeconds(60),
        MediaTime::fromSeconds(50),
        {1920, 1080},
        settingsWith(ExportQuality::high, E::percent50, AudioExportMode::keep),
        2,
        {}};
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(video), 0) << "nothing sampled, no guess";
    // The first number is the size of a key frame, the second that of any other picture, and the
    // third the pictures per second.
    video.picture = VideoEditorSizeEstimate::PictureSample{40'000, 5'000, 30};
    video.wholePicture = VideoEditorSizeEstimate::PictureSample{90'000, 6'000, 30};
    // 192 kbit/s is 24,000 bytes a second, so 1,200,000 for 50 seconds. The input has two tracks,
    // but the sound is counted once.
    const int64_t sound = 192'000 / 8 * 50;
    // 240,000 for key frames, 7,470,000 for the other 1494 pictures and 1,200,000 of sound make
    // 8,910,000. The baseline uses the whole-size sample instead and comes to 10,704,000.
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(video), 6 * 40'000 + 1494 * 5'000 + sound);
    EXPECT_EQ(VideoEditorSizeEstimate::baseline(video), 6 * 90'000 + 1494 * 6'000 + sound);

    struct Case {
        const char* name;
        std::function<void(VideoEditorSizeEstimate::Inputs&)> change;
        int64_t expected;
    };
    // Each case edits a fresh copy of `video`. The still screen has 1.5 × 50 = 75 pictures, one of
    // them a key frame. A missing file size or a zero source duration gives 0, though the samples
    // are there. The last case adds up to 6 × 10 = 60 bytes and is raised to the minimum of 1024.
    const Case cases[] = {
        {"muted", [](auto& in) { in.settings.audioMode = AudioExportMode::mute; }, 6 * 40'000 + 1494 * 5'000},
        {"no sound track", [](auto& in) { in.audioTracks = 0; }, 6 * 40'000 + 1494 * 5'000},
        // Twice as fast: 750 pictures, 3 key frames, half the sound.
        {"sped up", [](auto& in) { in.outputDuration = MediaTime::fromSeconds(25); },
         3 * 40'000 + 747 * 5'000 + sound / 2},
        {"a still screen", [](auto& in) { in.picture->framesPerSecond = 1.5; }, 40'000 + 74 * 5'000 + sound},
        {"unreadable", [](auto& in) { in.sourceFileSize.reset(); }, 0},
        {"not loaded", [](auto& in) { in.duration = MediaTime::zero(); }, 0},
        {"a few bytes",
         [](auto& in) {
             in.picture = VideoEditorSizeEstimate::PictureSample{10, 0, 30};
             in.audioTracks = 0;
         },
         1024},
    };
    for (const Case& c : cases) {
        auto in = video;
        c.change(in);
        EXPECT_EQ(VideoEditorSizeEstimate::estimate(in), c.expected) << c.name;
    }
    // At its own size the hint's baseline is the estimate itself.
    auto whole = video;
    // The two samples still differ here, so equal results mean that both functions work from the
    // same one at the original size.
    whole.settings.dimensionPreset = E::original;
    EXPECT_EQ(VideoEditorSizeEstimate::baseline(whole), VideoEditorSizeEstimate::estimate(whole));

    // A GIF takes its sampled resize whatever the quality and audio mode, and none without one;
    // at its own size it stays its file; its baseline is its file.
    VideoEditorSizeEstimate::Inputs gif{
        1'000'000,         true,       MediaTime::zero(),
        MediaTime::zero(), {800, 600}, settingsWith(ExportQuality::low, E::percent50, AudioExportMode::mute)};
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(gif), 0);
    // Both durations stay zero: a GIF's estimate does not need them, unlike a movie's.
    gif.resizedGIFSize = 780'000;
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(gif), 780'000);
    EXPECT_EQ(VideoEditorSizeEstimate::baseline(gif), 1'000'000);
    // The sampled 780,000 is still set, but is ignored once nothing is to be resized.
    gif.settings.dimensionPreset = E::original;
    EXPECT_FALSE(VideoEditorSizeEstimate::resizesGIF(gif));
    EXPECT_EQ(VideoEditorSizeEstimate::estimate(gif), 1'000'000);
}

// A sample's bands cover the picture's even rows once, in whole 16-row blocks but the last, none
// of more pixels than the limit where a block's row and the most bands allow it.
TEST(VideoEditorEstimate, SamplesALargePictureInBandsOfWholeBlocks) {
    using VideoEditorSizeEstimate::sampleBandPixels;
    // At 30000 × 40 a single 16-row block already has 480,000 pixels, so the rows split into 16,
    // 16 and 8. A height of 721 counts as 720, the odd row being left out. A picture without width
    // gets no bands.
    struct Case {
        QSize size;
        size_t bands;
    } const cases[] = {
        {{640, 480}, 2},  {{1280, 720}, 5}, {{1920, 1080}, 10}, {{3840, 2160}, 15},
        {{1281, 721}, 5}, {{960, 540}, 3},  {{30000, 40}, 3},   {{0, 720}, 0},
    };
    for (const Case& c : cases) {
        const auto bands = VideoEditorSizeEstimate::sampleBands(c.size);
        EXPECT_EQ(bands.size(), c.bands) << c.size.width() << "x" << c.size.height();
        int next = 0;
        for (size_t i = 0; i < bands.size(); ++i) {
            const auto& band = bands[i];
            // Each band starts where the last one ended, which rules out both gaps and overlaps.
            EXPECT_EQ(band.top, next);
            EXPECT_GT(band.height, 0);
            EXPECT_EQ(band.height % 2, 0);
            if (i + 1 < bands.size()) {
                EXPECT_EQ(band.height % 16, 0);
            }
            // The limit is checked only where the largest number of bands could hold the picture.
            // A picture in one band is exempt, and so is a band of one block, which cannot be
            // split further.
            if (bands.size() > 1 && int64_t(c.size.width()) * c.size.height() <=
                                        sampleBandPixels * VideoEditorSizeEstimate::mostSampleBands) {
                EXPECT_LE(int64_t(band.height) * c.size.width(),
                          std::max<int64_t>(sampleBandPixels, 16 * c.size.width()));
            }
            next = band.top + band.height;
        }
        if (!bands.empty()) {
            // Clearing the lowest bit rounds the height down to even, so the last band must end
            // there.
            EXPECT_EQ(next, c.size.height() & ~1) << c.size.width() << "x" << c.size.height();
        }
    }
}

// A path is kept by segment id and rebuilt only when the change affects it. The steps share one
// cache, so their order matters.
TEST(VideoEditorState, CameraPathsAreRebuiltOnlyForChangedInputs) {
    RecordingLogger log;
    RecordingMetadata metadata;
    metadata.samplesPerSecond = 60;
    // 7200 samples over two minutes. The pointer swings between 0.2 and 0.8 across the width, so
    // the camera has something to follow.
    for (int i = 0; i < 60 * 120; ++i)
        metadata.mouseSamples.push_back({i / 60.0, 0.5 + 0.3 * std::sin(i / 90.0), 0.5, true});
    const auto segment = [](double start, ZoomType type) {
        return ZoomSegment({.id = QUuid::createUuid(),
                            .startTime = start,
                            .duration = 5,
                            .zoomLevel = 2,
                            .zoomCenter = {0.5, 0.5},
                            .zoomType = type,
                            .followSpeed = 0.55,
                            .focusMargin = 0.45,
                            .isEnabled = true});
    };
    std::vector<ZoomSegment> segments{segment(10, ZoomType::auto_), segment(40, ZoomType::auto_),
                                      segment(70, ZoomType::manual)};
    AutoFocusPathCache cache;
    // Counts the log lines since the start of the test, so the expected numbers are running
    // totals: 2 after the first build, 3 after one more.
    const auto rebuilt = [&] { return log.entries(QStringLiteral("Auto-focus path rebuilt")).size(); };

    // Three segments but two paths: a manual zoom has a fixed centre and gets none.
    EXPECT_EQ(cache.rebuild(segments, &metadata).size(), 2u);
    EXPECT_EQ(rebuilt(), 2u);
    EXPECT_FALSE(cache.paths().contains(segments[2].id));
    // A copy, to be compared after the first segment alone is rebuilt.
    const AutoFocusCameraPath second = cache.paths().value(segments[1].id);

    segments[0].zoomLevel = 3;
    EXPECT_EQ(cache.rebuild(segments, &metadata), std::vector{segments[0].id});
    EXPECT_EQ(rebuilt(), 3u);
    EXPECT_EQ(cache.paths().value(segments[1].id), second) << "the other path is kept as it was";

    segments[1].startTime += 2; // within the range its path covers
    // Moving from 40 to 42 seconds and switching the segment off both leave its path valid, so
    // nothing is rebuilt.
    segments[1].isEnabled = false;
    EXPECT_TRUE(cache.rebuild(segments, &metadata).empty());
    segments[1].startTime = 90; // far away: the old path does not cover it
    EXPECT_EQ(cache.rebuild(segments, &metadata), std::vector{segments[1].id});

    // Turning manual drops the path, so going back to automatic has to build it anew even though
    // the other inputs are the same.
    segments[0].zoomType = ZoomType::manual;
    cache.rebuild(segments, &metadata);
    EXPECT_FALSE(cache.paths().contains(segments[0].id));
    segments[0].zoomType = ZoomType::auto_;
    EXPECT_EQ(cache.rebuild(segments, &metadata), std::vector{segments[0].id});

    // Without mouse samples there is nothing to follow: the old paths are cleared, not kept. A
    // null pointer, for a recording without metadata, is accepted as well.
    RecordingMetadata silent;
    EXPECT_TRUE(cache.rebuild(segments, &silent).empty());
    EXPECT_TRUE(cache.paths().isEmpty());
    EXPECT_TRUE(cache.rebuild(segments, nullptr).empty());
}

TEST(VideoEditorState, UnsavedChangesAreJudgedByValue) {
    VideoEditorSnapshot saved;
    // 6000 / 600 is 10 seconds, and so is the 600000 / 60000 in the second case: times compare by
    // value, not by their stored numbers.
    saved.trimEnd = MediaTime(6000, 600);
    struct Case {
        const char* what;
        std::function<void(VideoEditorSnapshot&)> change;
        // The expected answers for a movie and for a GIF. Trim, sound, background, zoom, speed and
        // quality count for a movie only; the output size counts for both. Padding has no
        // tolerance: 0.000001 is already a change.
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
             s.zoomSegments.push_back(ZoomSegment({.id = QUuid(),
                                                   .startTime = 0,
                                                   .duration = 1,
                                                   .zoomLevel = 2,
                                                   .zoomCenter = {},
                                                   .zoomType = ZoomType::manual,
                                                   .followSpeed = 0.5,
                                                   .focusMargin = 0.5,
                                                   .isEnabled = true}));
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
        // Starts from the saved state each time, so a difference can come only from the one
        // change.
        VideoEditorSnapshot now = saved;
        c.change(now);
        // The second argument says whether the document is a GIF, so one pair of snapshots is
        // judged both ways.
        EXPECT_EQ(now.differsFrom(saved, false), c.movie) << c.what;
        EXPECT_EQ(now.differsFrom(saved, true), c.gif) << c.what;
    }
}
