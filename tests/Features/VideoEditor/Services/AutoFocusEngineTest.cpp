/*
 * Checks the engine that turns recorded cursor samples into a camera path for an automatic zoom,
 * and then into a zoom level and centre at a given time. Small handmade recordings pin down exact
 * numbers for the calm zone, speed limit, sub-steps, sample clean-up and interpolation. Random
 * walks and very long recordings then check what must hold for any input: the crop stays inside
 * the frame, times increase, and the path stays bounded in size. Coordinates are fractions of the
 * frame, with (0.5, 0.5) as its centre.
 */
#include "Features/VideoEditor/Services/SpeedTimeMap.h"
#include "Features/VideoEditor/Services/VideoEditorAutoFocusEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace Engine = VideoEditorAutoFocusEngine;

namespace {

// The segment's own centre, (0.2, 0.8), is away from the frame's centre, so a result shows which
// of the two the engine fell back to.
ZoomSegment autoZoom(double start, double duration, double level = 2, double followSpeed = 0.6,
                     double margin = 0.5) {
    return ZoomSegment({.id = QUuid::createUuid(),
                        .startTime = start,
                        .duration = duration,
                        .zoomLevel = level,
                        .zoomCenter = {0.2, 0.8},
                        .zoomType = ZoomType::auto_,
                        .followSpeed = followSpeed,
                        .focusMargin = margin,
                        .isEnabled = true});
}

RecordingMetadata metadata(std::vector<RecordedMouseSample> samples, int samplesPerSecond = 60,
                           RecordingCoordinateSpace space = RecordingCoordinateSpace::topLeftNormalized) {
    RecordingMetadata m;
    m.coordinateSpace = space;
    m.captureSize = {1920, 1080};
    m.samplesPerSecond = samplesPerSecond;
    m.mouseSamples = std::move(samples);
    return m;
}

RecordedMouseSample at(double time, double x, double y, bool inside = true) {
    return {time, x, y, inside};
}

// At zoom level L the crop reaches 0.5 / L to each side of its centre, so the centre must keep
// that distance from the edges: at level 2 it stays within 0.25 to 0.75. Times must strictly
// increase, with no duplicates. A failed ASSERT leaves only this helper, not the calling test.
void expectInsideFrame(const AutoFocusCameraPath& path, double cropHalf, const char* what) {
    for (size_t i = 0; i < path.size(); ++i) {
        const QPointF c = path[i].center;
        ASSERT_TRUE(c.x() >= cropHalf && c.x() <= 1 - cropHalf && c.y() >= cropHalf && c.y() <= 1 - cropHalf)
            << what << ": sample " << i << " at " << path[i].time << " is (" << c.x() << ", " << c.y() << ")";
        if (i > 0) {
            ASSERT_GT(path[i].time, path[i - 1].time) << what << ": sample " << i;
        }
    }
}

} // namespace

TEST(VideoEditorAutoFocusEngine, NoPathWithoutEnoughSamplesOrForAManualZoom) {
    const ZoomSegment zoom = autoZoom(1, 3);
    EXPECT_TRUE(Engine::buildPath(metadata({}), zoom).empty());
    // One sample gives no motion to follow; a path takes at least two.
    EXPECT_TRUE(Engine::buildPath(metadata({at(1, 0.3, 0.3)}), zoom).empty());
    ZoomSegment manual = zoom;
    manual.zoomType = ZoomType::manual;
    EXPECT_TRUE(Engine::buildPath(metadata({at(0, 0.3, 0.3), at(1, 0.4, 0.4)}), manual).empty());
    // Without a path the automatic zoom goes to its own centre, and at full zoom reaches it.
    const auto state = Engine::cameraState(2, zoom, {}, 0.4);
    EXPECT_EQ(state.zoomLevel, 2);
    EXPECT_EQ(state.center, zoom.zoomCenter);
    // Time 2 is inside the zoom and 1 s past its start, well beyond the 0.4 s transition. Looking
    // the segment up by time must give the same state as naming it directly.
    EXPECT_EQ(Engine::resolvedCameraState(2, std::vector{zoom}, {}, 0.4), state);
}

