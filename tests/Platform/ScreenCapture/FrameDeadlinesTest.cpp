#include "Platform/ScreenCapture/FrameDeadlines.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Stage = FrameDeadlines::Stage;

// One pass of the grabbing thread at a deadline, in microseconds: how late it woke, how long the
// change test and the grab took, and what it found.
struct Pass {
    int64_t wake = 200, test = 300, grab = 3000;
    bool changed = true, buffer = true, refused = false;
};

// Runs the stream's loop on a made-up clock: a pass starts at its deadline (plus its wake-up) or,
// when the pass before ran past it, at once; it ends once every deadline up to `end` was seen.
FrameDeadlines replay(int fps, int64_t end, const std::map<int64_t, Pass>& script) {
    const int64_t start = 1'000'000;
    FrameDeadlines d(start, fps);
    int64_t free = start; // when the thread is done with the pass before
    while (!d.reached(start + end)) {
        const int64_t deadline = d.deadline();
        const int64_t index = int64_t(std::llround(double(deadline - start) * fps / 1e6));
        const auto it = script.find(index);
        const Pass pass = it != script.end() ? it->second : Pass{};
        const int64_t began = std::max(free, deadline + pass.wake);
        FrameDeadlines::StageMicros spent;
        spent.wake = began - deadline;
        spent.damageTest = pass.test;
        int64_t t = began + pass.test;
        if (!pass.changed) {
            d.idleUntil(t);
        } else if (!pass.buffer) {
            d.noBuffer(t + pass.grab);
            t += pass.grab;
        } else {
            spent.grab = pass.grab;
            t += pass.grab;
            if (pass.refused)
                d.refused(deadline);
            d.delivered(t, spent);
        }
        free = t;
    }
    return d;
}

} // namespace

TEST(FrameDeadlines, EveryDeadlineUpToTheEndIsDeliveredIdleOrLostAndEachLostRunNamesItsStage) {
    struct Case {
        const char* what;
        int fps;
        std::map<int64_t, Pass> script;
        int64_t delivered, idle, lost;
        std::vector<std::pair<Stage, int64_t>> lostByStage;
    };
    const std::vector<Case> cases{
        {"on time", 60, {}, 60, 0, 0, {}},
        // 40 ms from the deadline at 166.7 ms: the one at 183.3 is lost, 200 is taken at once.
        {"slow grab", 60, {{10, Pass{.grab = 40'000}}}, 59, 0, 1, {{Stage::grab, 1}}},
        // A test that ends past the next deadline: both were idle, neither is lost nor forgotten.
        {"late idle test", 60, {{20, Pass{.wake = 18'000, .changed = false}}}, 58, 2, 0, {}},
        // Woken 35 ms late at 666.7 ms and done past 700: 683.3 is lost, 700 taken at once.
        {"woke late", 60, {{40, Pass{.wake = 35'000}}}, 59, 0, 1, {{Stage::wake, 1}}},
        {"slow change test", 30, {{5, Pass{.test = 100'000}}}, 28, 0, 2, {{Stage::damageTest, 2}}},
        {"no buffer", 60, {{30, Pass{.buffer = false}}}, 59, 0, 1, {{Stage::buffers, 1}}},
        // The writer's refusals are the writer's count: the stream delivered the frame.
        {"refused", 60, {{7, Pass{.refused = true}}}, 60, 0, 0, {{Stage::writer, 1}}},
    };
    for (const Case& c : cases) {
        const FrameDeadlines d = replay(c.fps, 1'000'000 - 1, c.script);
        EXPECT_EQ(d.deliveredCount(), c.delivered) << c.what;
        EXPECT_EQ(d.idleCount(), c.idle) << c.what;
        EXPECT_EQ(d.lostCount(), c.lost) << c.what;
        EXPECT_EQ(d.deliveredCount() + d.idleCount() + d.lostCount(), c.fps) << c.what;
        std::array<int64_t, FrameDeadlines::kStages> expected{};
        for (const auto& [stage, frames] : c.lostByStage)
            expected[size_t(stage)] = frames;
        EXPECT_EQ(d.lostByStage(), expected) << c.what;
        EXPECT_EQ(d.overruns().size(), c.lostByStage.size()) << c.what;
    }
}

TEST(FrameDeadlines, RunsAreTimedFromTheFirstFrameOnTheExactGridAndTheWidestAreKept) {
    // 1/60 s is 16666.67 µs: the deadlines keep to the clock, not to a rounded step.
    FrameDeadlines grid(0, 60);
    EXPECT_EQ(grid.deadlineTime(3), 50'000);
    EXPECT_EQ(grid.deadlineTime(600), 10'000'000);

    std::map<int64_t, Pass> script{{10, Pass{.grab = 40'000}}, {50, Pass{.wake = 70'000}}};
    for (int64_t i = 100; i < 100 + 3 * FrameDeadlines::kKeptOverruns; i += 3)
        script[i] = Pass{.grab = 35'000 + i}; // one frame each
    const FrameDeadlines d = replay(60, 4'000'000, script);
    ASSERT_EQ(int(d.overruns().size()), FrameDeadlines::kKeptOverruns);
    // Widest first: the woken-late run of three at 850 ms, then the slowest one-frame grabs; the
    // two fastest of those went.
    EXPECT_EQ(d.overruns().front().frames, 3);
    EXPECT_EQ(d.overruns().front().stage, Stage::wake);
    EXPECT_EQ(d.overruns().front().atMicros, 850'000);
    EXPECT_EQ(d.overruns().front().stageMicros, 70'000);
    EXPECT_EQ(d.overruns()[1].atMicros, 183'333);
    EXPECT_EQ(d.overruns()[1].stageMicros, 40'000);
    EXPECT_EQ(d.overruns()[2].stageMicros, 35'000 + 145);
    EXPECT_EQ(d.overruns().back().stageMicros, 35'000 + 106);
    EXPECT_EQ(d.lostByStage()[size_t(Stage::grab)], 1 + FrameDeadlines::kKeptOverruns);
}

TEST(FrameDeadlines, APausesDeadlinesAreNoneOfTheMoviesAndRunsAfterItAreTimedWithoutIt) {
    FrameDeadlines d(0, 60);
    FrameDeadlines::StageMicros spent;
    // A second of frames on time, a pause from 1.0 s to 3.5 s, then a grab that overruns.
    while (d.deadline() < 1'000'000)
        d.delivered(d.deadline() + 3'000, spent);
    d.skipUntil(3'500'000);
    EXPECT_EQ(d.deadline(), 3'500'000);
    d.skipUntil(3'000'000); // a pause already passed moves nothing back
    EXPECT_EQ(d.deadline(), 3'500'000);
    spent.grab = 40'000;
    d.delivered(d.deadline() + 40'000, spent);
    spent.grab = 3'000;
    while (d.deadline() < 4'000'000)
        d.delivered(d.deadline() + 3'000, spent);
    // Two seconds of movie, not four and a half: the paused deadlines are neither idle nor lost.
    EXPECT_EQ(d.deliveredCount() + d.idleCount() + d.lostCount(), 90);
    EXPECT_EQ(d.lostCount(), 1);
    ASSERT_EQ(d.overruns().size(), 1u);
    EXPECT_EQ(d.overruns().front().atMicros, 1'016'666); // in the movie, after its first second
}
