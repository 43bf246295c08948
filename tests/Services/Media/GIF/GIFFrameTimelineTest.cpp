#include "Services/Media/GIF/GIFFrameTimeline.h"
#include "Services/Media/GIF/GIFConverter.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

using Event = GIFFrameTimeline::Event;

struct Played {
    std::vector<int> frames;
    std::vector<int> delays;
};

// Feeds decoded frame times through the timeline as the conversion loop does.
Played play(double duration, int fps, const std::vector<double>& times) {
    GIFFrameTimeline timeline(duration, fps);
    Played played;
    const auto take = [&](const std::vector<Event>& events) {
        for (const Event& e : events)
            (e.kind == Event::Kind::begin ? played.frames : played.delays).push_back(e.value);
    };
    for (size_t i = 0; i < times.size(); ++i) {
        take(timeline.advance(times[i]));
        timeline.setCurrent(int(i));
    }
    take(timeline.finish());
    EXPECT_EQ(timeline.gridIndex(), timeline.gridCount());
    return played;
}

std::vector<double> evenly(int count, int fps) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(double(i) / fps);
    return times;
}

} // namespace

TEST(GIFFrameTimelineTest, ThirtyFramesPerSecondOntoFifteen) {
    const Played played = play(1.0, 15, evenly(30, 30));
    const std::vector<int> frames{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 29};
    const std::vector<int> delays{7, 6, 7, 7, 6, 7, 7, 6, 7, 7, 6, 7, 7, 6, 7, 7};
    EXPECT_EQ(played.frames, frames);
    EXPECT_EQ(played.delays, delays);
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), 0), 107);
    EXPECT_EQ(GIFFrameTimeline(1.0, 15).gridCount(), 15);
}

TEST(GIFFrameTimelineTest, GridEdgeCases) {
    // One frame at 0 in a 1 s movie.
    Played single = play(1.0, 15, {0.0});
    EXPECT_EQ(single.frames, std::vector<int>{0});
    EXPECT_EQ(single.delays, std::vector<int>{100});

    // A frame exactly on a grid time takes that slot; frame 1 (between slots, followed by frame 2
    // before the next slot) never shows.
    Played onGrid = play(0.25, 10, {0.0, 0.03, 0.1, 0.25});
    EXPECT_EQ(onGrid.frames, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(onGrid.delays, (std::vector<int>{10, 20, 10}));

    // Steps of one hundredth become the minimum of 2.
    Played fast = play(0.025, 100, {0.0, 0.01, 0.02});
    EXPECT_EQ(fast.frames, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(fast.delays, (std::vector<int>{2, 2, 2}));

    // fps 0 or below acts as 1.
    EXPECT_EQ(GIFFrameTimeline(2.5, 0).gridCount(), 3);
    EXPECT_DOUBLE_EQ(GIFFrameTimeline(2.5, -4).interval(), 1.0);
    // No decoded frame: nothing at all.
    EXPECT_TRUE(play(1.0, 15, {}).delays.empty());

    EXPECT_EQ(GIFFrameTimeline::delay(0.0, 0.005), 2);
    EXPECT_EQ(GIFFrameTimeline::delay(0.125, 0.135), 2);
    EXPECT_EQ(GIFFrameTimeline::delay(1.0 / 15, 2.0 / 15), 6);
}

TEST(GIFConverterTest, OutputSize) {
    const struct {
        QSize natural;
        double maxWidth;
        QSize expected;
    } cases[] = {
        {{800, 600}, 960, {800, 600}}, {{1920, 1080}, 960, {960, 540}}, {{1921, 1081}, 960, {960, 540}},
        {{4000, 1}, 960, {960, 1}},    {{1280, 720}, 0, {1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GIFConverter::outputSize(c.natural, c.maxWidth), c.expected) << c.natural.width();
}