TEST(VideoEditorAutoFocusEngine, CalmZoneHoldsTheCamera) {
    std::vector<RecordedMouseSample> samples;
    // Small circles around where the camera starts, inside the calm zone (0.125, less 20% for the motion).
    for (int i = 0; i <= 120; ++i)
        samples.push_back(at(i / 60.0, 0.47 + 0.03 * std::cos(i * 0.3), 0.5 + 0.03 * std::sin(i * 0.3)));
    // At level 2 the crop half is 0.25, and a margin of 0.5 makes the calm zone 0.125, or 0.1
    // after the 20%. The cursor strays at most 0.06 from (0.5, 0.5), so the camera must not move
    // at all, which is why the comparison is exact.
    const auto path = Engine::buildPath(metadata(samples), autoZoom(0, 2));
    // Samples a sixtieth apart need no extra sub-steps, so 121 samples give 121 path entries.
    ASSERT_EQ(path.size(), 121u);
    for (const auto& s : path)
        ASSERT_EQ(s.center, QPointF(0.5, 0.5)) << s.time;
}

TEST(VideoEditorAutoFocusEngine, FollowedCursorObeysTheSpeedLimit) {
    // A jump across the frame in one sample: the followed cursor moves 4 · dt, so the camera moves less.
    const auto path =
        Engine::buildPath(metadata({at(0, 0.25, 0.5), at(0.1, 0.95, 0.5)}, 10), autoZoom(0, 2, 2, 1.0, 0.2));
    ASSERT_EQ(path.size(), 7u) << "one sample, then six sixtieths";
    // The zone is the crop half times the margin, 0.25 · 0.2 = 0.05, less 45% for the fast motion:
    // 0.0275.
    const double cropHalf = 0.25, zone = 0.05 * (1 - 0.45);
    EXPECT_EQ(path.front().center, QPointF(0.25, 0.5));
    // In 0.1 s the followed cursor covers at most 4 · 0.1 = 0.4, reaching 0.65. The camera trails
    // it by the calm zone, so it gets no further than 0.6225.
    EXPECT_LE(path.back().center.x(), 0.25 + 0.4 - zone + 1e-12);
    // Rules out a camera that meets the limit by standing still.
    EXPECT_GT(path.back().center.x(), cropHalf);
    EXPECT_NEAR(path.back().time, 0.1, 1e-12);
}

TEST(VideoEditorAutoFocusEngine, StepsOfOneThirtiethGiveTwoPathSamples) {
    const double T = 1;
    const auto path =
        Engine::buildPath(metadata({at(T, 0.1, 0.1), at(T + 1 / 30.0, 0.9, 0.9)}, 30), autoZoom(0, 3));
    // The gap of 1/30 s is split into two steps of 1/60 s, which with the first sample makes three
    // entries. The last one falls on the second sample's own time.
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0].time, T);
    EXPECT_DOUBLE_EQ(path[1].time, T + 1 / 60.0);
    EXPECT_DOUBLE_EQ(path[2].time, T + 1 / 30.0);
}

