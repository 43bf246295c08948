/*
 * Checks which screen frame holds a point, and how screens and display identifiers are matched
 * through the directory of monitors. The frame lookup works on plain rectangles; the identifier
 * tests need a real primary screen and a fake directory around it. Each block has its own
 * directory, so one is gone before the next is built.
 */
#include "Shared/Extensions/ScreenUtility.h"
#include "support/FakeDisplayDirectory.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

TEST(ScreenUtilityTest, FramesHoldWholePixels) {
    const QList<QRect> frames{QRect(0, 0, 100, 80), QRect(100, 0, 100, 80), QRect(0, 80, 100, 80)};
    EXPECT_EQ(ScreenUtility::indexOfFrameContaining(frames, QPoint(100, 10)), 1)
        << "a shared edge: the left edge's";
    EXPECT_EQ(ScreenUtility::indexOfFrameContaining(frames, QPoint(99, 10)), 0);
    EXPECT_EQ(ScreenUtility::indexOfFrameContaining(frames, QPoint(10, 80)), 2);
    // Inside the rectangle around all three frames, but in the gap none of them covers.
    EXPECT_EQ(ScreenUtility::indexOfFrameContaining(frames, QPoint(150, 100)), std::nullopt);
    EXPECT_EQ(ScreenUtility::indexOfFrameContaining({}, QPoint()), std::nullopt);
}

TEST(ScreenUtilityTest, DisplayIdentifiersFollowTheMonitorNames) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    {
        FakeDisplayDirectory directory(
            {{QStringLiteral("HDMI-1"), 71, false, {}}, {screen->name(), 66, true, {}}});
        // The entry is matched by the screen's name, not by its place in the list. Display 71 is
        // listed as well, but no screen bears its name, so looking it up gives null.
        EXPECT_EQ(ScreenUtility::displayID(screen), 66u);
        EXPECT_EQ(ScreenUtility::screen(66), screen);
        EXPECT_EQ(ScreenUtility::screen(71), nullptr);
        EXPECT_EQ(ScreenUtility::mainDisplayID(), 66u);
        EXPECT_EQ(ScreenUtility::activeScreen(), screen);
        EXPECT_EQ(ScreenUtility::activeDisplayID(), 66u);
    }
    {
        // A screen the directory does not know reports the main display, and is found by it.
        FakeDisplayDirectory directory(
            {{QStringLiteral("DP-2"), 90, false, {}}, {QStringLiteral("DP-1"), 80, true, {}}});
        EXPECT_EQ(ScreenUtility::displayID(screen), 80u);
        EXPECT_EQ(ScreenUtility::screen(80), screen);
    }
    {
        FakeDisplayDirectory directory({});
        // With no entries the identifier falls back to 1, for a null screen too.
        EXPECT_EQ(ScreenUtility::mainDisplayID(), 1u);
        EXPECT_EQ(ScreenUtility::displayID(nullptr), 1u);
    }
}

} // namespace
