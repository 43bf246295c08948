#include "Platform/WindowSystem/WindowCascade.h"

#include <gtest/gtest.h>

// A new editor window moves down and right off every top-left already taken, and starts a new
// column at the top of the free area once it would leave it.
TEST(WindowCascade, ANewWindowStepsOffTheTopLeftsTakenAndWrapsInsideTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QRect wanted(460, 240, 1000, 600);
    struct Case {
        const char* name;
        QList<QRect> open;
        QPoint expected;
    } cases[] = {
        {"nothing open", {}, {460, 240}},
        {"another kind of place taken", {QRect(0, 0, 300, 200)}, {460, 240}},
        {"one over the place", {wanted}, {488, 268}},
        {"two in cascade", {wanted, wanted.translated(28, 28)}, {516, 296}},
        {"a gap in the cascade is taken", {wanted, wanted.translated(56, 56)}, {488, 268}},
        {"nearly the same place counts as taken", {wanted.translated(3, -2)}, {488, 268}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = WindowCascade::place(wanted, c.open, screen);
        EXPECT_EQ(placed.topLeft(), c.expected);
        EXPECT_EQ(placed.size(), wanted.size());
    }

    // The cascade down to the screen's bottom edge goes on at its top, one step further right.
    QList<QRect> open;
    for (int i = 0; i <= 8; ++i)
        open << wanted.translated(28 * i, 28 * i);
    const QRect wrapped = WindowCascade::place(wanted, open, screen);
    EXPECT_TRUE(screen.contains(wrapped)) << wrapped.x() << "," << wrapped.y();
    EXPECT_EQ(wrapped.topLeft(), QPoint(28, 0));

    // The window manager's frame counts: the sixth of a cascade whose window just fits wraps when
    // the frame's bottom edge would leave the screen, and the new column's title bar shows.
    const QRect tall(460, 140, 1000, 800);
    const QMargins frame(1, 24, 1, 4);
    QList<QRect> five;
    for (int i = 0; i < 5; ++i)
        five << tall.translated(28 * i, 28 * i);
    EXPECT_EQ(WindowCascade::place(tall, five, screen).topLeft(), QPoint(600, 280));
    const QRect framed = WindowCascade::place(tall, five, screen, 28, frame);
    EXPECT_TRUE(screen.contains(framed.marginsAdded(frame))) << framed.x() << "," << framed.y();
    EXPECT_EQ(framed.topLeft(), QPoint(29, 24));

    // A screen full of windows still gives a place, at once.
    QList<QRect> everywhere;
    for (int x = 0; x < 1920; x += 14)
        for (int y = 0; y < 1080; y += 14)
            everywhere << QRect(QPoint(x, y), wanted.size());
    EXPECT_EQ(WindowCascade::place(wanted, everywhere, screen).size(), wanted.size());
}