TEST(VideoEditorAutoFocusEngine, SamplesAreCanonicalised) {
    // Out of order, one 0.05 ms after another (the later replaces it), outside 0...1, bottom-left.
    const auto m = metadata({at(1.00005, 0.7, 0.2), at(0, 0.4, 1.4), at(1, 0.1, 0.1)}, 60,
                            RecordingCoordinateSpace::bottomLeftNormalized);
    const ZoomSegment zoom =
        autoZoom(0, 2, 1.0001, 1.0, 0.2); // crop half near 0.5: the camera shows the target
    const auto metrics = Engine::evaluatePathQuality(m, zoom, {}, 0.08);
    // Three samples go in and two remain: the one at 1.00005 replaces the one at 1. Flipping
    // bottom-left coordinates turns y = 0.2 into 0.8, and y = 1.4 ends at the top edge, 0.
    EXPECT_EQ(metrics.sampleCount, 2);
    // Points (0.4, 0) and (0.7, 0.8) measured against the fixed centre (0.2, 0.8).
    EXPECT_NEAR(metrics.meanError, (std::hypot(0.2, 0.8) + 0.5) / 2, 1e-12);
    // The errors are about 0.82 and 0.5, both far over the tolerance of 0.08, so no sample counts
    // as locked.
    EXPECT_EQ(metrics.lockAccuracy, 0);
    // This zoom starts at 5 s, after the last sample; with nothing to measure, the metrics keep
    // their default values instead of dividing by zero.
    EXPECT_EQ(Engine::evaluatePathQuality(m, autoZoom(5, 2), {}, 0.08), Engine::AutoFocusAccuracyMetrics{});

    const auto path = Engine::buildPath(m, autoZoom(0, 2, 2));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front().time, 0);
    EXPECT_EQ(path.front().center, QPointF(0.4, 0.25)) << "first point (0.4, 0) kept inside 0.25...0.75";
}

TEST(VideoEditorAutoFocusEngine, NoSampleInsideTheCaptureHoldsTheFallbackCentre) {
    std::vector<RecordedMouseSample> outside;
    for (int i = 0; i < 120; ++i)
        outside.push_back(at(i / 60.0, 0.5, 0.5, false));
    for (const auto& s : Engine::buildPath(metadata(outside), autoZoom(0, 2)))
        ASSERT_EQ(s.center, QPointF(0.5, 0.5));
    // From elsewhere the followed cursor travels to the centre; the camera moves only as the calm zone asks.
    outside.front() = at(0, 0.9, 0.9, false);
    const auto path = Engine::buildPath(metadata(outside), autoZoom(0, 2));
    expectInsideFrame(path, 0.25, "outside");
    // The first sample is outside the capture, so its position doesn't place the camera. Had it
    // done so, (0.9, 0.9) would have started the path at (0.75, 0.75).
    EXPECT_EQ(path.front().center, QPointF(0.5, 0.5));
}

TEST(VideoEditorAutoFocusEngine, CentreAtATimeBisectsTheNeighbours) {
    const AutoFocusCameraPath path{{0, {0.1, 0.1}}, {1, {0.2, 0.2}}, {2, {0.4, 0.6}}, {3, {0.5, 0.5}}};
    // 1.5 is halfway between the entries at 1 and 2: x goes from 0.2 to 0.4 and y from 0.2 to 0.6,
    // giving (0.3, 0.4).
    const QPointF half = Engine::center(1.5, path);
    EXPECT_DOUBLE_EQ(half.x(), 0.3);
    EXPECT_DOUBLE_EQ(half.y(), 0.4);
    // Before the first entry and after the last, the end values hold; nothing is extrapolated. An
    // empty path gives the frame's centre.
    EXPECT_EQ(Engine::center(-1, path), QPointF(0.1, 0.1));
    EXPECT_EQ(Engine::center(9, path), QPointF(0.5, 0.5));
    EXPECT_EQ(Engine::center(2, path), QPointF(0.4, 0.6));
    EXPECT_EQ(Engine::center(1, {}), QPointF(0.5, 0.5));
}

