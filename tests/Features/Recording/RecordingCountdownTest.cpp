#include "Features/Recording/Components/RecordingCountdownWindow.h"
#include "support/ViewRendering.h"

#include <QCoroTask>
#include <gtest/gtest.h>

namespace {

// A clock of 100 ms slices the test counts; `onSlice` runs before each one returns.
struct SliceClock {
    int slices = 0;
    std::vector<int> shown;
    RecordingCountdownWindow* window = nullptr;
    std::function<void(int)> onSlice;
    RecordingCountdownWindow::Sleep sleep() {
        return [this](int ms) -> QCoro::Task<void> {
            EXPECT_EQ(ms, 100);
            ++slices;
            if (window && (shown.empty() || shown.back() != window->value()))
                shown.push_back(window->value());
            if (onSlice)
                onSlice(slices);
            co_return;
        };
    }
};

bool runToEnd(RecordingCountdownWindow& window, int from) {
    std::optional<bool> result;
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
    RecordingCountdownWindow window({400, 300}, true, clock.sleep());
    clock.window = &window;
    EXPECT_TRUE(runToEnd(window, 3));
    EXPECT_EQ(clock.slices, 30);
    EXPECT_EQ(clock.shown, (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(330, 230, 140, 140));

    SliceClock five;
    RecordingCountdownWindow longer({400, 300}, true, five.sleep());
    five.window = &longer;
    EXPECT_TRUE(runToEnd(longer, 5));
    EXPECT_EQ(five.shown.front(), 5);

    SliceClock none;
    RecordingCountdownWindow zero({400, 300}, true, none.sleep());
    EXPECT_TRUE(runToEnd(zero, 0));
    EXPECT_EQ(none.slices, 0);
}

TEST(RecordingCountdown, ACancelEndsTheCountWithinOneSlice) {
    struct Case {
        const char* name;
        int cancelAfterSlice; // 0: before the run
        int expectedSlices;
    };
    const Case cases[] = {{"first number", 3, 3}, {"last number", 25, 25}, {"before", 0, 0}};
    for (const Case& c : cases) {
        SliceClock clock;
        RecordingCountdownWindow window({400, 300}, true, clock.sleep());
        clock.window = &window;
        clock.onSlice = [&](int slice) {
            if (slice == c.cancelAfterSlice)
                window.cancel();
        };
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
    for (int y = 40; y < 100; ++y)
        for (int x = 40; x < 100; ++x)
            if (qGray(badge.pixel(x, y)) > 200 && qAlpha(badge.pixel(x, y)) > 200)
                ++white;
    EXPECT_GT(white, 100);
}
