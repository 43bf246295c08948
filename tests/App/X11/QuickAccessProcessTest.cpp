#include "AccessibleControls.h"
#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// An ordinary window under the stack that counts the presses it receives.
class ClickCounter : public QWidget {
public:
    int presses = 0;
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 200, 0)); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

bool isGreen(QColor c) {
    return c.green() > 150 && c.red() < 80 && c.blue() < 80;
}

} // namespace

// A running instance shows a card after a full-screen capture in the corner of the screen under the
// pointer; outside the card the pointer reaches the window below; the countdown takes the card
// away; hovering a card and pressing its shortcut runs the action.
TEST(QuickAccessProcess, CardAfterCaptureClickThroughCountdownAndHoverShortcut) {
    TempHome home;
    {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), home.filePath(QStringLiteral("Out")));
        defaults.synchronize();
    }
    showQuickAccessCards(home, 3.0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ClickCounter counter;
    counter.setGeometry(screen);
    counter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&counter));
    awaitOnScreen(counter);

    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();

    // The panel: 204 × 616 at 20 from the bottom-right corner of the available area; one card at
    // its bottom, 12 in from the panel's edges.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect panel(available.right() + 1 - 20 - 204, available.bottom() + 1 - 20 - 616, 204, 616);
    const QPoint card(panel.center().x(), panel.bottom() - 12 - 56);
    const QPoint aboveCard(panel.center().x(), panel.top() + 100);
    ASSERT_TRUE(
        xdotool({"mousemove", QString::number(screen.center().x()), QString::number(screen.center().y())}));

    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("Quick access screenshot added"); }, 10000))
        << logText(home).toStdString();
    // The card shows the capture (the green window) on its chrome, once it has slid in; above it
    // the screen is untouched.
    const QPoint chrome(panel.left() + 13, panel.bottom() - 13 - 56 + 50);
    EXPECT_TRUE(waitWhileRunning(
        app, [&] { return isGreen(screenPixel(card)) && !isGreen(screenPixel(chrome)); }, 10000))
        << "card chrome";
    EXPECT_TRUE(isGreen(screenPixel(aboveCard)));

    ASSERT_TRUE(
        xdotool({"mousemove", QString::number(aboveCard.x()), QString::number(aboveCard.y()), "click", "1"}));
    EXPECT_TRUE(waitUntil([&] { return counter.presses == 1; }, 3000))
        << "a click outside the card reaches below";

    // The countdown removes the card after its 3 seconds.
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("Quick access item dismissed; saved file retained"); },
        6000))
        << logText(home).toStdString();

    // A second capture; hovering its card and pressing Ctrl+C (copy) runs the action.
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).count("Quick access screenshot added") == 2; }, 10000));
    // Hovered only once it has slid in: a loaded machine draws the slide late.
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return !isGreen(screenPixel(chrome)); }, 10000));
    ASSERT_TRUE(xdotool({"mousemove", QString::number(card.x()), QString::number(card.y())}));
    // The card's shortcuts hold their keys only while it is hovered.
    ASSERT_TRUE(waitWhileRunning(
        app,
        [&] {
            return logSinceLast(logText(home), QStringLiteral("Quick access screenshot added"))
                .contains(QStringLiteral("Quick access hover shortcuts armed"));
        },
        10000))
        << logText(home).toStdString();
    // The hovered card's buttons: none uploads to the hosted cloud at its default address, where
    // no service answers.
    ASSERT_FALSE(awaitAccessible(app, QStringLiteral("Copy")).isEmpty()) << logText(home).toStdString();
    EXPECT_TRUE(accessibleExtents(app.processId(), QStringLiteral("Upload to Cloud")).isEmpty())
        << "a cloud button for a cloud nobody runs";
    ASSERT_TRUE(xdotool({"key", "ctrl+c"}));
    // The shortcut's line is written once its action has run: the copy's own line comes before it.
    EXPECT_TRUE(waitWhileRunning(
        app,
        [&] {
            return logText(home).contains("Quick access card action triggered via shortcut {action=copy");
        },
        15000))
        << logText(home).toStdString();
    EXPECT_TRUE(logText(home).contains("Quick access copied image to clipboard"));
    EXPECT_EQ(counter.presses, 1);

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
}