TEST(VideoEditorAutoFocusEngine, CameraStateDriftsFromTheFrameCentre) {
    const ZoomSegment zoom = autoZoom(10, 2);
    // The path stays at one point, so any movement of the centre in the results comes from the
    // zoom's transition alone.
    const AutoFocusCameraPath path{{0, {0.7, 0.3}}, {20, {0.7, 0.3}}};
    Engine::CameraPaths paths{{zoom.id, path}};
    const std::vector segments{zoom};
    // Time 5 is before the segment, which gives the default state, with no zoom.
    EXPECT_EQ(Engine::resolvedCameraState(5, segments, paths, 0.4), VideoEditorCameraState{});
    EXPECT_EQ(Engine::resolvedCameraState(10, segments, paths, 0.4), VideoEditorCameraState{})
        << "level 1 at start";
    // 0.2 s into a 0.4 s transition is halfway: the level is 1.5, and the centre is halfway from
    // (0.5, 0.5) to (0.7, 0.3). Level and centre move together, so the picture doesn't jump when
    // the zoom begins.
    const auto half = Engine::resolvedCameraState(10.2, segments, paths, 0.4);
    EXPECT_NEAR(half.zoomLevel, 1.5, 1e-12);
    EXPECT_NEAR(half.center.x(), 0.6, 1e-12);
    EXPECT_NEAR(half.center.y(), 0.4, 1e-12);
    EXPECT_EQ(Engine::resolvedCameraState(11, segments, paths, 0.4), (VideoEditorCameraState{2, {0.7, 0.3}}));

    ZoomSegment manual = zoom;
    manual.zoomType = ZoomType::manual;
    // The copy keeps the same id, so the map does hold a path for it; a manual zoom must ignore
    // that and use its own centre.
    EXPECT_EQ(Engine::resolvedCameraState(11, std::vector{manual}, paths, 0.4),
              (VideoEditorCameraState{2, {0.2, 0.8}}));
}

TEST(VideoEditorAutoFocusEngine, TrimmedAndScaledPaths) {
    AutoFocusCameraPath path;
    for (int i = 0; i <= 10; ++i)
        path.push_back({double(i), {0.3 + 0.04 * i, 0.5}});
    const auto trimmed = Engine::trimmedPath(path, 2.5, 5);
    // The cut at 2.5 falls between two entries, so a new one is interpolated there, with x = 0.3 +
    // 0.04 · 2.5 = 0.4. The entries at 3, 4 and 5 follow, and times are counted from the cut: 0,
    // 0.5, 1.5, 2.5.
    ASSERT_EQ(trimmed.size(), 4u);
    EXPECT_EQ(trimmed.front().time, 0);
    EXPECT_DOUBLE_EQ(trimmed.front().center.x(), 0.4);
    EXPECT_EQ(trimmed[1].time, 0.5);
    EXPECT_EQ(trimmed.back().time, 2.5);
    EXPECT_DOUBLE_EQ(trimmed.back().center.x(), 0.5);
    // A range of no length gives an empty path, not a single entry.
    EXPECT_TRUE(Engine::trimmedPath(path, 5, 5).empty());
    EXPECT_TRUE(Engine::trimmedPath({}, 0, 5).empty());

    // The second from 1 to 2 plays at double rate and takes 0.5 s, so time 2 maps to 1.5 and time
    // 10 to 9.5. Only the times change; count and centres stay.
    const std::vector speed{SpeedSegment(QUuid::createUuid(), 1, 1, 2, true)};
    const SpeedTimeMap map(speed, 0, 10);
    const auto scaled = Engine::scaledPath(path, map);
    ASSERT_EQ(scaled.size(), path.size());
    EXPECT_EQ(scaled[2].time, 1.5);
    EXPECT_EQ(scaled[10].time, 9.5);
    EXPECT_EQ(scaled[2].center, path[2].center);
}

