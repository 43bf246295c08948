/*
 * Drives the compose stage with frames whose width is their number, so that a lost, doubled or
 * misplaced frame shows in what reaches the write callback. Random delays in the compose callback
 * let later frames get ready before earlier ones, so the order has to come from the stage. One
 * test checks order, times and the number of compose calls running at once. The other lets a write
 * or the making of a frame fail, then destroys a stage that was never finished.
 */
#include "Platform/Media/Ffmpeg/FfmpegComposeStage.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

// A frame that carries its number in its size, composed after a random delay.
MovieComposedFrame numbered(int n) {
    MovieComposedFrame f;
    f.frame.size = QSize(n, 1);
    return f;
}

// The height tells the writer which way a frame went: 4 arrives composed as 4 × 2, while 6,
// divisible by three, gets no composed picture and arrives as its source, 6 × 1.
FfmpegComposeStage::Compose slowCompose() {
    return [](const MoviePlanarFrame& source, double) -> std::optional<MovieComposedFrame> {
        // The generator keeps state that threads can't share without a lock, so each thread has
        // its own; seeding by thread id keeps their delays from running in step.
        thread_local std::mt19937 random(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        if (source.size.width() % 3 == 0)
            return std::nullopt; // the source itself goes on
        MovieComposedFrame composed = numbered(source.size.width());
        composed.frame.size.setHeight(2);
        return composed;
    };
}

} // namespace

TEST(ComposeStage, FramesLeaveInTheirOrderWithAtMostTheWindowInFlight) {
    std::vector<int> order;
    std::vector<int64_t> times;
    std::atomic<int> inFlight = 0, most = 0;
    FfmpegComposeStage::Compose compose = [&, slow = slowCompose()](const MoviePlanarFrame& f, double t) {
        most = std::max(most.load(), ++inFlight);
        auto composed = slow(f, t);
        --inFlight;
        return composed;
    };
    // The write callback fills plain vectors, so the test reads them only after `finish` has
    // returned. The last argument is the window that the upper bound on `most` checks.
    FfmpegComposeStage stage(
        compose,
        [&](const MoviePlanarFrame& frame, int64_t micros) -> std::expected<void, MediaError> {
            order.push_back(frame.size.width());
            times.push_back(micros);
            EXPECT_EQ(frame.size.height(), frame.size.width() % 3 == 0 ? 1 : 2);
            return {};
        },
        4);
    // Every other frame is made by the worker that composes it.
    const auto submitter = std::this_thread::get_id();
    std::atomic<int> preparedHere = 0;
    for (int n = 1; n <= 300; ++n) {
        // Odd numbers are submitted as ready frames, even ones as a callable that makes the frame,
        // so the order must hold across both forms.
        if (n % 2)
            ASSERT_TRUE(stage.submit(numbered(n), n * 1000));
        else
            ASSERT_TRUE(stage.submit(
                [&, n]() -> std::expected<MovieComposedFrame, MediaError> {
                    // `n` is captured by copy because the callable may run after the loop has
                    // moved on. The comparison adds 1 if it runs on the submitting thread.
                    preparedHere += std::this_thread::get_id() == submitter;
                    return numbered(n);
                },
                n * 1000));
    }
    ASSERT_TRUE(stage.finish());
    EXPECT_EQ(preparedHere.load(), 0);
    ASSERT_EQ(order.size(), 300u);
    for (int n = 1; n <= 300; ++n) {
        EXPECT_EQ(order[size_t(n - 1)], n);
        EXPECT_EQ(times[size_t(n - 1)], n * 1000);
    }
    EXPECT_GT(most.load(), 1); // the workers ran side by side
    EXPECT_LE(most.load(), 4);
}

// A write or the making of a frame that fails stops the submitter with its error.
TEST(ComposeStage, AFailedWriteStopsTheSubmitterAndALeftStageEndsItsThreads) {
    for (const bool inMaking : {false, true}) {
        SCOPED_TRACE(inMaking ? "making" : "writing");
        std::atomic<int> written = 0;
        FfmpegComposeStage stage(
            slowCompose(),
            [&](const MoviePlanarFrame& frame, int64_t) -> std::expected<void, MediaError> {
                if (inMaking) {
                    EXPECT_LT(frame.size.width(), 20); // nothing after the frame that failed
                }
                // Frames are written in order, so the 20th write is frame 20. The failing write is
                // counted too: the total stays at 20 only if no write follows it.
                if (++written == 20 && !inMaking)
                    return std::unexpected(MediaError{QStringLiteral("disk full")});
                return {};
            },
            3);
        std::expected<void, MediaError> submitted;
        // A failure in a worker comes back from a later `submit`, not at a fixed number, so the
        // loop runs until one fails. With a window of 3, a stage that took all 1000 frames would
        // have lost the error.
        for (int n = 1; n <= 1000 && submitted; ++n)
            submitted = stage.submit(
                [n, inMaking]() -> std::expected<MovieComposedFrame, MediaError> {
                    if (inMaking && n == 20)
                        return std::unexpected(MediaError{QStringLiteral("disk full")});
                    return numbered(n);
                },
                n);
        ASSERT_FALSE(submitted);
        EXPECT_EQ(submitted.error().message, QStringLiteral("disk full"));
        // `finish` has to report the failure as well, although `submit` already did.
        EXPECT_FALSE(stage.finish());
        if (inMaking)
            EXPECT_LE(written.load(), 19);
        else
            EXPECT_EQ(written.load(), 20);
    }

    // Left without `finish`, with frames still queued: the destructor ends the workers.
    FfmpegComposeStage abandoned(
        slowCompose(), [](const MoviePlanarFrame&, int64_t) -> std::expected<void, MediaError> { return {}; },
        2);
    for (int n = 1; n <= 5; ++n)
        ASSERT_TRUE(abandoned.submit(numbered(n), n));
}
