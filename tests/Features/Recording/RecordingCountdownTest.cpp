/*
 * Drives the countdown window with an injected sleep and clock, so a count of several seconds runs
 * at once and its slices can be counted. SliceClock supplies both functions from one `now`, which
 * moves only inside the sleep, and runToEnd starts the coroutine and reads its result. The fake
 * sleep finishes without suspending, so the count is already over when runToEnd holds its task.
 * Cancelling is tried from within a slice and before the run, and the badge is checked by its
 * pixels without a count.
 */
#include "Features/Recording/Components/RecordingCountdownWindow.h"
#include "support/ViewRendering.h"

#include <QCoroTask>
#include <gtest/gtest.h>

namespace {

// A clock of 100 ms slices the test counts; `onSlice` runs before each one returns.
struct SliceClock {
    qint64 now = 5000;
    int slices = 0;
    std::vector<int> shown;
    RecordingCountdownWindow* window = nullptr;
    std::function<void(int)> onSlice;
    RecordingCountdownWindow::Sleep sleep() {
        return [this](int ms) -> QCoro::Task<void> {
            EXPECT_EQ(ms, 100);
            now += ms;
            ++slices;
            // Looks at the window after `now` has moved but before the slice returns, and keeps a
            // number only when it differs from the last, so thirty slices leave 3, 2, 1.
            if (window && (shown.empty() || shown.back() != window->value()))
                shown.push_back(window->value());
            if (onSlice)
                onSlice(slices);
            co_return;
        };
    }
    RecordingCountdownWindow::Clock clock() {
        return [this] { return now; };
    }
};

bool runToEnd(RecordingCountdownWindow& window, int from) {
    std::optional<bool> result;
    // The coroutine reaches its captures through `body`, so the lambda must be a named local that
    // lives as long as the task.
    auto body = [&]() -> QCoro::Task<void> {
        auto counting = window.run(from);
        result = co_await counting;
    };
    auto task = body();
    EXPECT_TRUE(result.has_value());
    return result.value_or(false);
}

} // namespace

TEST(RecordingCountdown, CountsOneSecondPerNumberInTenSlices) {
    SliceClock clock;
    RecordingCountdownWindow window({400, 300}, true, clock.sleep(), clock.clock());
    clock.window = &window;
    EXPECT_TRUE(runToEnd(window, 3));
    EXPECT_EQ(clock.slices, 30);
    EXPECT_EQ(clock.shown, (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(window.isVisible());
    // The 140-point square is centred on the given point: 400 - 70 = 330 and 300 - 70 = 230.
    EXPECT_EQ(window.geometry(), QRect(330, 230, 140, 140));

    SliceClock five;
    RecordingCountdownWindow longer({400, 300}, true, five.sleep(), five.clock());
    five.window = &longer;
    EXPECT_TRUE(runToEnd(longer, 5));
    EXPECT_EQ(five.shown.front(), 5);

    SliceClock none;
    RecordingCountdownWindow zero({400, 300}, true, none.sleep(), none.clock());
    EXPECT_TRUE(runToEnd(zero, 0));
    EXPECT_EQ(none.slices, 0);
}

// A main thread held for 250 ms in the first number is made up by the slices after it.
TEST(RecordingCountdown, AHeldEventLoopDoesNotLengthenTheCount) {
    SliceClock clock;
    std::vector<int> waits;
    RecordingCountdownWindow window(
        {400, 300}, true,
        [&](int ms) -> QCoro::Task<void> {
            waits.push_back(ms);
            // The first wait ends at 5000 + 100 + 250 = 5350. The slices due at 5200 and 5300 are
            // already past and wait 0, and the one due at 5400 waits 50.
            clock.now += ms + (waits.size() == 1 ? 250 : 0);
            co_return;
        },
        clock.clock());
    EXPECT_TRUE(runToEnd(window, 3));
    EXPECT_EQ(clock.now, 5000 + 3000);
    EXPECT_EQ(waits[1], 0);
    EXPECT_EQ(waits[2], 0);
    EXPECT_EQ(waits[3], 50);
    EXPECT_EQ(waits[4], 100);
}

TEST(RecordingCountdown, ACancelEndsTheCountWithinOneSlice) {
    struct Case {
        const char* name;
        int cancelAfterSlice; // 0: before the run
        int expectedSlices;
    };
    // With ten slices to a number, slice 3 falls in the 3 and slice 25 in the 1.
    const Case cases[] = {{"first number", 3, 3}, {"last number", 25, 25}, {"before", 0, 0}};
    for (const Case& c : cases) {
        SliceClock clock;
        RecordingCountdownWindow window({400, 300}, true, clock.sleep(), clock.clock());
        clock.window = &window;
        clock.onSlice = [&](int slice) {
            if (slice == c.cancelAfterSlice)
                window.cancel();
        };
        // A cancel that comes before run() must be remembered by it, so not one slice is slept.
        if (c.cancelAfterSlice == 0)
            window.cancel();
        EXPECT_FALSE(runToEnd(window, 3)) << c.name;
        EXPECT_EQ(clock.slices, c.expectedSlices) << c.name;
        EXPECT_FALSE(window.isVisible()) << c.name;
    }
}

// The badge as a person sees it: a dark disc with the white number, in its window's middle.
TEST(RecordingCountdown, BadgeIsADarkDiscWithAWhiteNumber) {
    RecordingCountdownWindow window({400, 300}, true);
    const QImage badge = window.renderBadge();
    ViewRendering::saveArtifact(badge, QStringLiteral("recording-countdown"));
    EXPECT_EQ(badge.pixelColor(2, 2).alpha(), 0);
    const QColor rim = badge.pixelColor(20, 70);
    EXPECT_NEAR(rim.alpha(), 153, 2);
    int white = 0;
    // The disc's alpha of about 153 stays under the limit of 200, so only the number's pixels are
    // counted.
    for (int y = 40; y < 100; ++y)
        for (int x = 40; x < 100; ++x)
            if (qGray(badge.pixel(x, y)) > 200 && qAlpha(badge.pixel(x, y)) > 200)
                ++white;
    EXPECT_GT(white, 100);
}