TEST(VideoEditorAutoFocusEngine, RandomCursorWalksKeepTheCameraInsideAndTimesIncreasing) {
    // The fixed seed repeats the same walks on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(87);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 40; ++round) {
        const int sps = round % 3 == 0 ? 30 : 60;
        std::vector<RecordedMouseSample> samples;
        double t = unit(random), x = unit(random), y = unit(random);
        for (int i = 0; i < 600; ++i) {
            // Uneven spacing, some samples closer than a sixtieth, jumps, some outside the capture.
            t += unit(random) < 0.2 ? unit(random) * 0.005 : unit(random) * 0.1;
            if (unit(random) < 0.05) {
                // Jumps land between -0.2 and 1.2, so some points are outside the frame and have
                // to be brought back in.
                x = unit(random) * 1.4 - 0.2;
                y = unit(random) * 1.4 - 0.2;
            } else {
                x += (unit(random) - 0.5) * 0.05;
                y += (unit(random) - 0.5) * 0.05;
            }
            samples.push_back(at(t, x, y, unit(random) > 0.1));
        }
        // The engine gets the samples in no order and has to sort them itself. Without that, the
        // check for increasing times would fail.
        std::shuffle(samples.begin(), samples.end(), random);
        const double level = 1 + unit(random) * 3;
        // Steps average about 0.04 s, so 600 samples cover roughly 24 s. A zoom starting before 20
        // s and lasting 30 s therefore finds samples to follow, and the path isn't expected to be
        // empty.
        const ZoomSegment zoom = autoZoom(unit(random) * 20, 30, level, unit(random), unit(random));
        const auto path = Engine::buildPath(metadata(samples, sps), zoom);
        ASSERT_FALSE(path.empty()) << "round " << round;
        expectInsideFrame(path, 0.5 / zoom.zoomLevel, "random walk");
        // The path may begin a little before the lead time, at the sample that leads into it.
        // Samples are at most 0.1 s apart, so 0.2 s is enough slack.
        EXPECT_GE(path.front().time, zoom.startTime - Engine::pathLeadSeconds - 0.2);
    }
}

TEST(VideoEditorAutoFocusEngine, PathCoversOnlyTheZoomOfALongRecording) {
    // Ten hours at 60 samples a second; the path of a 10 s zoom near its end holds its own range.
    RecordingMetadata m = metadata({});
    // This is 2160000 samples, of which the zoom needs only a few hundred.
    const int count = 10 * 3600 * 60;
    m.mouseSamples.reserve(count);
    for (int i = 0; i < count; ++i)
        m.mouseSamples.push_back(at(i / 60.0, 0.5 + 0.4 * std::sin(i / 500.0), 0.5, true));
    const ZoomSegment zoom = autoZoom(35000, 10);
    const auto path = Engine::buildPath(m, zoom, 36000);
    ASSERT_FALSE(path.empty());
    EXPECT_GE(path.front().time, zoom.startTime - Engine::pathLeadSeconds - 1 / 60.0);
    EXPECT_LE(path.back().time, zoom.endTime() + Engine::pathTailSeconds + 1 / 60.0);
    // Sixty entries for each second of zoom, lead and tail, with ten to spare. A path built over
    // the whole recording would be far over this.
    EXPECT_LT(path.size(),
              size_t((zoom.duration + Engine::pathLeadSeconds + Engine::pathTailSeconds) * 60 + 10));
    // Samples after the video's end play no part.
    EXPECT_TRUE(Engine::buildPath(m, autoZoom(35000, 10), 20).empty());
}

TEST(VideoEditorAutoFocusEngine, GapBetweenSamplesIsCapped) {
    // A day between two samples: at most ten minutes' worth of sub-steps.
    const auto path =
        Engine::buildPath(metadata({at(0, 0.2, 0.2), at(86400, 0.8, 0.8)}), autoZoom(86400 - 1, 2));
    // A day in steps of a sixtieth would be 5184000 entries. The cap limits the steps, and the
    // extra one is the first sample.
    EXPECT_EQ(path.size(), size_t(Engine::maximumStepsPerGap + 1));
    expectInsideFrame(path, 0.25, "gap");
    // Capping must stretch the steps rather than cut the gap short: the last one still lands on
    // the second sample's time.
    EXPECT_DOUBLE_EQ(path.back().time, 86400);
}
