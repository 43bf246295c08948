#include "Platform/WindowSystem/PressCatcher.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "support/WaitUntil.h"
#include "support/X11ProbeWindow.h"
#include "support/XTestPointer.h"

#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr QRect coveredArea(200, 150, 400, 300);

Qt::WindowFlags overlayFlags() {
    return Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint;
}

// A window of ours that counts the presses it gets.
class CountingWindow : public QWidget {
public:
    CountingWindow() : QWidget(nullptr, overlayFlags()) {}
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace

// Over a window shaped to one corner of itself: a press that comes with the pointer's arrival where
// the window is shaped away is the catcher's, in the window's coordinates, with its drag and release;
// the window beneath gets none of it, and a window of ours above keeps its click. Uncovered, the
// presses reach the window beneath again.
TEST(PressCatcher, TakesThePressesWhereTheCoveredWindowIsShapedAway) {
    X11ProbeWindow beneath(coveredArea.adjusted(-50, -50, 50, 50), coveredArea, true);
    ASSERT_TRUE(waitUntil([&] { return beneath.isShown(); }, 5000));
    CountingWindow surface;
    surface.setGeometry(coveredArea);
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    WindowSystem::setVisibleRegion(&surface, QList<QRect>{QRect(0, 0, 20, 20)});

    std::vector<std::pair<char, QPointF>> caught;
    PressCatcher::Handlers handlers;
    handlers.pressed = [&](QPointF at) { caught.emplace_back('p', at); };
    handlers.moved = [&](QPointF at) { caught.emplace_back('m', at); };
    handlers.released = [&](QPointF at) { caught.emplace_back('r', at); };
    const auto catcher = PressCatcher::create(std::move(handlers));
    catcher->cover(&surface);
    ASSERT_TRUE(catcher->covers());
    CountingWindow bar;
    bar.setGeometry(QRect(coveredArea.topLeft() + QPoint(250, 220), QSize(100, 40)));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    xtestPressOnArrival(coveredArea.x() + 100, coveredArea.y() + 100);
    xtestMovePointer(coveredArea.x() + 200, coveredArea.y() + 120);
    xtestButton(false);
    ASSERT_TRUE(waitUntil([&] { return !caught.empty() && caught.back().first == 'r'; }, 5000));
    EXPECT_EQ(caught.front(), (std::pair<char, QPointF>('p', QPointF(100, 100))));
    EXPECT_EQ(caught.back(), (std::pair<char, QPointF>('r', QPointF(200, 120))));
    EXPECT_EQ(beneath.received().join(u' ').toStdString(), "");
    EXPECT_EQ(surface.presses, 0);

    const qsizetype before = caught.size();
    xtestMovePointer(bar.geometry().center().x(), bar.geometry().center().y());
    xtestButton(true);
    xtestButton(false);
    EXPECT_TRUE(waitUntil([&] { return bar.presses == 1; }, 5000));
    EXPECT_EQ(qsizetype(caught.size()), before);

    catcher->uncover();
    EXPECT_FALSE(catcher->covers());
    xtestPressOnArrival(coveredArea.x() + 100, coveredArea.y() + 200);
    xtestButton(false);
    EXPECT_TRUE(waitUntil([&] { return beneath.received().size() >= 2; }, 5000));
    EXPECT_EQ(beneath.received().join(u' ').toStdString(), "press release");
    EXPECT_EQ(qsizetype(caught.size()), before);
}
