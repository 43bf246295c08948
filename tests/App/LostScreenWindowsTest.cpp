/*
 * Runs a table of window frames through LostScreenWindows::broughtBack and compares each result
 * with the expected frame. A row gives the full screens and the parts of them left available; an
 * empty result means the window stays where it is.
 */
#include "App/LostScreenWindows.h"

#include <gtest/gtest.h>

// Where a window goes after the screens changed: two monitors side by side, the second's bottom
// 40 pixels taken by a panel, or the first alone once the second went away.
TEST(LostScreenWindows, AWindowOffTheScreensComesBackWhollyOnTheOneItOverlapsMostOrTheNearest) {
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QList<QRect> twoAvailable{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 984)};
    const QList<QRect> one{QRect(0, 0, 1920, 1080)};
    struct Row {
        const char* name;
        QRect frame;
        QList<QRect> screens, available;
        std::optional<QRect> expected;
    };
    // A frame is shifted just far enough to fit: 984 - 300 = 684 puts its bottom edge on the
    // panel, 1920 - 400 = 1520 its right edge on the screen's. It shrinks only where the available
    // area is smaller, as 2400x1200 becomes 1920x1080. Lying across two screens needs no move.
    const Row rows[] = {
        {"on the first", {100, 100, 400, 300}, two, twoAvailable, std::nullopt},
        {"across the seam", {1800, 100, 400, 300}, two, twoAvailable, std::nullopt},
        {"on the second, under its panel",
         {2000, 900, 400, 300},
         two,
         twoAvailable,
         QRect(2000, 684, 400, 300)},
        {"in the gap below the second", {2000, 1030, 300, 40}, two, twoAvailable, QRect(2000, 944, 300, 40)},
        {"on the monitor that went away", {2500, 300, 400, 300}, one, one, QRect(1520, 300, 400, 300)},
        {"half on the first, half on the one gone",
         {1700, 200, 440, 300},
         one,
         one,
         QRect(1480, 200, 440, 300)},
        {"larger than what is left", {2000, 0, 2400, 1200}, one, one, QRect(0, 0, 1920, 1080)},
        {"above every screen", {300, -500, 200, 100}, one, one, QRect(300, 0, 200, 100)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LostScreenWindows::broughtBack(row.frame, row.screens, row.available), row.expected);
    }
}
