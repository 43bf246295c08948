#include "Platform/WindowSystem/WindowSystem.h"
#include "support/TestCompositor.h"
#include "support/TestWindowProcess.h"
#include "support/WaitUntil.h"
#include "support/X11WindowSearch.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

namespace {

class Magenta : public QWidget {
public:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::magenta); }
};

// The pixels of `area` on screen now that are our window's colour.
int magentaPixels(const QRect& area) {
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage();
    int count = 0;
    for (int y = 0; y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2)
            count += shown.pixelColor(x, y) == QColor(Qt::magenta);
    return count;
}

class UncoverWatchX11 : public ::testing::TestWithParam<bool> {};

} // namespace

// Another application's window lies beneath ours; once the watch has waited, the screen shows it
// where ours and its frame were, drawn again by that application or by the compositor: for a new
// window of ours each time, and for one window hidden and shown again, which shows whole each time
// (under a compositing window manager the watch has it drawn transparent while it goes). Without
// and with a compositing manager.
TEST_P(UncoverWatchX11, AfterTheWaitTheScreenShowsWhatLayBeneathOurHiddenWindow) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TestWindowProcess::Options beneath;
    beneath.windowClass = QStringLiteral("Beneath");
    beneath.title = QStringLiteral("Beneath");
    beneath.geometry = QRect(80, 80, 700, 500);
    beneath.pattern = 2;
    TestWindowProcess other(beneath);
    ASSERT_TRUE(other.waitUntilShown());

    Magenta kept;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round < 3 ? "a new window" : "the same window shown again");
        std::optional<Magenta> fresh;
        QWidget& ours = round < 3 ? fresh.emplace() : kept;
        ours.setWindowTitle(QStringLiteral("Ours"));
        ours.setGeometry(200, 200, 300, 200);
        ours.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
        // Its frame in one look once the window manager has placed it and it shows whole there, its
        // opening animation over. Read again at each look: a window shown again may still be moved
        // after the window manager framed it (by its title bar under mutter), so a place read once
        // can be one it has already left.
        std::optional<X11WindowPlacement> placed;
        QRect frame, client;
        int whole = 0, shown = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                placed = windowPlacement(ours.winId());
                if (!placed || !placed->managed())
                    return false;
                frame = QRect(placed->frame.x, placed->frame.y, placed->frame.width, placed->frame.height);
                client =
                    QRect(placed->client.x, placed->client.y, placed->client.width, placed->client.height);
                whole = (client.width() / 2) * (client.height() / 2); // every other pixel of it
                shown = magentaPixels(client);
                return shown == whole && windowPlacement(ours.winId()) == placed;
            },
            10000))
            << "round " << round << ": our window never showed whole where it was placed: " << shown << " of "
            << whole;

        auto watch = WindowSystem::UncoverWatch::begin({&ours});
        ASSERT_TRUE(watch) << "the test display has the DAMAGE extension";
        ours.hide();
        EXPECT_TRUE(watch->wait());
        EXPECT_EQ(magentaPixels(frame), 0) << "round " << round << ": the screen still shows our window";
    }
}

// Where a capture reads none of what our window covered there is nothing to wait for.
TEST_P(UncoverWatchX11, AnAreaOurWindowDidNotCoverIsReadyAtOnce) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    Magenta ours;
    ours.setGeometry(200, 200, 300, 200);
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
    auto watch = WindowSystem::UncoverWatch::begin({&ours});
    ASSERT_TRUE(watch);
    ours.hide();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(watch->wait(QRect(1000, 600, 200, 200)));
    const qint64 waited = clock.elapsed(); // before the load is read, which takes a moment
    EXPECT_LT(waited, 10 * loadStretch()); // no wait at all, whatever else the machine runs
}

INSTANTIATE_TEST_SUITE_P(Compositing, UncoverWatchX11, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "compositor" : "plain"; });
